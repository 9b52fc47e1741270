// The load rewrites the file it reads in two cases: a UTF-8 file the user lets it convert, and a rich file
// whose stored article colour is not the current one. Another program may write the file meanwhile (while
// the question is up, or while a warning is): what it wrote is read, never written over.
#include "platform/Cp932.h"
#include "records/DataFileLoader.h"
#include "records/OutsideChanges.h"
#include "records/Words.h"
#include "tests/records/DataFileFixture.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

class LoadRewriteTest : public DataFileFixture
{
protected:
    void TearDown() override
    {
        outsidechanges::clearAll();
        DataFileFixture::TearDown();
    }

    // Runs once, at the first box: another program writes the data file.
    void writeWhileTheFirstBoxIsUp(const QString &name, std::string bytes)
    {
        boxes.whileUp
            = [this, name, bytes = std::move(bytes), done = false](const msgbox::Request &) mutable {
                  if (!done)
                      dir.writeBytes(name, bytes);
                  done = true;
              };
    }
};

TEST_F(LoadRewriteTest, AUtf8FileChangedWhileTheQuestionIsUpIsAskedAboutAgainAsItNowStands)
{
    const std::string header = "年,月,日,プレーン記事,画像パス\r\n";
    const std::string first = header + "2026,04,12,日本語のメモ\r\n";
    const std::string second = first + "2026,04,13,あとから\r\n";
    dir.writeBytes("Hiyomi.CSV", first);
    writeWhileTheFirstBoxIsUp("Hiyomi.CSV", second);
    boxes.answers = { msgbox::IdOk, msgbox::IdOk };

    EXPECT_EQ(loadPlain("Hiyomi.CSV"), LoadResult::Loaded);
    EXPECT_EQ(dir.readBytes("Hiyomi.CSV"), sjis("年,月,日,プレーン記事,画像パス\n2026,04,12,日本語のメモ\n"
                                                 "2026,04,13,あとから\n"));
    ASSERT_EQ(count, 2);
    EXPECT_EQ(records[1][DayRecord::Plain], sjisRaw("あとから"));
    // Each question kept the original it asked about.
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(dir.readBytes("Hiyomi.CSV.utf8"), first);
    EXPECT_EQ(dir.readBytes("Hiyomi.CSV.utf8.2"), second);
}

// The colour step runs without a question; a file of nearly 3000 rows brings the row warning first, and
// another program writes while it is up.
TEST_F(LoadRewriteTest, TheColourStepRewritesOnlyTheFileItRead)
{
    std::string rows;
    for (int year = 1000; year < 1000 + kLineWarningFrom; ++year)
        rows += std::to_string(year) + ",01,01,a,,{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\cf1 a}\r\n";
    const std::string header = std::string(words::kRichHeader) + "255\r\n";
    const std::string added = "2026,04,12,b,,{\\rtf1 b}\r\n";
    dir.writeBytes("Hiyomi.hyrc", header + rows);
    writeWhileTheFirstBoxIsUp("Hiyomi.hyrc", header + rows + added);

    // COLORREF 16384 is green 64.
    EXPECT_EQ(loadRich("Hiyomi.hyrc", RichColourState { 1, 16384, 0, 0 }), LoadResult::Loaded);
    const std::string now = dir.readBytes("Hiyomi.hyrc");
    EXPECT_EQ(now.rfind(std::string(words::kRichHeader) + "16384\r\n", 0), 0u);
    EXPECT_NE(now.find("\\red0\\green64\\blue0;"), std::string::npos);
    EXPECT_NE(now.find(added), std::string::npos);
    EXPECT_EQ(count, kLineWarningFrom + 1);
    // What the next save compares with is the file as rewritten.
    EXPECT_FALSE(outsidechanges::changedSince(filePath));
}

} // namespace
