// The data file's round trip: whatever a file holds, the save after a load is what every later load and save
// gives back, byte for byte; and a file the writers wrote loads and saves as the same bytes.
#include "platform/RtfCodec.h"
#include "records/DataFileFormat.h"
#include "records/DataFileLoader.h"
#include "records/DataFileWriter.h"
#include "tests/records/DataFileFixture.h"
#include "tests/records/RecordsTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kColour = 16384;

class DataFileRoundTrip : public DataFileFixture
{
protected:
    LoadResult load(const QString &name, bool rich)
    {
        return rich ? loadRich(name, RichColourState { 1, kColour, 0, 0 }) : loadPlain(name);
    }
    SaveResult save(const QString &name, bool rich)
    {
        return SaveDataFile(records, DataFileTarget { dir.modelPath(name), rich ? 1 : 0, false, kColour });
    }

    // The table as the writers write it, in table order. (The page save also moves a leading run of one-off
    // rows behind the recurring ones, which the next load puts back among the dated rows: that move is no
    // part of the quoting and parsing checked here.)
    SaveResult write(const QString &name, bool rich)
    {
        return WriteDataFile(records, dir.modelPath(name), rich ? 1 : 0, kColour);
    }

    // Loads the file, writes it, and loads and writes what was written: both writes must give the same bytes.
    // A file whose last line has no line end is not read whole and so kept from the writers: nothing to
    // check.
    void expectFixedPoint(const QString &name, bool rich)
    {
        if (load(name, rich) != LoadResult::Loaded) {
            ADD_FAILURE() << "first load";
            return;
        }
        const SaveResult first = write(name, rich);
        if (first == SaveResult::Protected)
            return;
        if (first != SaveResult::Saved) {
            ADD_FAILURE() << "first write";
            return;
        }
        const std::string once = dir.readBytes(name);
        if (load(name, rich) != LoadResult::Loaded || write(name, rich) != SaveResult::Saved) {
            ADD_FAILURE() << "second load and write";
            return;
        }
        EXPECT_EQ(dir.readBytes(name), once);
    }
};

} // namespace

TEST_F(DataFileRoundTrip, AWrittenFileLoadsAndSavesAsTheSameBytes)
{
    // Ordinary rows of every kind, with the characters the quoting is about: the file the page save writes
    // for them is what a load and a save of it give back.
    const RecordTable t = tableOf({
        row("2023", "11", "05", "買い物:::\"list\", 2", "/p,x/a.jpg;/p/b.jpg",
            "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fcharset128 ＭＳ Ｐゴシック;}}"
            "{\\colortbl ;\\red0\\green64\\blue0;}\\f0\\cf1 \"a\", b\\par:::}"),
        row("2023", "11", "06", "\"quoted\"", "/p/\"q\".jpg", "{\\rtf1 \"x\",,\"}"),
        row("2023", "11", "ﾒﾓ", "1,2"),
        row("2024", "02", "03", "表示", "", "{\\rtf1 c}"),
        row("2024", "02", "03", "一回", "特定日", "{\\rtf1 g}"),
        row("毎年", "12", "25", "xmas, \"eve\"", "", "{\\rtf1 d,\"e\"}"),
        row("毎年", "毎月", "32", "月末", "", "{\\rtf1 e}"),
        row("毎年", "第４", "05", "金曜", "", "{\\rtf1 f}"),
        row("毎年", "毎週", "00", "\"", "", ""),
    });
    for (const bool rich : { false, true }) {
        SCOPED_TRACE(rich ? "rich" : "plain");
        const QString name = rich ? QStringLiteral("t.hyrc") : QStringLiteral("t.CSV");
        RecordTable table = t;
        if (!rich)
            for (int i = 0; i < table.count(); ++i)
                table[i][DayRecord::Rich].clear();
        const std::string written = datafile::formatTableForSave(table, rich, kColour);
        dir.writeBytes(name, written);
        ASSERT_EQ(load(name, rich), LoadResult::Loaded);
        EXPECT_EQ(records, table);
        ASSERT_EQ(save(name, rich), SaveResult::Saved);
        EXPECT_EQ(dir.readBytes(name), written);
    }
}

TEST_F(DataFileRoundTrip, AnyFileSettlesAfterOneSave)
{
    // Random files made of the pieces damaged rows are made of: keys and kind words, separators, quotes
    // single and doubled, RTF-like text, line ends of every kind in odd places. The first save may repair;
    // the second must not change a byte.
    const std::vector<std::string> pieces = { "2024", "2024,", "2024,01,05,", "毎年,", "毎月,", "毎週,",
        "第３,", "特定日", "01", "1", "32,", "ﾒﾓ,", ",", ",", ",", ",", "\"", "\"", "\"\"", "x", "a b", " ",
        ":::", ",][{", "{\\rtf1 ", "\\'82\\'a0", "}", "\\", "表", ";", "\n", "\r\n", "\r" };
    const std::vector<std::string> ends = { "\r\n", "\r\n", "\r\n", "\n", "\r", "\r\r\n" };
    std::mt19937 random(20261213);
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    for (const bool rich : { false, true }) {
        const QString name = rich ? QStringLiteral("r.hyrc") : QStringLiteral("r.CSV");
        std::string head = sjisRaw(
            rich ? "年,月,日,プレーン記事,画像パス,リッチ記事16384" : "年,月,日,プレーン記事,画像パス");
        // Each file holds many rows, so that they also meet each other in the table's order; a write costs
        // more than the rows it holds.
        for (int round = 0; round < 120; ++round) {
            std::string file = head + (pick(4) == 0 ? "\n" : "\r\n");
            const std::size_t lineCount = 1 + pick(40);
            for (std::size_t l = 0; l < lineCount; ++l) {
                std::string line = pick(2) ? "2024,01,0" + std::to_string(1 + pick(9)) + "," : "";
                const std::size_t parts = pick(10);
                for (std::size_t p = 0; p < parts; ++p)
                    line += sjisRaw(pieces[pick(pieces.size())]);
                file += line + ends[pick(ends.size())];
            }
            dir.writeBytes(name, file);
            SCOPED_TRACE(std::string(rich ? "rich, " : "plain, ") + "round " + std::to_string(round) + ": "
                + ::testing::PrintToString(file));
            expectFixedPoint(name, rich);
            if (HasFailure())
                return;
        }
    }
}

// A line that is a year alone (cut off by hand) never settles as the reader takes it: each round of writing
// and reading shifts its bytes, until its text became an image list on a day of another month. It is given
// a key of the widths the reader takes back, made from its own fields: its text stays its article, on no day
// of the calendar.
TEST_F(DataFileRoundTrip, AYearAloneKeepsItsTextAsTheArticleOnNoDay)
{
    const std::string head = sjis("年,月,日,プレーン記事,画像パス\n");
    const std::string after = sjis("2026,12,09,正常\n");
    dir.writeBytes("s.CSV", head + "2026\r\n" + after);
    ASSERT_EQ(load("s.CSV", false), LoadResult::Loaded);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(records[0], row("2026", "00", "20", "2026"));
    ASSERT_EQ(save("s.CSV", false), SaveResult::Saved);
    EXPECT_EQ(dir.readBytes("s.CSV"), head + "2026,00,20,2026\r\n" + after);
}

// A line break typed into a row's RTF in an editor (the file's other lines end in CR LF) split the row in
// two, and the next save lost the RTF after it. The row stays whole, reads as the text it showed, and the
// save writes the break as the line-break marker, so the file is again one of CR LF lines only. A cut-off
// RTF followed by a row does not take that row in.
TEST_F(DataFileRoundTrip, ALineBreakTypedIntoTheRtfStaysInItsRow)
{
    const std::string head = sjis("年,月,日,プレーン記事,画像パス,リッチ記事16384\n");
    const std::string next = sjis("2026,12,06,次,,{\\rtf1 next}\n");
    const std::string cut = sjis("2026,12,07,cut,,{\\rtf1 cu\n");
    const std::string last = sjis("2026,12,08,後,,{\\rtf1 last}\n");
    dir.writeBytes("b.hyrc",
        head + sjisRaw("2026,12,05,買い物,,{\\rtf1\\ansi{\\b milk\\par\neggs}\\par\nbread}\r\n") + next
            + sjisRaw("2026,12,07,cut,,{\\rtf1 cu\n") + last);
    ASSERT_EQ(load("b.hyrc", true), LoadResult::Loaded);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(records[0],
        row("2026", "12", "05", "買い物", "", "{\\rtf1\\ansi{\\b milk\\par:::eggs}\\par:::bread}"));
    QTextDocument doc;
    rtf::readInto(doc, datafile::markersToCrLf(records[0][DayRecord::Rich]));
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("milk\neggs\nbread"));
    EXPECT_EQ(records[1], row("2026", "12", "06", "次", "", "{\\rtf1 next}"));
    EXPECT_EQ(records[2], row("2026", "12", "07", "cut", "", "{\\rtf1 cu"));
    EXPECT_EQ(records[3], row("2026", "12", "08", "後", "", "{\\rtf1 last}"));

    ASSERT_EQ(save("b.hyrc", true), SaveResult::Saved);
    const std::string saved = dir.readBytes("b.hyrc");
    EXPECT_EQ(saved,
        head + sjis("2026,12,05,買い物,,{\\rtf1\\ansi{\\b milk\\par:::eggs}\\par:::bread}\n") + next + cut
            + last);
    expectFixedPoint("b.hyrc", true);
}
