/*
 * Checks the print page that buildPrintPage fills: which colour set and day colours each colour
 * mode and relative month give, holidays judged by the page's own year, agreement with the main
 * page in plain mode, a previous month's end carried into a Monday-start page, and rich articles
 * printed as their plain text. The helpers build a page from a fixture and read its working-day
 * flags back as day numbers.
 */
#include "page/MonthPage.h"
#include "tests/page/PageFixture.h"

#include <gtest/gtest.h>

namespace {

constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kBlue = 0xFF0000;
constexpr COLORREF kPink = 0xFF00FF;
constexpr COLORREF kWhite = 0xFFFFFF;

// Takes a one-based month and passes month1 - 1 to the builder. The distinct colour sets let each
// expectation tell which set was chosen, and relative picks among them, as ColourModes shows.
PrintPage printPage(PageFixture &f, int mode, int year, int month1, int relative = 0, int monday = 0)
{
    PrintSettings s;
    s.m_HaishokuBango = mode;
    s.m_Monday = monday;
    s.m_colourSets = distinctColourSets();
    PrintPage page;
    buildPrintPage(page, f.tables(), s, year, month1 - 1, relative, testLayout().gridPositions);
    return page;
}

std::vector<int> holidaysOf(const PrintPage &p)
{
    std::vector<int> out;
    for (int d = 1; d <= p.m_printDays; ++d) {
        // Column 0 is taken as Sunday and 6 as Saturday, so only Monday to Friday can be listed.
        // In August 2021 day 8, a Sunday, lands on column 0 and is skipped, while day 9 lands on 1
        // and, flagged 0, is listed.
        const int weekday = (p.m_printFirstColumn + d - 1) % 7;
        if (weekday != 0 && weekday != 6 && p.m_printWeekdayFlags[static_cast<std::size_t>(d - 1)] == 0)
            out.push_back(d);
    }
    return out;
}

} // namespace

TEST(PrintPage, ColourModes)
{
    PageFixture f;
    f.oneOff(2024, 5, 15, "own", "12345");
    f.oneOff(2024, 5, 16, "none");
    const ColourSets sets = distinctColourSets();

    // Mode 2 uses a fixed set on white. The 15th's own colour 12345 gives way to pink, as the
    // 16th's does, while the 17th, with no specific day, stays 0.
    PrintPage p = printPage(f, 2, 2024, 5);
    EXPECT_EQ(p.m_printColours, (ColourSet { kWhite, 0, kRed, kBlue, kPink, 0 }));
    EXPECT_EQ(p.m_printDayColours[4], kRed); // Sunday 5 May, also a holiday
    EXPECT_EQ(p.m_printDayColours[10], kBlue); // Saturday 11 May
    EXPECT_EQ(p.m_printDayColours[5], kRed); // substitute holiday
    EXPECT_EQ(p.m_printDayColours[14], kPink); // own colour replaced
    EXPECT_EQ(p.m_printDayColours[15], kPink);
    EXPECT_EQ(p.m_printDayColours[16], 0u);

    // Mode 3 leaves every colour but the white background at 0, so no day is coloured.
    p = printPage(f, 3, 2024, 5);
    EXPECT_EQ(p.m_printColours, (ColourSet { kWhite, 0, 0, 0, 0, 0 }));
    for (int d = 1; d <= 31; ++d)
        EXPECT_EQ(p.m_printDayColours[static_cast<std::size_t>(d - 1)], 0u) << d;

    // Mode 1 on the next month's page uses that month's set with a white background. An own colour
    // prints as stored, and a specific day without one takes the set's specificDay.
    p = printPage(f, 1, 2024, 5, 1);
    ColourSet expected = sets[ColourSets::Raigetsu];
    expected.background = kWhite;
    EXPECT_EQ(p.m_printColours, expected);
    EXPECT_EQ(p.m_printDayColours[14], 12345u);
    EXPECT_EQ(p.m_printDayColours[15], expected.specificDay);

    // Mode 0 keeps the chosen set whole, background included.
    p = printPage(f, 0, 2024, 5, 5);
    EXPECT_EQ(p.m_printColours, sets[ColourSets::Saraigetsu]);
    p = printPage(f, 0, 2024, 5, -1);
    EXPECT_EQ(p.m_printColours, sets[ColourSets::Sengetsu]);
}

TEST(PrintPage, EachPageDecidesItsHolidaysByItsOwnYear)
{
    PageFixture f;
    EXPECT_EQ(holidaysOf(printPage(f, 3, 2021, 7)), (std::vector<int> { 22, 23 }));
    EXPECT_EQ(holidaysOf(printPage(f, 3, 2021, 8)), (std::vector<int> { 9 })); // 8 August is a Sunday
    EXPECT_EQ(holidaysOf(printPage(f, 3, 2021, 10)), std::vector<int> {});
    EXPECT_EQ(holidaysOf(printPage(f, 3, 2024, 10)), (std::vector<int> { 14 }));
}

TEST(PrintPage, MatchesTheMainPageInPlainMode)
{
    PageFixture f;
    f.monthly(5, "fifth", "d")[TokuteibiEntry::Period] = "#20240101-20241231";
    f.monthly(32, "end", "d");
    f.weekly(1, "monday:::two");
    f.article(2024, 10, 7, "article");
    f.memo(2024, 10, "a:::b");
    PageSettings s;
    s.m_colourSets = distinctColourSets();
    MonthPage main;
    // The main page takes a zero-based month, so { 2024, 9, 1 } is the October that printPage(f,
    // 0, 2024, 10, 0) builds.
    fillMainPage(main, f.tables(), s, { 2024, 9, 1 }, 0, testLayout());
    const PrintPage p = printPage(f, 0, 2024, 10, 0);
    EXPECT_EQ(p.m_printTitle, main.m_pageTitle);
    EXPECT_EQ(p.m_printDayColours, main.m_dayColours);
    EXPECT_EQ(p.m_printWeekdayFlags, main.m_workingDays);
    EXPECT_EQ(p.m_printMovedIn, main.m_movedIn); // plain mode: no rich text on either
    for (int i = 0; i < MonthPage::kCells; ++i)
        EXPECT_EQ(p.m_printCellTexts[static_cast<std::size_t>(i)], main.m_cells[i].m_savedPlain) << i;
    EXPECT_EQ(p.m_printCellTexts[MonthPage::kMemoSlot], "a\r\nb");
    // 5 October 2024 is a Saturday: the monthly day moves down to Monday 7, below the weekly line.
    EXPECT_EQ(p.m_printCellTexts[static_cast<std::size_t>(p.m_printFirstColumn + 6)],
        "monday\r\ntwo\r\nfifth\r\narticle");
    EXPECT_EQ(
        p.m_printDayAnchors[0], testLayout().gridPositions[static_cast<std::size_t>(p.m_printFirstColumn)]);
}

TEST(PrintPage, MonthEndCarriedIntoMay2112WithTheMondayStart)
{
    PageFixture f;
    f.monthly(32, "end", "d");
    // The last argument starts the weeks on Monday. The month end of April shows as a single
    // moved-in row on the 2nd, leaving the second row empty, and also in that day's cell.
    const PrintPage p = printPage(f, 0, 2112, 5, 0, 1);
    EXPECT_EQ(p.m_printMovedIn[0].day, "2");
    EXPECT_EQ(p.m_printMovedIn[0].plain, "end");
    EXPECT_TRUE(p.m_printMovedIn[1].empty());
    EXPECT_EQ(p.m_printCellTexts[static_cast<std::size_t>(p.m_printFirstColumn + 1)], "end\r\n");
    // Its own month end, 31 May 2112 (a Tuesday), shows too.
    EXPECT_EQ(p.m_printCellTexts[static_cast<std::size_t>(p.m_printFirstColumn + 30)], "end\r\n");
}

TEST(PrintPage, RichArticlesPrintAsPlainText)
{
    PageFixture f;
    f.specific(words::kEveryYear, words::kEveryWeek, "02", "plain tue", {}, {}, "{\\rtf1 rich tue}");
    f.article(2024, 5, 7, "plain day", {}, "{\\rtf1 rich day}");
    const PrintPage p = printPage(f, 0, 2024, 5, 0);
    EXPECT_EQ(
        p.m_printCellTexts[static_cast<std::size_t>(p.m_printFirstColumn + 6)], "plain tue\r\nplain day");
}
