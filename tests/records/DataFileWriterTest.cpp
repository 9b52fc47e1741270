/*
 * Tests the data-file text helpers (header, quoting, marker replacement, record lines, save order,
 * row cap) and the three writers: the page save with its optional backup, the mirror save and the
 * specific-day write. Each writer test runs against a fresh temporary folder, and message boxes
 * are recorded rather than shown, so each test can count them and check their text. WriterTest
 * clears the data-file guard before and after each test, so a path protected in one test cannot
 * refuse saves in the next. The writer tests go from a plain save, to refusals (failed open,
 * protected file, too large), to the hint that follows a failed write.
 */
#include "records/DataFileWriter.h"
#include "platform/Cp932.h"
#include "platform/FileIo.h"
#include "platform/ProfileFile.h"
#include "records/DataFileFormat.h"
#include "records/DataFileGuard.h"
#include "records/DataFileLoader.h"
#include "tests/common/MessageRecorder.h"
#include "tests/records/RecordsTestSupport.h"

#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every failed-write message starts with this text, so the tests compare prefixes: a hint and the
// file path may follow it.
const QString kCannotOpen = QStringLiteral(u"ファイルを開くことができません");

} // namespace

TEST(DataFileFormat, HeadersAreExactBytes)
{
    const std::string plain = datafile::headerLine(false, 0);
    EXPECT_EQ(plain.size(), 32u);
    EXPECT_EQ(plain, sjis("年,月,日,プレーン記事,画像パス\n"));
    EXPECT_EQ(datafile::headerLine(true, 16384), sjis("年,月,日,プレーン記事,画像パス,リッチ記事16384\n"));
    // An empty table formats to the header alone, with no record lines after it.
    EXPECT_EQ(datafile::formatTable(RecordTable(), false, 0), plain);
}

TEST(DataFileFormat, QuotingRules)
{
    struct Case
    {
        const char *article;
        const char *expected;
    };
    // A field is quoted only when it holds a comma or a quote, and each quote inside is doubled: a
    // lone quote becomes four. The ::: line-break marker needs no quoting, and an empty article
    // stays empty.
    const Case articles[] = {
        { "", "" },
        { "\"", "\"\"\"\"" },
        { "a,b", "\"a,b\"" },
        { "say \"hi\", ok", "\"say \"\"hi\"\", ok\"" },
        { "plain:::text", "plain:::text" },
    };
    for (const Case &c : articles)
        EXPECT_EQ(datafile::quoteArticle(c.article), c.expected) << c.article;
    // Image fields follow the same rule; the semicolon between paths forces no quoting.
    EXPECT_EQ(datafile::quoteImageField("/p,q/a.jpg;/b\".jpg"), "\"/p,q/a.jpg;/b\"\".jpg\"");
    EXPECT_EQ(datafile::quoteImageField("/p/b\".jpg"), "\"/p/b\"\".jpg\"");
    EXPECT_EQ(datafile::quoteImageField("/p/a.jpg"), "/p/a.jpg");
}

TEST(DataFileFormat, ReplaceAllByBytesOrByCharacters)
{
    using datafile::Match;
    using datafile::replaceAll;
    // 表 is 0x95 0x5C: its trail byte is a backslash, so a byte search finds "\red" inside it.
    const std::string text = std::string("\x95\\red1;") + "\\red1;\\red1;x";
    // The character match takes 0x95 as a lead byte, so the first "\red1;" is half of 表 and stays;
    // only the two that follow are replaced.
    EXPECT_EQ(replaceAll(text, "\\red1;", "\\red2;", Match::Characters), "\x95\\red1;\\red2;\\red2;x");
    // The byte match sees the backslash trail byte of 表 as the start of a tag and replaces all
    // three.
    EXPECT_EQ(replaceAll(text, "\\red1;", "\\red2;", Match::Bytes), "\x95\\red2;\\red2;\\red2;x");

    struct Case
    {
        const char *text, *from, *to, *expected;
    };
    // These cases use the default match, which the last case shows to be the byte search. An empty
    // search string returns the text unchanged, and "aaaa" with "aa" gives "bb" because matches
    // never overlap.
    const Case cases[] = {
        { "a:::b::::c", ":::", "\r\n", "a\r\nb\r\n:c" }, // each match resumes behind the last
        { "aaaa", "aa", "b", "bb" }, { "abc", "x", "y", "abc" }, { "abc", "", "y", "abc" },
        { "", "a", "b", "" },
        { "\x82:::", ":::", "\r\n",
            "\x82\r\n" }, // a lone lead byte does not hide a marker from the byte search
    };
    for (const Case &c : cases)
        EXPECT_EQ(replaceAll(c.text, c.from, c.to), c.expected) << c.text << " / " << c.from;
    // Here 0x82 is taken as a lead byte that pairs with the first colon, leaving only "::", so no
    // marker is found.
    EXPECT_EQ(replaceAll("\x82:::", ":::", "-", Match::Characters), "\x82:::");
    EXPECT_EQ(datafile::markersToCrLf("a:::b"), "a\r\nb");
    // A trailing CR LF becomes a trailing marker, so the conversion keeps the text's final line
    // break.
    EXPECT_EQ(datafile::crLfToMarkers("a\r\nb\r\n"), "a:::b:::");
}

TEST(DataFileFormat, RecordLinesOfBothFormats)
{
    struct Case
    {
        DayRecord row;
        bool rich;
        std::string expected;
    };
    // In plain lines an empty image field at the end is left out. Rich lines always carry all six
    // fields, with empty ones left as bare commas, and the RTF field is written as it stands even
    // when it holds commas and quotes.
    const Case cases[] = {
        { row("2023", "11", "05", "買い物", "C:\\p\\a.jpg;C:\\p\\b.jpg"), false,
            sjis("2023,11,05,買い物,C:\\p\\a.jpg;C:\\p\\b.jpg\n") },
        { row("2023", "11", "ﾒﾓ", "1,2"), false, sjis("2023,11,ﾒﾓ,\"1,2\"\n") },
        { row("毎年", "毎月", "32", "月末払い"), false, sjis("毎年,毎月,32,月末払い\n") },
        { row("2024", "02", "03", "", "特定日"), false, sjis("2024,02,03,,特定日\n") },
        { row("毎年", "02", "03", "x"), false, sjis("毎年,02,03,x\n") },
        { row("2023", "11", "ﾒﾓ", "1,2", "", "{\\rtf1 a,\"b\"}"), true,
            sjis("2023,11,ﾒﾓ,\"1,2\",,{\\rtf1 a,\"b\"}\n") },
        { row("2023", "11", "05", "x"), true, sjis("2023,11,05,x,,\n") },
        { row("2023", "11", "05", "x", "/a,b.jpg"), true, sjis("2023,11,05,x,\"/a,b.jpg\",\n") },
    };
    for (const Case &c : cases)
        EXPECT_EQ(datafile::recordLine(c.row, c.rich), c.expected) << cp932::decode(c.expected).toStdString();
}

TEST(DataFileFormat, PageSaveMovesTheLeadingSpecificDaysBehind)
{
    const RecordTable t = tableOf({
        row("2020", "01", "01", "a", "特定日"),
        row("2020", "01", "02", "b", "特定日"),
        row("2024", "01", "01", "day"),
        row("毎年", "01", "01", "y"),
    });
    // Worked trace: the two leading rows marked 特定日 in their image field move behind "day" and "y"
    // and keep their own order.
    EXPECT_EQ(datafile::formatTableForSave(t, false, 0),
        sjis("年,月,日,プレーン記事,画像パス\n2024,01,01,day\n毎年,01,01,y\n"
             "2020,01,01,a,特定日\n2020,01,02,b,特定日\n"));
    // Only recurring rows: written once each, in table order.
    const RecordTable recurring = tableOf({ row("毎年", "01", "01", "y"), row("毎年", "毎週", "00", "w") });
    EXPECT_EQ(datafile::formatTableForSave(recurring, false, 0),
        sjis("年,月,日,プレーン記事,画像パス\n毎年,01,01,y\n毎年,毎週,00,w\n"));
}

TEST(DataFileFormat, NeverMoreThan3000Lines)
{
    // The table holds one spare row past kMaxRecords, and both formatters write at most
    // kMaxRecords rows. The newline count is therefore the rows plus the header, and dropped
    // reports the row that was left out.
    RecordTable t = fullTable(RecordTable::kMaxRecords);
    t[RecordTable::kMaxRecords] = row("2099", "01", "01", "spare");
    bool dropped = false;
    std::string text = datafile::formatTable(t, false, 0, &dropped);
    EXPECT_TRUE(dropped);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), RecordTable::kMaxRecords + 1);
    EXPECT_EQ(text.find("spare"), std::string::npos);

    text = datafile::formatTableForSave(t, false, 0, &dropped);
    EXPECT_TRUE(dropped);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), RecordTable::kMaxRecords + 1);

    // A cleared spare row is not counted as dropped, so an empty slot past the limit raises no
    // warning.
    t[RecordTable::kMaxRecords].clear();
    datafile::formatTableForSave(t, false, 0, &dropped);
    EXPECT_FALSE(dropped);
}

class WriterTest : public ::testing::Test
{
protected:
    void SetUp() override { datafileguard::clearAll(); }
    void TearDown() override { datafileguard::clearAll(); }

    // Path, rich flag (0 plain, 1 rich) and backup flag; 16384 is the number the rich header
    // carries after its last column name.
    DataFileTarget target(const QString &name, int rich = 0, bool backup = false) const
    {
        return DataFileTarget { dir.modelPath(name), rich, backup, 16384 };
    }

    TempDir dir;
    MessageRecorder boxes;
};

TEST_F(WriterTest, SaveWritesTheWholeFileAndTheBackup)
{
    dir.writeBytes("d.CSV", "old");
    const RecordTable t = tableOf({ row("2024", "01", "05", "x") });
    EXPECT_EQ(SaveDataFile(t, target("d.CSV", 0, true)), SaveResult::Saved);
    EXPECT_EQ(dir.readBytes("d.CSV"), sjis("年,月,日,プレーン記事,画像パス\n2024,01,05,x\n"));
    // The backup holds the bytes that were there before the save, copied before the new text
    // replaced them.
    EXPECT_EQ(dir.readBytes("d.CSV.bak"), "old");

    // No file yet: no backup, the file is made.
    EXPECT_EQ(SaveDataFile(t, target("new.hyrc", 1, true)), SaveResult::Saved);
    EXPECT_EQ(
        dir.readBytes("new.hyrc"), sjis("年,月,日,プレーン記事,画像パス,リッチ記事16384\n2024,01,05,x,,\n"));
    EXPECT_FALSE(QFile::exists(dir.file("new.hyrc.bak")));
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(WriterTest, FailedWriteIsReportedAndNothingIsSaved)
{
    const RecordTable t = tableOf({ row("2024", "01", "05", "x") });
    // A missing folder and an empty default target both fail to open. Each failed call shows
    // exactly one box, three in all, each a plain OK message with no icon.
    EXPECT_EQ(SaveDataFile(t, target("missing-folder/d.CSV")), SaveResult::Failed);
    EXPECT_EQ(SaveMirrorDataFile(t, target("missing-folder/d.CSV")), SaveResult::Failed);
    EXPECT_EQ(SaveDataFile(t, DataFileTarget {}), SaveResult::Failed);
    ASSERT_EQ(boxes.boxes.size(), 3u);
    for (const auto &b : boxes.boxes) {
        EXPECT_TRUE(b.text.startsWith(kCannotOpen)) << b.text.toStdString();
        EXPECT_EQ(b.icon, msgbox::Icon::None);
        EXPECT_EQ(b.buttons, msgbox::Buttons::Ok);
    }
}

TEST_F(WriterTest, MirrorSaveWithTheSpareRowTakenWarnsAndWrites3000)
{
    RecordTable t = fullTable(RecordTable::kMaxRecords);
    t[RecordTable::kMaxRecords] = row("2099", "01", "01", "spare");
    // The mirror save warns once that 3000 records were reached, then writes the first 3000 and
    // leaves out the spare row.
    EXPECT_EQ(SaveMirrorDataFile(t, target("m.CSV")), SaveResult::Saved);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.startsWith(QStringLiteral(u"データ数が3000件に達しました\n")));
    const std::string text = dir.readBytes("m.CSV");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), RecordTable::kMaxRecords + 1);
}

TEST_F(WriterTest, AFileThatDidNotLoadIsNeverOverwritten)
{
    dir.writeBytes("d.CSV", "precious");
    const std::string path = dir.modelPath("d.CSV");
    // A protected path makes every writer refuse with one message each. The page save does not
    // even make its backup, so no .bak appears.
    datafileguard::protect(path);
    const RecordTable t = tableOf({ row("2024", "01", "05", "x") });
    EXPECT_EQ(SaveDataFile(t, target("d.CSV", 0, true)), SaveResult::Protected);
    EXPECT_EQ(SaveMirrorDataFile(t, target("d.CSV")), SaveResult::Protected);
    EXPECT_EQ(WriteDataFile(t, path, 0, 0), SaveResult::Protected);
    EXPECT_EQ(dir.readBytes("d.CSV"), "precious");
    EXPECT_FALSE(QFile::exists(dir.file("d.CSV.bak")));
    EXPECT_EQ(boxes.boxes.size(), 3u);

    datafileguard::release(path);
    // Releasing the path lets the same writer save again.
    EXPECT_EQ(WriteDataFile(t, path, 0, 0), SaveResult::Saved);
}

TEST_F(WriterTest, SpecificDayWriterKeepsTableOrderWithoutBackup)
{
    dir.writeBytes("d.hyrc", "old");
    const RecordTable t = tableOf({ row("2020", "01", "01", "a", "特定日"), row("2024", "01", "01", "b") });
    // WriteDataFile keeps the 特定日 row first as the table has it, makes no backup, and puts the
    // number it is given (255) in the rich header.
    EXPECT_EQ(WriteDataFile(t, dir.modelPath("d.hyrc"), 1, 255), SaveResult::Saved);
    EXPECT_EQ(dir.readBytes("d.hyrc"),
        sjis("年,月,日,プレーン記事,画像パス,リッチ記事255\n2020,01,01,a,特定日,\n2024,01,01,b,,\n"));
    EXPECT_FALSE(QFile::exists(dir.file("d.hyrc.bak")));
}

// Every writer stops where the loader does: a file of exactly the loader's limit is written and loads again,
// one byte more is refused with a message and leaves the old file (and its backup) as they were.
TEST_F(WriterTest, NoWriterLeavesAFileTheLoaderWouldRefuse)
{
    // A table whose file comes to `size` bytes: one long article.
    const auto tableOfSize = [](long long size) {
        // The file size is measured with an empty article, then the article is filled with as many
        // 'a' as the target size lacks. The size must be at least that base.
        RecordTable t = tableOf({ row("2024", "01", "05", ""), row("2024", "01", "06", "short") });
        const std::size_t base = datafile::formatTable(t, false, 0).size();
        t[0][DayRecord::Plain] = std::string(static_cast<std::size_t>(size) - base, 'a');
        return t;
    };
    using Writer = std::function<SaveResult(const RecordTable &, const std::string &)>;
    struct Case
    {
        const char *name;
        Writer write;
    };
    const Case cases[] = {
        { "page save",
            [](const RecordTable &t, const std::string &p) {
                return SaveDataFile(t, DataFileTarget { p, 0, true, 0 });
            } },
        { "mirror save",
            [](const RecordTable &t, const std::string &p) {
                return SaveMirrorDataFile(t, DataFileTarget { p, 0, true, 0 });
            } },
        { "specific-day write",
            [](const RecordTable &t, const std::string &p) { return WriteDataFile(t, p, 0, 0); } },
    };
    for (const Case &c : cases) {
        TempDir d;
        MessageRecorder box;
        const std::string path = d.modelPath("d.CSV");
        const std::string old = sjis("年,月,日,プレーン記事,画像パス\n2024,01,01,old\n");
        d.writeBytes("d.CSV", old);

        // One byte over the limit must be refused by every writer before it touches the file or
        // makes a backup. The message names the size it would have written (6,400,001 bytes),
        // which puts the limit at 6,400,000.
        const RecordTable over = tableOfSize(kMaxDataFileBytes + 1);
        EXPECT_EQ(c.write(over, path), SaveResult::TooLarge) << c.name;
        EXPECT_EQ(d.readBytes("d.CSV"), old) << c.name;
        EXPECT_FALSE(QFile::exists(d.file("d.CSV.bak"))) << c.name;
        ASSERT_EQ(box.boxes.size(), 1u) << c.name;
        EXPECT_TRUE(
            box.boxes[0].text.startsWith(QStringLiteral(u"データ量が多すぎるので、保存しませんでした。")))
            << c.name;
        EXPECT_TRUE(box.boxes[0].text.contains(QStringLiteral(u"6,400,001バイト"))) << c.name;

        const RecordTable exact = tableOfSize(kMaxDataFileBytes);
        EXPECT_EQ(c.write(exact, path), SaveResult::Saved) << c.name;
        // Exactly the limit is written, byte for byte.
        EXPECT_EQ(QFileInfo(d.file("d.CSV")).size(), kMaxDataFileBytes) << c.name;
        RecordTable records, mirror;
        int count = 0;
        ProfileFile ini(d.file("Hiyomi.INI"));
        std::string loadPath = path;
        // The loader accepts the file a writer produced at the limit and reads back the same
        // table. The box count stays at one, so this load raises no message of its own.
        EXPECT_EQ(LoadPlainDataFile(records, mirror, count, LoadContext { loadPath, d.path(), ini }),
            LoadResult::Loaded)
            << c.name;
        EXPECT_EQ(records, exact) << c.name;
        EXPECT_EQ(box.boxes.size(), 1u) << c.name;
    }
}

// A write that fails says, after the usual text, what stopped it when the system tells: the user can free
// space or choose another place instead of guessing. The old file stays as it was.
TEST_F(WriterTest, AFailedWriteSaysWhatStoppedIt)
{
    struct Case
    {
        // With 0 nothing is injected; the failure comes from a real folder made read-only, or from
        // /sys when running as root.
        int injected; // 0: a real folder nobody may write in
        const char16_t *hint; // nullptr: the usual text alone
    };
    const Case cases[] = {
        { ENOSPC, u"ディスクの空き容量が足りないため、書き込めませんでした。" },
        { EDQUOT, u"ディスクの使用量が、使える上限に達しているため、書き込めませんでした。" },
        { EACCES, u"このファイル、またはそのフォルダに書き込む権限がないため、書き込めませんでした。" },
        { EPERM, u"このファイル、またはそのフォルダに書き込む権限がないため、書き込めませんでした。" },
        { EROFS, u"読み取り専用のドライブにあるため、書き込めませんでした。" },
        // Any other cause in the user's words, and the way out that works whatever it is.
        { EIO,
            u"ディスクの読み書きに失敗しました。\nしばらくしてからもう一度保存するか、「別のファイル名で保存"
            u"」で" },
        { 0, u"このファイル、またはそのフォルダに書き込む権限がないため、書き込めませんでした。" },
    };
    for (const Case &c : cases) {
        TempDir d;
        MessageRecorder box;
        const std::string old = sjis("年,月,日,プレーン記事,画像パス\n2024,01,01,old\n");
        d.writeBytes("d.CSV", old);
        std::string path = d.modelPath("d.CSV");
        if (c.injected == 0) {
            if (::geteuid() == 0)
                path = "/sys/Hiyomi.CSV"; // permission bits do not stop root; sysfs takes no new file
            else
                ::chmod(QFile::encodeName(d.path()).constData(), 0555);
        }
        // The injected error number makes file writes fail as if the system had returned it.
        fileio::failWritesForTesting(c.injected);
        const RecordTable t = tableOf({ row("2024", "01", "05", "x") });
        const SaveResult page = SaveDataFile(t, DataFileTarget { path, 0, false, 0 });
        const SaveResult mirror = SaveMirrorDataFile(t, DataFileTarget { path, 0, false, 0 });
        // Injection is reset and the folder made writable again before any assertion. A failing
        // ASSERT would otherwise leave later writes failing and the temporary folder impossible to
        // remove.
        fileio::failWritesForTesting(0);
        ::chmod(QFile::encodeName(d.path()).constData(), 0700);

        EXPECT_EQ(page, SaveResult::Failed) << c.injected;
        EXPECT_EQ(mirror, SaveResult::Failed) << c.injected;
        EXPECT_EQ(d.readBytes("d.CSV"), old) << c.injected;
        // One box per writer: the page save and the mirror save each report their own failure.
        ASSERT_EQ(box.boxes.size(), 2u) << c.injected;
        // With a hint the message is the usual text, a blank line, then the hint; without one it
        // is the usual text alone.
        const QString expected
            = c.hint ? kCannotOpen + QStringLiteral("\n\n") + QString::fromUtf16(c.hint) : kCannotOpen;
        for (const auto &b : box.boxes) {
            if (c.injected == 0 && b.text.contains(QStringLiteral(u"読み取り専用")))
                continue; // sysfs mounted read-only says so instead
            EXPECT_TRUE(b.text.startsWith(expected)) << c.injected << ": " << b.text.toStdString();
            // Then the file it could not write.
            EXPECT_TRUE(b.text.endsWith(QStringLiteral("\n\n") + cp932::decode(path)))
                << b.text.toStdString();
            // The blank-line separators fall between the usual text, the hint and the path, so a
            // hint gives two and no hint gives one.
            EXPECT_EQ(b.text.count(QStringLiteral("\n\n")), c.hint ? 2 : 1) << c.injected;
        }
    }
}
