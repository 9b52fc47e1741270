#include "platform/Cp932.h"
#include "platform/ProfileFile.h"
#include "platform/RtfCodec.h"
#include "records/DataFileFormat.h"
#include "records/DataFileGuard.h"
#include "records/DataFileLoader.h"
#include "records/DataFileWriter.h"
#include "tests/common/MessageRecorder.h"
#include "tests/records/RecordsTestSupport.h"

#include <QFile>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

// A rich data file as the calendar has always written it: the rich edit control's RTF with its line breaks
// stored as ":::", a quoted memo, a recurring row.
class RichFixtureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        datafileguard::clearAll();
        QFile in(QStringLiteral(HIYOMI_FIXTURES "/records/sample.hyrc"));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray bytes = in.readAll();
        original.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        dir.writeBytes("sample.hyrc", original);
        filePath = dir.modelPath("sample.hyrc");
    }

    LoadResult load(COLORREF now)
    {
        return LoadRichDataFile(records, mirror, count, LoadContext { filePath, dir.path(), settings },
            RichColourState { 1, now, 0, 0 });
    }

    // Text and colour of the first character of a stored article, as a cell would show it.
    static std::pair<QString, QColor> shown(const std::string &stored)
    {
        QTextDocument doc;
        rtf::readInto(doc, datafile::markersToCrLf(stored));
        QTextCursor c(&doc);
        c.movePosition(QTextCursor::NextCharacter);
        return { doc.toPlainText(), c.charFormat().foreground().color() };
    }

    TempDir dir;
    ProfileFile settings { dir.file("Hiyomi.INI") };
    MessageRecorder boxes;
    RecordTable records, mirror;
    int count = 0;
    std::string filePath;
    std::string original;
};

TEST_F(RichFixtureTest, LoadsAndWritesBackByteForByte)
{
    ASSERT_EQ(load(16384), LoadResult::Loaded);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(records[0][DayRecord::Plain], sjisRaw("買い物:::明日"));
    EXPECT_EQ(records[0][DayRecord::Images], "/home/u/a.jpg;/home/u/b.jpg");
    EXPECT_EQ(records[1][DayRecord::Plain], "1,2");
    EXPECT_EQ(records[2], row("毎年", "毎月", "32", "月末"));

    const auto [dayText, dayColour] = shown(records[0][DayRecord::Rich]);
    EXPECT_EQ(dayText, QStringLiteral(u"買い物\n明日"));
    EXPECT_EQ(dayColour, QColor(0, 64, 0));

    ASSERT_EQ(SaveDataFile(records, DataFileTarget { filePath, 1, false, 16384 }), SaveResult::Saved);
    EXPECT_EQ(dir.readBytes("sample.hyrc"), original);
}

TEST_F(RichFixtureTest, ColourStepRecoloursOnlyTheOldColour)
{
    ASSERT_EQ(load(rgbColor(255, 0, 0)), LoadResult::Loaded);
    const std::string rewritten = dir.readBytes("sample.hyrc");
    const std::string header = sjis("年,月,日,プレーン記事,画像パス,リッチ記事255\n");
    EXPECT_EQ(rewritten.substr(0, header.size()), header);
    EXPECT_EQ(shown(records[0][DayRecord::Rich]).second, QColor(255, 0, 0));
    // The memo's second colour (blue 255) is another entry and keeps its colour.
    EXPECT_EQ(shown(records[1][DayRecord::Rich]).second, QColor(0, 64, 255));
    EXPECT_NE(rewritten.find("\\red0\\green64\\blue255;"), std::string::npos);
    EXPECT_EQ(rewritten.find("\\red0\\green64\\blue0;"), std::string::npos);
    // Two entries one byte longer each, "255" two bytes shorter than "16384"; nothing else moved.
    EXPECT_EQ(rewritten.size(), original.size());
    EXPECT_EQ(rewritten.substr(rewritten.size() - 30), original.substr(original.size() - 30));
}
