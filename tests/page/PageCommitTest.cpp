/*
 * Checks commitMonthPage, which writes a filled page's cell texts back into the record table and
 * its mirror. It can also write the next month's pending texts. The tests check that rows outside
 * the page keep their places, that the protected lines the fill put on top are stripped, and that
 * rows no cell shows survive. They also check that new rows stop at the 3000-row limit with one
 * message box, and that a load, commit and save round trip keeps rows whose month is no month. The
 * Page helper fills a page and starts every cell from its filled text, so a test changes only the
 * days it edits. rowsOf flattens the table into strings that show both row order and the exact
 * digits of each field.
 */
#include "page/MonthPage.h"
#include "platform/ProfileFile.h"
#include "records/DataFileLoader.h"
#include "records/DataFileWriter.h"
#include "tests/common/MessageRecorder.h"
#include "tests/common/TempDir.h"
#include "tests/page/PageFixture.h"

#include <gtest/gtest.h>

namespace {

// A filled page and the cells as the user left them (starting from the filled texts).
struct Page
{
    // Held by reference: commits write into the fixture's own records.
    PageFixture &f;
    PageSettings settings;
    MonthPage page;
    CellTexts cells;

    Page(PageFixture &fixture, PageDate today, int offset = 0)
        : f(fixture)
    {
        settings.m_colourSets = distinctColourSets();
        fillMainPage(page, f.tables(), settings, today, offset, testLayout());
        // Cells start as the filled plain texts, so untouched cells hand back exactly what the
        // fill produced.
        for (std::size_t i = 0; i < MonthPage::kCells; ++i)
            cells.plain[i] = page.m_cells[i].m_savedPlain;
    }
    // Returns a reference, so a test can assign or append to one day's cell.
    std::string &day(int d) { return cells.plain[static_cast<std::size_t>(page.slotOfDay(d))]; }
    std::string &memo() { return cells.plain[MonthPage::kMemoSlot]; }

    CommitResult commit(
        RecordTable &mirror, const MonthPage *next = nullptr, const PendingTexts *pending = nullptr)
    {
        // false selects the plain-text commit. With no next page or pending texts, the following
        // month is not written.
        return commitMonthPage(f.records, mirror, page, cells, false, next, pending);
    }
};

std::vector<std::string> rowsOf(const RecordTable &t)
{
    std::vector<std::string> out;
    for (int i = 0; i < t.count(); ++i) {
        const DayRecord &r = t[i];
        // Fields are joined as stored, so "6" and "06" stay distinguishable. Column 4 is shown in
        // brackets only when it is not empty.
        std::string s = r[0] + "/" + r[1] + "/" + r[2] + " " + r[3];
        if (!r[4].empty())
            s += " [" + r[4] + "]";
        out.push_back(s);
    }
    return out;
}

const std::string kEvery = words::kEveryYear;
const std::string kMonthly = words::kEveryMonth;
const std::string kMemo = words::kMemoDay;

} // namespace

TEST(PageCommit, RowsComeBackInTheirGroups)
{
    PageFixture f;
    f.article(2024, 3, 2, "march");
    f.oneOff(2024, 3, 9, "one-off march");
    f.article(2024, 5, 3, "old may 3");
    f.article(2024, 5, 31, "old may 31", "/a.jpg");
    f.article(2024, 6, 1, "june");
    f.monthly(10, "monthly");
    Page p(f, { 2024, 4, 1 });
    p.day(3) = "may 3";
    p.day(7) = "new\r\ntwo lines";
    p.day(31) = "";
    p.memo() = "memo";
    RecordTable mirror;
    const CommitResult r = p.commit(mirror);
    EXPECT_FALSE(r.overflow);
    // Expected order: earlier dated rows, then the page's rows in day order with the memo last,
    // then the one-off row with its marker in column 4, later dated rows, and the monthly row. Day
    // 31 was emptied but keeps its row because it still holds an image.
    EXPECT_EQ(rowsOf(f.records),
        (std::vector<std::string> {
            "2024/03/02 march",
            "2024/05/03 may 3",
            "2024/05/07 new:::two lines",
            "2024/05/31  [/a.jpg]",
            "2024/05/" + kMemo + " memo",
            "2024/03/09 one-off march [" + std::string(words::kOneOffMarker) + "]",
            "2024/06/01 june",
            kEvery + "/" + kMonthly + "/10 monthly",
        }));
    EXPECT_EQ(r.recordCount, 8);
    EXPECT_EQ(mirror, f.records);
    // After the commit the page's saved text is the typed CRLF form, so a later commit compares
    // against it.
    EXPECT_EQ(p.page.m_cells[p.page.slotOfDay(7)].m_savedPlain, "new\r\ntwo lines");
}

TEST(PageCommit, ProtectedLinesComeOffAndTypedTextStays)
{
    PageFixture f;
    f.weekly(3, "wed");
    f.yearly(5, 19, "shifted", "u"); // 19 May 2024 is a Sunday: shown on Friday 17 May
    f.article(2024, 5, 19, "sunday");
    f.monthly(8, "eighth");
    Page p(f, { 2024, 4, 1 });
    // 19 May 2024 is a Sunday; the yearly line is shown on Friday 17 May as a protected line with
    // a trailing break.
    ASSERT_EQ(p.day(17), "shifted\r\n");
    // 8 May is a Wednesday, so it shows the weekly line and then the monthly line.
    ASSERT_EQ(p.day(8), "wed\r\neighth\r\n");
    p.day(8) += "typed";
    // Text the user typed that reads like a specific-day line is the user's text, wherever it stands.
    p.day(17) += "wed\r\nshifted\r\nmine";
    // 22 May, a Wednesday, holds only its protected line, so no row is written for it.
    p.day(22) += "";
    RecordTable mirror;
    p.commit(mirror);
    EXPECT_EQ(rowsOf(f.records),
        (std::vector<std::string> {
            "2024/05/08 typed",
            "2024/05/17 wed:::shifted:::mine",
            "2024/05/19 sunday",
            kEvery + "/" + std::string(words::kEveryWeek) + "/03 wed",
            kEvery + "/05/19 shifted",
            kEvery + "/" + kMonthly + "/08 eighth",
        }));
}

TEST(PageCommit, DamagedProtectedBlockLosesOnlyTheLinesStillOnTop)
{
    PageFixture f;
    f.weekly(3, "wed");
    f.monthly(8, "eighth");
    Page p(f, { 2024, 4, 1 });
    // The filled block "wed\r\neighth\r\n" no longer heads the cell; only the line "eighth" still
    // stands on top, and the expectation is that just that line is dropped.
    p.day(8) = "eighth\r\nkept";
    RecordTable mirror;
    p.commit(mirror);
    EXPECT_EQ(f.records[0][DayRecord::Plain], "kept");
}

TEST(PageCommit, NextMonthPendingTextsInDecember)
{
    PageFixture f;
    f.article(2024, 12, 5, "december");
    f.article(2025, 1, 10, "old january");
    f.article(2025, 2, 1, "february");
    f.monthly(1, "first", "d");
    Page p(f, { 2024, 11, 1 });
    MonthPage next;
    fillNextMonthPage(next, f.tables(), p.settings, { 2024, 11, 1 }, 0, testLayout());
    PendingTexts pending = pendingTextsOf(next);
    // 1 January 2025 is a holiday, so the monthly line shows on 2 January as a protected line.
    ASSERT_EQ(pending.plain[static_cast<std::size_t>(next.slotOfDay(2))], "first\r\n");
    pending.plain[static_cast<std::size_t>(next.slotOfDay(2))] += "typed next";
    // Emptying 10 January removes the old January row, while the December and February rows
    // outside both pages stay.
    pending.plain[static_cast<std::size_t>(next.slotOfDay(10))] = "";
    pending.plain[MonthPage::kMemoSlot] = "next memo";
    RecordTable mirror;
    p.commit(mirror, &next, &pending);
    EXPECT_EQ(rowsOf(f.records),
        (std::vector<std::string> {
            "2024/12/05 december",
            "2025/01/02 typed next",
            "2025/01/" + kMemo + " next memo",
            "2025/02/01 february",
            kEvery + "/" + kMonthly + "/01 first",
        }));
}

TEST(PageCommit, RowsThePageDoesNotShowAreKept)
{
    // A hand-edited file: two rows for one date (the page shows the last), a day June lacks, two memos, and
    // the same in the next month. None of them may go unseen; the edited row stays the one the page shows.
    PageFixture f;
    // PageFixture::row stores the fields as given: "6" and "7" keep their single digits, unlike
    // the padded rows.
    f.dated.push_back(PageFixture::row("2024", "6", "7", "first of the 7th"));
    f.article(2024, 6, 7, "second of the 7th");
    f.article(2024, 6, 31, "no such day");
    f.memo(2024, 6, "first memo");
    f.memo(2024, 6, "second memo");
    f.article(2024, 7, 4, "first of july 4");
    f.dated.push_back(PageFixture::row("2024", "07", "4", "second of july 4"));
    Page p(f, { 2024, 5, 1 });
    ASSERT_EQ(p.day(7), "second of the 7th");
    p.day(7) = "edited";
    p.memo() = "edited memo";
    MonthPage next;
    fillNextMonthPage(next, f.tables(), p.settings, { 2024, 5, 1 }, 0, testLayout());
    PendingTexts pending = pendingTextsOf(next);
    pending.plain[static_cast<std::size_t>(next.slotOfDay(4))] = "edited july 4";
    RecordTable mirror;
    p.commit(mirror, &next, &pending);
    // Rows the page cannot show keep their fields and places: the earlier duplicate, 31 June and
    // the first memo. The edited rows follow them with two-digit fields.
    EXPECT_EQ(rowsOf(f.records),
        (std::vector<std::string> {
            "2024/6/7 first of the 7th",
            "2024/06/31 no such day",
            "2024/06/" + kMemo + " first memo",
            "2024/06/07 edited",
            "2024/06/" + kMemo + " edited memo",
            "2024/07/04 first of july 4",
            "2024/07/04 edited july 4",
        }));

    // Filled again from what was stored, the page shows what the user left.
    MonthPage again;
    // Built from f.records directly, so the refill reads the table as the commit left it.
    fillMainPage(again, PageTables { &f.records, &f.tokuteibi, &f.jogai }, p.settings, { 2024, 5, 1 }, 0,
        testLayout());
    EXPECT_EQ(again.m_cells[static_cast<std::size_t>(again.slotOfDay(7))].m_savedPlain, "edited");
    EXPECT_EQ(again.m_cells[MonthPage::kMemoSlot].m_savedPlain, "edited memo");

    // Committed again unchanged, nothing moves.
    const RecordTable once = f.records;
    CellTexts cells;
    for (std::size_t i = 0; i < MonthPage::kCells; ++i)
        cells.plain[i] = again.m_cells[i].m_savedPlain;
    // An unchanged commit of a page that was refilled from the stored rows must not reorder or
    // rewrite anything.
    commitMonthPage(f.records, mirror, again, cells, false);
    EXPECT_EQ(rowsOf(f.records), rowsOf(once));
}

// The rows around the page keep their places while the page gives back as many rows as it had, fewer or
// more; the whole table is compared, so a row left behind past the last one shows too. The file is out of
// order as a spreadsheet may leave it: a later month's row sits between the page's rows.
TEST(PageCommit, RowsAroundThePageKeepTheirOrderWhateverThePageGivesBack)
{
    struct Case
    {
        const char *name;
        int day;
        const char *text;
        // The expected rows between April 30 and July 1, including the June row that sits among
        // the page's rows.
        std::vector<std::string> middle; // the page's rows and the unsorted june row, as they end up
    };
    const std::vector<Case> cases {
        // The same length as the filled text: only its bytes tell it was typed into.
        { "edited", 3, "May 3", { "2024/05/03 May 3", "2024/05/20 may 20", "2024/06/02 june 2" } },
        { "emptied", 20, "", { "2024/05/03 may 3", "2024/06/02 june 2" } },
        { "added", 9, "may 9",
            { "2024/05/03 may 3", "2024/05/09 may 9", "2024/05/20 may 20", "2024/06/02 june 2" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PageFixture f;
        f.article(2024, 3, 1, "march 1");
        f.article(2024, 4, 30, "april 30");
        f.article(2024, 5, 3, "may 3");
        f.article(2024, 6, 2, "june 2");
        f.article(2024, 5, 20, "may 20");
        f.article(2024, 7, 1, "july 1");
        f.monthly(10, "monthly");
        Page p(f, { 2024, 4, 1 });
        p.day(c.day) = c.text;
        RecordTable mirror;
        const CommitResult r = p.commit(mirror);

        std::vector<std::string> rows { "2024/03/01 march 1", "2024/04/30 april 30" };
        rows.insert(rows.end(), c.middle.begin(), c.middle.end());
        rows.push_back("2024/07/01 july 1");
        rows.push_back(kEvery + "/" + kMonthly + "/10 monthly");
        EXPECT_EQ(rowsOf(f.records), rows);
        EXPECT_EQ(r.recordCount, static_cast<int>(rows.size()));
        // Every row past the count must be a default DayRecord, so a page that shrinks leaves no
        // stale row behind.
        for (int row = f.records.count(); row < RecordTable::kRows; ++row)
            ASSERT_EQ(f.records[row], DayRecord()) << row;
        EXPECT_EQ(mirror, f.records);
    }
}

TEST(PageCommit, RowWithAnEndlessYearIsKeptAfterThePage)
{
    // A hand-edited file may hold any number of digits; the month arithmetic must not overflow on them.
    PageFixture f;
    // The 11-digit year and month are too large for a 32-bit int; the row must come back unchanged
    // after the page's rows.
    f.dated.push_back(PageFixture::row("99999999999", "99999999999", "01", "junk"));
    f.article(2024, 6, 2, "june");
    Page p(f, { 2024, 5, 1 });
    RecordTable mirror;
    p.commit(mirror);
    EXPECT_EQ(rowsOf(f.records),
        (std::vector<std::string> { "2024/06/02 june", "99999999999/99999999999/01 junk" }));
}

TEST(PageCommit, LimitAdmitsNewDaysInDayOrder)
{
    PageFixture f;
    for (int i = 0; i < 2998; ++i)
        f.article(2000 + i / 365, 1 + (i / 28) % 12, 1 + i % 28, "old");
    f.article(2030, 5, 20, "replaced");
    Page p(f, { 2030, 4, 1 });
    ASSERT_EQ(f.records.count(), 2999);
    p.day(3) = "new 3";
    p.day(4) = "new 4";
    // Day 20 replaces an existing row and needs no new one. Days 3 and 4 and the memo each need a
    // new row, but only one fits under 3000, so day 3, the first in day order, is kept.
    p.day(20) = "changed";
    p.memo() = "new memo";
    MessageRecorder boxes;
    RecordTable mirror;
    const CommitResult r = p.commit(mirror);
    EXPECT_TRUE(r.overflow);
    EXPECT_EQ(r.recordCount, 3000);
    EXPECT_EQ(f.records.count(), 3000);
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_EQ(boxes.texts()[0],
        QStringLiteral(u"今回3000件を越えるデータの追加がありました。\n"
                       u"追加の日付順に、3000件を越えるデータは保存されませんでした。"));
    EXPECT_EQ(boxes.boxes[0].buttons, msgbox::Buttons::Ok);
    std::vector<std::string> may;
    for (int i = 0; i < f.records.count(); ++i) {
        if (f.records[i][0] == "2030")
            may.push_back(f.records[i][2] + " " + f.records[i][3]);
    }
    EXPECT_EQ(may, (std::vector<std::string> { "03 new 3", "20 changed" }));
    EXPECT_EQ(mirror, f.records);
}

TEST(PageCommit, NeverWritesPastTheLastRow)
{
    // An album insert can fill the spare row; the commit keeps every row it had and adds none.
    PageFixture f;
    for (int i = 0; i < 3000; ++i)
        f.article(2000 + i / 365, 1 + (i / 28) % 12, 1 + i % 28, "old");
    // 3000 old rows plus this image-only row fill every one of RecordTable::kRows, as the
    // assertion below checks.
    f.article(2030, 5, 20, "", "/spare.jpg");
    Page p(f, { 2030, 4, 1 });
    ASSERT_EQ(f.records.count(), RecordTable::kRows);
    p.day(21) = "new";
    // Day 21 would need a new row and is dropped. Day 20 updates its row in place, keeping the
    // image in column 4.
    p.day(20) = "with text";
    MessageRecorder boxes;
    RecordTable mirror;
    const CommitResult r = p.commit(mirror);
    EXPECT_TRUE(r.overflow);
    EXPECT_EQ(r.recordCount, RecordTable::kRows);
    EXPECT_EQ(boxes.boxes.size(), 1u);
    int found = 0;
    for (int i = 0; i < f.records.count(); ++i) {
        if (f.records[i][0] == "2030") {
            EXPECT_EQ(f.records[i][3], "with text");
            EXPECT_EQ(f.records[i][4], "/spare.jpg");
            ++found;
        }
    }
    EXPECT_EQ(found, 1);
}

TEST(PageCommit, ADateWithOnlyAOneOffRowCountsAsNew)
{
    PageFixture f;
    for (int i = 0; i < 2999; ++i)
        f.article(2000 + i / 365, 1 + (i / 28) % 12, 1 + i % 28, "old");
    // The one-off row does not count as an ordinary row for 20 May, so typing there needs a new
    // row, and at 3000 rows that overflows.
    f.oneOff(2030, 5, 20, "event");
    Page p(f, { 2030, 4, 1 });
    ASSERT_EQ(f.records.count(), 3000);
    // Appending keeps the filled one-off text in front of what the user typed.
    p.day(20) += "typed";
    MessageRecorder boxes;
    RecordTable mirror;
    const CommitResult r = p.commit(mirror);
    EXPECT_TRUE(r.overflow);
    EXPECT_EQ(f.records.count(), 3000);
}

TEST(PageCommit, RowWithAMonthThatIsNoMonthSurvivesASaveOfTheNeighbouringPages)
{
    // A hand-edited file: month 00 and month 13 sit next to December and January. No page shows these rows,
    // so no cell may give them back as empty.
    TempDir dir;
    const std::string header = words::kPlainHeader;
    // The file holds a header, then CRLF-ended rows, two of which carry month 00 and month 13.
    const std::string file = header + "\r\n2026,12,06,december\r\n2027,00,06,zero\r\n2025,13,06,thirteen\r\n";
    dir.writeBytes("d.CSV", file);
    std::string path = dir.modelPath("d.CSV");
    ProfileFile settings(dir.file("Hiyomi.INI"));
    MessageRecorder boxes;
    RecordTable records;
    RecordTable mirror;
    int count = 0;
    ASSERT_TRUE(
        loaded(LoadPlainDataFile(records, mirror, count, LoadContext { path, dir.path(), settings })));

    TokuteibiTable tokuteibi;
    JogaiTable jogai;
    PageSettings ps;
    // December 2026 and January 2026 are the shown months; each gets a new row on day 7.
    for (const PageDate shown : { PageDate { 2026, 11, 1 }, PageDate { 2026, 0, 1 } }) {
        MonthPage page;
        fillMainPage(page, PageTables { &records, &tokuteibi, &jogai }, ps, shown, 0, testLayout());
        CellTexts cells;
        for (std::size_t i = 0; i < MonthPage::kCells; ++i)
            cells.plain[i] = page.m_cells[i].m_savedPlain;
        cells.plain[static_cast<std::size_t>(page.slotOfDay(7))] = "typed";
        commitMonthPage(records, mirror, page, cells, false);
    }
    ASSERT_EQ(SaveDataFile(records, DataFileTarget { path }), SaveResult::Saved);
    // The expected bytes list the rows in year and month order, with the 13 and 00 rows kept as
    // they were loaded.
    EXPECT_EQ(dir.readBytes("d.CSV"),
        header
            + "\r\n2025,13,06,thirteen\r\n2026,01,07,typed\r\n2026,12,06,december\r\n2026,12,07,typed\r\n"
              "2027,00,06,zero\r\n");
}
