// What the loader tells the user when it does not read a file: why, in the user's words, and what to do.
#include "platform/FileIo.h"
#include "records/DataFileLoader.h"
#include "tests/records/DataFileFixture.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

class LoaderMessagesTest : public DataFileFixture
{
};

TEST_F(LoaderMessagesTest, AFileNotReadSaysWhyAndWhatToDo)
{
    const std::string utf8 = "年,月,日,プレーン記事,画像パス\r\n2026,04,12,日本語のメモ\r\n";
    struct Case
    {
        const char *name;
        std::string bytes;
        int answer; // to the question, when one is asked
        int failWrites; // errno the conversion's writes fail with
        LoadResult result;
        QStringList says; // in the last box
        QString saysNot;
    };
    const Case cases[] = {
        { "UTF-8, conversion declined", utf8, msgbox::IdCancel, 0, LoadResult::NotShiftJis,
            { QStringLiteral(u"Shift-JIS にして保存し直してください") }, {} },
        { "UTF-8, the disk full", utf8, msgbox::IdOk, ENOSPC, LoadResult::NotShiftJis,
            { QStringLiteral(u"理由：ディスクの空き容量が足りません。"),
                QStringLiteral(u"もう一度開いてください。") },
            QString::fromLocal8Bit(std::strerror(ENOSPC)) },
        { "no data file", "hello\r\nworld\r\n", msgbox::IdOk, 0, LoadResult::NotDataFile,
            { QStringLiteral(u"データファイルの形式ではないので"), QStringLiteral(u"を選んでください。") },
            {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        datafileguard::clearAll();
        QFile::remove(dir.file("Hiyomi.CSV.utf8"));
        dir.writeBytes("Hiyomi.CSV", c.bytes);
        boxes.boxes.clear();
        boxes.answers = { c.answer };
        fileio::failWritesForTesting(c.failWrites);
        const LoadResult r = loadPlain("Hiyomi.CSV");
        fileio::failWritesForTesting(0);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(dir.readBytes("Hiyomi.CSV"), c.bytes);
        ASSERT_FALSE(boxes.boxes.empty());
        const QString said = boxes.boxes.back().text;
        for (const QString &s : c.says)
            EXPECT_TRUE(said.contains(s)) << s.toStdString() << "\n" << said.toStdString();
        if (!c.saysNot.isEmpty()) {
            EXPECT_FALSE(said.contains(c.saysNot)) << said.toStdString();
        }
    }
}

} // namespace
