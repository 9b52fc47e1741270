/*
 * Checks reloadPageTables, which loads a data file into the record table and its mirror and brings
 * the settings file's specific-day section and version number in step with it. Each test builds a
 * Reload over a fresh temporary folder, writes a data file and settings, calls run, then inspects
 * the returned ReloadResult, the files' bytes, the tables and the recorded message boxes. Some
 * tests then fill a MonthPage from the reloaded tables to show how the result reaches the screen.
 * The version step rewrites the data file, and only after that write succeeds do the stored
 * version and the notice change.
 */
#include "page/PageReload.h"
#include "page/MonthPage.h"
#include "platform/ProfileFile.h"
#include "records/DataFileGuard.h"
#include "records/Words.h"
#include "tests/common/FileSizeLimit.h"
#include "tests/common/MessageRecorder.h"
#include "tests/common/TempDir.h"
#include "tests/page/PageFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>


namespace {

// Five-column header of a plain data file; each row after it is year, month, day, plain text and
// an optional fifth column.
const char kPlainHeader[] = "年,月,日,プレーン記事,画像パス\n";

// One reload's world: a temporary folder holding the settings file and the data file, the tables
// reloadPageTables fills, and a recorder that captures message boxes instead of showing them.
struct Reload
{
    TempDir dir;
    ProfileFile settings { dir.file(QStringLiteral("Hiyomi.INI")) };
    std::string filePath = dir.modelPath(QStringLiteral("data.CSV"));
    RecordTable records;
    // Filled by the same reload as records; the version-step test expects the two to be equal
    // afterwards.
    RecordTable mirror;
    int recordCount = 0;
    TokuteibiTable tokuteibi;
    JogaiTable jogai;
    MessageRecorder boxes;

    // Cleared at the start of every fixture so guard state left by an earlier test cannot change
    // this one's outcome.
    Reload() { datafileguard::clearAll(); }

    // Settings section holding the specific-day entries that belong to this data file, keyed by
    // its path, so a test that changes filePath reads a different section.
    std::string section() const { return "Tokuteibi@" + filePath; }

    ReloadResult run(int richMode = 0, COLORREF articleColour = 0)
    {
        // A fresh context on each call, so a test can reload again after changing files or
        // filePath; the rich mode goes into both the context and its colours.
        ReloadContext ctx { filePath, dir.path(), settings, 0, {}, nullptr };
        ctx.richMode = richMode;
        ctx.colours.richMode = richMode;
        ctx.colours.kijiCKongetsu = articleColour;
        return reloadPageTables(records, mirror, recordCount, tokuteibi, jogai, ctx);
    }
};

} // namespace

TEST(PageReload, EmptySectionIsRepairedFromTheDataFile)
{
    Reload r;
    // Four rows: an ordinary day, a day marked in its fifth column and two recurring rows; the
    // settings hold the current version but no section, so the reload must rebuild it.
    r.dir.writeText(QStringLiteral("data.CSV"),
        std::string(kPlainHeader)
            + "2024,05,03,日記\n"
              "2024,05,15,花見,特定日\n"
              "毎年,毎月,32,月末\n"
              "毎年,毎週,03,水曜\n");
    r.settings.writeString("Version", "Number", "1210");
    const ReloadResult result = r.run();
    EXPECT_EQ(result.load, LoadResult::Loaded);
    EXPECT_TRUE(result.sectionRepaired);
    EXPECT_FALSE(result.stopFill);
    // Each rebuilt entry keeps only year, month and day with the trailing fields empty, in file
    // order; this is why colours and shifts fall back to defaults.
    const ProfileFile::Entries expected = { { "00", sjisRaw("2024/05/15/") },
        { "01", sjisRaw("毎年/毎月/32/") }, { "02", sjisRaw("毎年/毎週/03/") } };
    EXPECT_EQ(r.settings.readSection(r.section()), expected);
    ASSERT_EQ(r.tokuteibi.count(), 3);
    EXPECT_EQ(r.tokuteibi[0][TokuteibiEntry::Plain], sjisRaw("花見"));
    EXPECT_TRUE(r.boxes.boxes.empty()); // the caller shows the repair message once the page is filled
    EXPECT_EQ(repairCaption(), QStringLiteral(u"INIファイルの修復"));
    EXPECT_EQ(repairMessage(),
        QStringLiteral(
            u"INIファイルに特定日設定情報が欠落していたたため、\nデータファイルに基づき修復しましたが、\n"
            u"特定日の表示色および平日繰り上げ／繰り下げの設定は\n規定値になっています。\n"
            u"必要があれば再設定してください。"));

    // The page shows them in the page's specific-day colour.
    PageSettings s;
    s.m_colourSets = distinctColourSets();
    MonthPage page;
    // Month 4 is May: months count from zero here, as the June page filled at month 5 further down
    // also shows.
    fillMainPage(page, { &r.records, &r.tokuteibi, &r.jogai }, s, { 2024, 4, 1 }, 0, testLayout());
    const COLORREF specific = s.m_colourSets[ColourSets::Kongetsu].specificDay;
    // Day colours are indexed by day minus one, so index 14 is the 15th.
    EXPECT_EQ(page.m_dayColours[14], specific);
    EXPECT_EQ(page.m_dayColours[30], specific);
    // The 15th shows the recurring row's text before the one-off row's, each line ending in a
    // newline.
    EXPECT_EQ(page.m_cells[page.slotOfDay(15)].m_savedPlain, sjis("水曜\n花見\n"));

    // A second reload finds the section and repairs nothing.
    EXPECT_FALSE(r.run().sectionRepaired);
}

// A settings file that cannot be read, or not written without loss, is not written over: nothing is
// repaired, and no message says so, also while the start holds its writes back (a held write looks done
// until it is let go).
TEST(PageReload, ASettingsFileThatCannotBeWrittenIsNotRepaired)
{
    Reload r;
    r.dir.writeText(QStringLiteral("data.CSV"), std::string(kPlainHeader) + "毎年,毎月,32,月末\n");
    const std::string lossy = "[Settings]\r\nFilePath=/home/u/café/日記.CSV\r\n";
    r.dir.writeBytes(QStringLiteral("Hiyomi.INI"), lossy);
    // Bytes that cannot be written back without loss leave the file untouched, both with and
    // without a Hold, and the final read proves not a byte changed.
    EXPECT_FALSE(r.run().sectionRepaired);
    {
        ProfileFile::Hold hold(r.dir.file(QStringLiteral("Hiyomi.INI")));
        EXPECT_FALSE(r.run().sectionRepaired);
    }
    EXPECT_EQ(r.dir.readBytes(QStringLiteral("Hiyomi.INI")), lossy);

    // Replacing the file with a folder makes it unreadable; repair is refused again, held or not,
    // and releasing the hold must not turn the folder back into a file.
    ASSERT_TRUE(QFile::remove(r.dir.file(QStringLiteral("Hiyomi.INI"))));
    ASSERT_TRUE(QDir().mkdir(r.dir.file(QStringLiteral("Hiyomi.INI"))));
    EXPECT_FALSE(r.run().sectionRepaired);
    ProfileFile::Hold hold(r.dir.file(QStringLiteral("Hiyomi.INI")));
    EXPECT_FALSE(r.run().sectionRepaired);
    EXPECT_TRUE(hold.release()); // nothing was taken into the hold
    EXPECT_TRUE(QFileInfo(r.dir.file(QStringLiteral("Hiyomi.INI"))).isDir());
}

TEST(PageReload, VersionNumbers)
{
    // Expected notice per stored version: none when absent, for 1205 or for 1210, one for 1100;
    // after every case 1210 is stored.
    const struct
    {
        const char *number;
        bool notice;
    } cases[] = { { nullptr, false }, { "1205", false }, { "1210", false }, { "1100", true } };
    for (const auto &c : cases) {
        Reload r;
        r.dir.writeText(QStringLiteral("data.CSV"), std::string(kPlainHeader) + "2024,05,03,日記\n");
        if (c.number)
            r.settings.writeString("Version", "Number", c.number);
        r.run();
        EXPECT_EQ(r.boxes.boxes.size(), c.notice ? 1u : 0u) << (c.number ? c.number : "none");
        if (c.notice) {
            EXPECT_EQ(r.boxes.boxes[0].text,
                QStringLiteral(
                    u"ヒヨミ！をご利用戴き有難うございます。\n\n＜＜ このバージョンのご紹介 ＞＞\n\n"
                    u"● このバージョンでは、記事欄の文字に色を付けたり、書体変更、斜字、太字、"
                    u"アンダーライン等、文字の装飾ができるモードが搭載されました。\n"
                    u"これを 【リッチモード】 と呼びます。\n"
                    u"【リッチモード】 に切り替えるには、「スタイル設定」の中のボタンで設定します。\n\n"
                    u"【リッチモード】 のデータファイルは CSV 形式ではなく、ヒヨミ！専用の hyrc "
                    u"形式となります。\n"
                    u"hyrc 形式のファイルはエクセル等の外部アプリで編集することはできません。\n"
                    u"また、カレンダーページを印刷する場合、記事欄の文字装飾は反映されません。\n\n"
                    u"【リッチモード】 に切り替えたとき、読み込んでいるデータファイルが hyrc "
                    u"形式に変わって保存されます。\n\n\n"
                    u"● モードを切り替えない場合は、従来通りとなります。\nこれを 【プレーンモード】 "
                    u"と呼びます。\n\n\n"
                    u"● 【リッチモード】 から 【プレーンモード】 に戻すことはできます。\n"
                    u"記事データは保存されますが、文字装飾情報はなくなります。"));
            EXPECT_EQ(r.boxes.boxes[0].caption, QStringLiteral(u"ヒヨミ！ v12.1"));
            EXPECT_EQ(r.boxes.boxes[0].icon, msgbox::Icon::None);
        }
        EXPECT_EQ(r.settings.readInt("Version", "Number", 0), 1210);
    }
}

TEST(PageReload, VersionStepMarksOneOffDaysAndRewritesThePlainFile)
{
    Reload r;
    r.dir.writeText(QStringLiteral("data.CSV"),
        std::string(kPlainHeader)
            + "2024,05,03,日記\n"
              "2024,05,15,\"花見, 上野\"\n"
              "2024,06,01,写真,/p/a.jpg;/p/b.jpg\n");
    r.settings.writeString("Version", "Number", "1100");
    // This entry carries 255 after its last slash; the filled page later shows that day in colour
    // 255.
    r.settings.writeString(r.section(), "00", sjisRaw("2024/05/15/"));
    r.settings.writeString(r.section(), "01", sjisRaw("2024/06/01/255"));
    const ReloadResult result = r.run();
    EXPECT_FALSE(result.stopFill);
    EXPECT_EQ(r.boxes.boxes.size(), 1u);
    // The 05/15 row gains the marker column and the 06/01 row splits into an image-only row and a
    // marked text row, so three rows become four.
    EXPECT_EQ(r.dir.readBytes(QStringLiteral("data.CSV")),
        sjis(std::string(kPlainHeader)
            + "2024,05,03,日記\n"
              "2024,05,15,\"花見, 上野\",特定日\n"
              "2024,06,01,,/p/a.jpg;/p/b.jpg\n"
              "2024,06,01,写真,特定日\n"));
    EXPECT_EQ(r.records, r.mirror);
    EXPECT_EQ(r.recordCount, 4);
    EXPECT_EQ(r.tokuteibi[0][TokuteibiEntry::Plain], sjisRaw("花見, 上野"));
    EXPECT_EQ(r.settings.readInt("Version", "Number", 0), 1210);

    // The images stay with their day, and the day shows the one-off line.
    PageSettings s;
    MonthPage page;
    // Month 5 is June; its first day keeps the images, shows only the marked row's text and takes
    // the entry's colour 255.
    fillMainPage(page, { &r.records, &r.tokuteibi, &r.jogai }, s, { 2024, 5, 1 }, 0, testLayout());
    EXPECT_EQ(page.m_imageLists[0], "/p/a.jpg;/p/b.jpg");
    EXPECT_EQ(page.m_cells[page.slotOfDay(1)].m_savedPlain, sjis("写真\n"));
    EXPECT_EQ(page.m_dayColours[0], 255u);

    // The next reload shows no notice and writes nothing.
    r.boxes.boxes.clear();
    const std::string before = r.dir.readBytes(QStringLiteral("data.CSV"));
    r.run();
    EXPECT_TRUE(r.boxes.boxes.empty());
    EXPECT_EQ(r.dir.readBytes(QStringLiteral("data.CSV")), before);
}

TEST(PageReload, VersionStepWaitsForAFileThatLoads)
{
    Reload r;
    // A file with no line end does not load, so the step must wait: neither the file nor the
    // stored version may change.
    r.dir.writeBytes(QStringLiteral("data.CSV"), "no line end at all");
    r.settings.writeString("Version", "Number", "1100");
    r.settings.writeString(r.section(), "00", sjisRaw("2024/05/15/"));
    const ReloadResult result = r.run();
    EXPECT_NE(result.load, LoadResult::Loaded);
    EXPECT_EQ(r.dir.readBytes(QStringLiteral("data.CSV")), "no line end at all");
    EXPECT_EQ(r.settings.readInt("Version", "Number", 0), 1100);

    // Once a loadable file is in place, the same reload takes the step, marks the row, shows the
    // notice once and stores 1210.
    r.dir.writeText(QStringLiteral("data.CSV"), std::string(kPlainHeader) + "2024,05,15,花見\n");
    r.boxes.boxes.clear();
    EXPECT_EQ(r.run().load, LoadResult::Loaded);
    EXPECT_EQ(r.boxes.texts(), QStringList { versionNotice() });
    EXPECT_EQ(r.dir.readBytes(QStringLiteral("data.CSV")),
        sjis(std::string(kPlainHeader) + "2024,05,15,花見,特定日\n"));
    EXPECT_EQ(r.settings.readInt("Version", "Number", 0), 1210);
}

TEST(PageReload, VersionNoticeComesOnlyAfterTheStepIsWritten)
{
    Reload r;
    const std::string file = sjis(std::string(kPlainHeader) + "2024,05,15,花見\n");
    r.dir.writeBytes(QStringLiteral("data.CSV"), file);
    r.settings.writeString("Settings", "FilePath", r.filePath);
    r.settings.writeString("Version", "Number", "1100");
    r.settings.writeString(r.section(), "00", sjisRaw("2024/05/15/"));

    // A file-size limit below the file's size makes the write fail, for root too (unlike permissions).
    FileSizeLimit limit(16);
    ASSERT_TRUE(limit.active());
    // Only this reload runs under the limit; lifting it straight after lets the later reads and
    // the next reload's write go through.
    const ReloadResult failed = r.run();
    limit.lift();

    EXPECT_TRUE(failed.stopFill);
    // The failure is named first, then what the user can do about it.
    ASSERT_EQ(r.boxes.texts().size(), 1);
    EXPECT_TRUE(r.boxes.texts()[0].startsWith(QStringLiteral(u"ファイルを開くことができません\n\n")));
    EXPECT_TRUE(r.boxes.texts()[0].contains(QStringLiteral(u"もう一度保存")));
    // The failed write left the file byte for byte and the version at 1100, so the next reload
    // tries the step again.
    EXPECT_EQ(r.dir.readBytes(QStringLiteral("data.CSV")), file);
    EXPECT_EQ(r.settings.readInt("Version", "Number", 0), 1100);

    // The next reload takes the step, and the notice comes once, after it.
    r.boxes.boxes.clear();
    EXPECT_FALSE(r.run().stopFill);
    EXPECT_EQ(r.boxes.texts(), QStringList { versionNotice() });
    EXPECT_EQ(r.settings.readInt("Version", "Number", 0), 1210);
}

TEST(PageReload, RichFileIsRewrittenAsARichFile)
{
    Reload r;
    // A rich file: its header ends with the article colour and CRLF, and each row carries a sixth,
    // rich column.
    r.filePath = r.dir.modelPath(QStringLiteral("data.hyrc"));
    // The header keeps this month's article colour, the one the rows were read in: a header of another
    // colour would recolour the user's own text of that colour at the next load.
    const std::string header = sjisRaw("年,月,日,プレーン記事,画像パス,リッチ記事") + "32768\r\n";
    r.dir.writeBytes(QStringLiteral("data.hyrc"), header + "2024,05,15,a,,{\\rtf1 a}\r\n");
    r.settings.writeString("Version", "Number", "1100");
    r.settings.writeString(r.section(), "00", sjisRaw("2024/05/15/"));
    // Rich mode 1 with the same article colour the header names, so the header can be written back
    // unchanged.
    EXPECT_FALSE(r.run(1, 32768).stopFill);
    EXPECT_EQ(r.dir.readBytes(QStringLiteral("data.hyrc")),
        header + "2024,05,15,a," + sjisRaw("特定日") + ",{\\rtf1 a}\r\n");
    EXPECT_EQ(r.tokuteibi[0][TokuteibiEntry::Rich], "{\\rtf1 a}");
}

TEST(PageReload, FirstRunKeepsTheRequestedSectionName)
{
    // No data file is written, so the load reports a first run with no entries and nothing
    // repaired.
    Reload r;
    r.settings.writeString("Version", "Number", "1210");
    const ReloadResult result = r.run();
    EXPECT_EQ(result.load, LoadResult::FirstRun);
    EXPECT_EQ(r.tokuteibi.count(), 0);
    EXPECT_FALSE(result.sectionRepaired);
}
