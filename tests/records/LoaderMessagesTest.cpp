// What the loader tells the user when it does not read a file: why, in the user's words, and what to do.
#include "platform/FileIo.h"
#include "records/DataFileLoader.h"
#include "tests/records/DataFileFixture.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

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

// A pipe or a socket under the data file's name is no file: no advice about permissions can make it one.
TEST_F(LoaderMessagesTest, APipeOrASocketIsNamedAsNoFileWithoutAdviceAboutPermissions)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("pipe.CSV")).constData(), 0600), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = QFile::encodeName(dir.file("socket.CSV"));
    ASSERT_LT(std::size_t(socketPath.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, socketPath.constData(), std::size_t(socketPath.size()));
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr *>(&address), sizeof(address)), 0);

    for (const char *name : { "pipe.CSV", "socket.CSV" }) {
        SCOPED_TRACE(name);
        boxes.boxes.clear();
        EXPECT_EQ(loadPlain(name), LoadResult::ReadFailed);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        const QString said = boxes.boxes[0].text;
        EXPECT_TRUE(said.contains(dir.file(name))) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral(u"理由：通常のファイルではありません。"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral(u"（.CSV または .hyrc）を選んでください。"))) << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral(u"アクセス権"))) << said.toStdString();
    }
    ::close(sock);
}

// The name the question offers for the original is taken while the box is up: that is neither space nor
// permission, and the next try finds a free name.
TEST_F(LoaderMessagesTest, AKeepNameTakenWhileTheQuestionIsUpIsSaidSo)
{
    const std::string utf8 = "2026,04,12,日本語のメモ\r\n";
    dir.writeBytes("Hiyomi.CSV", utf8);
    boxes.answers = { msgbox::IdOk };
    boxes.whileUp = [this](const msgbox::Request &) {
        if (!QFile::exists(dir.file("Hiyomi.CSV.utf8")))
            dir.writeBytes("Hiyomi.CSV.utf8", "someone else's");
    };
    EXPECT_EQ(loadPlain("Hiyomi.CSV"), LoadResult::NotShiftJis);
    EXPECT_EQ(dir.readBytes("Hiyomi.CSV"), utf8);
    EXPECT_EQ(dir.readBytes("Hiyomi.CSV.utf8"), "someone else's");
    ASSERT_EQ(boxes.boxes.size(), 2u);
    const QString said = boxes.boxes[1].text;
    EXPECT_TRUE(said.contains(dir.file("Hiyomi.CSV.utf8") + QStringLiteral(u"\nが、確かめている間に")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral(u"もう一度開くと、空いている別の名前で残します。")))
        << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral(u"空き容量"))) << said.toStdString();
}

} // namespace
