// Ordinary rows of both formats, byte for byte as the writers write them, read from a real file: every field
// lands in its column, and a save straight after the load gives the file back unchanged.
#include "records/DataFileLoader.h"
#include "records/DataFileWriter.h"
#include "tests/records/DataFileFixture.h"
#include "tests/records/RecordsTestSupport.h"

#include <gtest/gtest.h>

namespace {

struct Line
{
    const char *text; // the data line as written, without its line end
    DayRecord expected;
};

class OrdinaryRows : public DataFileFixture
{
protected:
    LoadResult load(const QString &name, bool rich)
    {
        return rich ? loadRich(name, RichColourState { 1, 16384, 0, 0 }) : loadPlain(name);
    }

    // Dated rows first, then yearly, monthly and weekday rows: the table's order, which the save keeps.
    void checkFile(bool rich, const char *head, std::initializer_list<Line> lines)
    {
        const QString name = rich ? QStringLiteral("d.hyrc") : QStringLiteral("d.CSV");
        std::string file = sjis(head);
        RecordTable expected;
        int n = 0;
        for (const Line &l : lines) {
            file += sjisRaw(l.text) + "\r\n";
            expected[n++] = l.expected;
        }
        dir.writeBytes(name, file);
        ASSERT_EQ(load(name, rich), LoadResult::Loaded);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(records[i], expected[i]) << "line " << i + 1;
        EXPECT_EQ(count, n);
        EXPECT_EQ(mirror, records);
        ASSERT_EQ(SaveDataFile(records, DataFileTarget { filePath, rich ? 1 : 0, false, 16384 }),
            SaveResult::Saved);
        EXPECT_EQ(dir.readBytes(name), file);
        EXPECT_TRUE(boxes.boxes.empty());
    }
};

} // namespace

TEST_F(OrdinaryRows, PlainFileRowsOfEveryKind)
{
    checkFile(false, "年,月,日,プレーン記事,画像パス\n",
        {
            { "2024,01,05,記念日", row("2024", "01", "05", "記念日") },
            { "2024,01,06,記念日,/p/a.jpg;/p/b.jpg", row("2024", "01", "06", "記念日", "/p/a.jpg;/p/b.jpg") },
            { "2024,01,07,", row("2024", "01", "07") },
            { "2024,01,08,,/p/a.jpg", row("2024", "01", "08", "", "/p/a.jpg") },
            { "2024,01,09,\"a,b\",\"/p,q/c.jpg\"", row("2024", "01", "09", "a,b", "/p,q/c.jpg") },
            { "2024,02,03,会議,特定日", row("2024", "02", "03", "会議", "特定日") },
            { "2024,01,ﾒﾓ,\"1,2\"", row("2024", "01", "ﾒﾓ", "1,2") },
            { "毎年,05,05,こどもの日", row("毎年", "05", "05", "こどもの日") },
            { "毎年,12,24,", row("毎年", "12", "24") },
            { "毎年,毎月,01,記念日", row("毎年", "毎月", "01", "記念日") },
            { "毎年,毎月,32,\"月末,払い\"", row("毎年", "毎月", "32", "月末,払い") },
            { "毎年,毎週,03,燃えるごみ", row("毎年", "毎週", "03", "燃えるごみ") },
            { "毎年,第２,00,", row("毎年", "第２", "00") },
        });
}

TEST_F(OrdinaryRows, RichFileRowsOfEveryKind)
{
    checkFile(true, "年,月,日,プレーン記事,画像パス,リッチ記事16384\n",
        {
            { "2024,01,05,記念日,,{\\rtf1 a}", row("2024", "01", "05", "記念日", "", "{\\rtf1 a}") },
            { "2024,01,06,記念日,/p/a.jpg,{\\rtf1 b,\"c\"}",
                row("2024", "01", "06", "記念日", "/p/a.jpg", "{\\rtf1 b,\"c\"}") },
            { "2024,01,07,,,", row("2024", "01", "07") },
            { "2024,01,08,,/p/a.jpg,", row("2024", "01", "08", "", "/p/a.jpg") },
            { "2024,02,03,会議,特定日,{\\rtf1 m}", row("2024", "02", "03", "会議", "特定日", "{\\rtf1 m}") },
            { "毎年,05,05,こどもの日,,{\\rtf1 y}", row("毎年", "05", "05", "こどもの日", "", "{\\rtf1 y}") },
            { "毎年,毎月,01,記念日,,", row("毎年", "毎月", "01", "記念日") },
            { "毎年,毎月,32,\"月末,払い\",,{\\rtf1 e}",
                row("毎年", "毎月", "32", "月末,払い", "", "{\\rtf1 e}") },
            { "毎年,毎週,03,,,", row("毎年", "毎週", "03") },
            { "毎年,第１,06,\"say \"\"hi\"\"\",,{\\rtf1 w}",
                row("毎年", "第１", "06", "say \"hi\"", "", "{\\rtf1 w}") },
        });
}

// The plain writer leaves the empty image field of a recurring row out; a spreadsheet program writes every
// row to the header's five columns. That comma is the empty image field, not part of the article (the writer
// puts an article's own comma in quotes), so it is not carried into the article, to be quoted there and grow
// at every round through the spreadsheet.
TEST_F(OrdinaryRows, PlainRecurringLineWithAnEmptyFifthFieldReadsItAsTheEmptyImageField)
{
    dir.writeBytes(
        "d.CSV", sjis("年,月,日,プレーン記事,画像パス\n毎年,毎月,01,記念日,\n2024,01,05,記念日,\n"));
    ASSERT_EQ(load("d.CSV", false), LoadResult::Loaded);
    EXPECT_EQ(records[0], row("2024", "01", "05", "記念日"));
    EXPECT_EQ(records[1], row("毎年", "毎月", "01", "記念日"));
    ASSERT_EQ(SaveDataFile(records, DataFileTarget { filePath, 0, false, 16384 }), SaveResult::Saved);
    EXPECT_EQ(dir.readBytes("d.CSV"),
        sjis("年,月,日,プレーン記事,画像パス\n2024,01,05,記念日\n毎年,毎月,01,記念日\n"));
}

// A reload writes over the rows the tables hold; fields as long as the ones they replace, at every length the
// copy treats apart, must come out as the new file has them, in both tables.
TEST_F(OrdinaryRows, AReloadOverFieldsOfTheSameLengthsTakesTheNewBytes)
{
    std::string first = sjis("年,月,日,プレーン記事,画像パス\n");
    std::string second = first;
    RecordTable expected;
    int n = 0;
    for (const std::size_t len : { 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 200 }) {
        std::string a, b;
        for (std::size_t k = 0; k < len; ++k) {
            a += static_cast<char>('a' + k % 26);
            b += static_cast<char>('A' + (k * 7) % 26);
        }
        const std::string day = (n + 1 < 10 ? "0" : "") + std::to_string(n + 1);
        first += "2024,01," + day + "," + a + "," + a + "\r\n";
        second += "2024,01," + day + "," + b + "," + b + "\r\n";
        expected[n++] = row("2024", "01", day, b, b);
    }
    dir.writeBytes("d.CSV", first);
    ASSERT_EQ(load("d.CSV", false), LoadResult::Loaded);
    dir.writeBytes("d.CSV", second);
    ASSERT_EQ(load("d.CSV", false), LoadResult::Loaded);
    EXPECT_EQ(records, expected);
    EXPECT_EQ(mirror, expected);
}

// Dated lines that look ordinary but are not quite what the writer writes: each must be read as the general
// reading reads it, not as the ordinary line it resembles, and the save straight after gives the writer's
// form.
TEST_F(OrdinaryRows, DatedLinesTheWriterWouldChangeAreReadForWhatTheyHold)
{
    struct Case
    {
        bool rich;
        const char *line;
        DayRecord expected;
        const char *saved;
    };
    const Case cases[] = {
        { false, "2024,01,05,記念日,", row("2024", "01", "05", "記念日"), "2024,01,05,記念日" },
        { false, "2024,01,05,a,b,c", row("2024", "01", "05", "a", "b,c"), "2024,01,05,a,\"b,c\"" },
        { false, "2024,01,05,a,b\"c", row("2024", "01", "05", "a", "b\"c"), "2024,01,05,a,\"b\"\"c\"" },
        { false, "2024,01,05,\"a\"", row("2024", "01", "05", "a"), "2024,01,05,a" },
        { false, "2024,1,05,a", row("2024", "01", "05", "a"), "2024,01,05,a" },
        { false, "2024,01,5,a", row("2024", "01", "05", "a"), "2024,01,05,a" },
        { true, "2024,01,05,a,b", row("2024", "01", "05", "a"), "2024,01,05,a,," },
        { true, "2024,01,05,a", row("2024", "01", "05"), "2024,01,05,,," },
        { true, "2024,01,05,\"a,b\",,{\\rtf1 x}", row("2024", "01", "05", "a,b", "", "{\\rtf1 x}"),
            "2024,01,05,\"a,b\",,{\\rtf1 x}" },
        { true, "2024,01,05,a,\"p,q\",{\\rtf1 x}", row("2024", "01", "05", "a", "p,q", "{\\rtf1 x}"),
            "2024,01,05,a,\"p,q\",{\\rtf1 x}" },
        { true, "2024,1,05,a,,{\\rtf1 x}", row("2024", "01", "05", "a", "", "{\\rtf1 x}"),
            "2024,01,05,a,,{\\rtf1 x}" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        const QString name = c.rich ? QStringLiteral("d.hyrc") : QStringLiteral("d.CSV");
        const std::string head = sjis(
            c.rich ? "年,月,日,プレーン記事,画像パス,リッチ記事16384\n" : "年,月,日,プレーン記事,画像パス\n");
        dir.writeBytes(name, head + sjisRaw(c.line) + "\r\n");
        ASSERT_EQ(load(name, c.rich), LoadResult::Loaded);
        EXPECT_EQ(records[0], c.expected);
        EXPECT_EQ(mirror[0], c.expected);
        EXPECT_EQ(count, 1);
        ASSERT_EQ(SaveDataFile(records, DataFileTarget { filePath, c.rich ? 1 : 0, false, 16384 }),
            SaveResult::Saved);
        EXPECT_EQ(dir.readBytes(name), head + sjisRaw(c.saved) + "\r\n");
    }
}
