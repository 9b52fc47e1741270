/*
 * Checks how fillMainPage and fillNextMonthPage turn a PageFixture's tables and a PageSettings
 * into a MonthPage. The checks cover the shown month (zero-based, so the test date {2024, 4, 10}
 * shows May), the grid's first column, the title, per-day colours and working-day flags, the
 * colour set picked by month offset, today's frame, and the cell texts with their protected
 * prefix. Settings use distinctColourSets so that comparing a colour with one role of one set can
 * tell which set and role the fill chose. A page built through the next-month path is also
 * compared with the same month built as the main page.
 */
#include "page/MonthPage.h"
#include "tests/page/PageFixture.h"

#include <gtest/gtest.h>

namespace {

PageSettings plainSettings()
{
    PageSettings s;
    s.m_colourSets = distinctColourSets();
    return s;
}

// offset counts months from today's month: with today in December 2024, offset 1 gives the January
// 2025 page that fillNextMonthPage builds from offset 0.
MonthPage mainPage(PageFixture &f, const PageSettings &s, PageDate today, int offset,
    const PageLayout &layout = testLayout())
{
    MonthPage page;
    fillMainPage(page, f.tables(), s, today, offset, layout);
    return page;
}

const PageCell &cellOfDay(const MonthPage &page, int d)
{
    // slotOfDay returns an int slot into m_cells, which is indexed by std::size_t, hence the cast.
    return page.m_cells[static_cast<std::size_t>(page.slotOfDay(d))];
}

} // namespace

TEST(MonthPage, CalendarFactsHolidaysAndWorkingDays)
{
    PageFixture f;
    PageSettings s = plainSettings();
    const ColourSet &k = s.m_colourSets[ColourSets::Kongetsu];
    MonthPage page = mainPage(f, s, { 2024, 4, 10 }, 0);
    EXPECT_EQ(page.m_shownYear, 2024);
    EXPECT_EQ(page.m_shownMonth, 4);
    EXPECT_EQ(page.m_daysInMonth, 31);
    // 1 May 2024 is a Wednesday, so with the week starting on Sunday it lands in column 3.
    EXPECT_EQ(page.m_firstColumn, 3);
    EXPECT_EQ(page.m_pageTitle, QStringLiteral(u"2024 年  5 月"));
    // 3 May (Friday) to 6 May (Monday substitute) are holidays; 4 May is a holiday on a Saturday.
    EXPECT_EQ(page.m_dayColours[2], k.sunday);
    EXPECT_EQ(page.m_dayColours[3], k.sunday);
    EXPECT_EQ(page.m_dayColours[5], k.sunday);
    EXPECT_EQ(page.m_dayColours[10], k.saturday);
    EXPECT_EQ(page.m_dayColours[6], k.text);
    // m_workingDays holds 0 for a holiday and 1 for a working day, indexed like m_dayColours.
    EXPECT_EQ(page.m_workingDays[2], 0);
    EXPECT_EQ(page.m_workingDays[5], 0);
    EXPECT_EQ(page.m_workingDays[6], 1);
    // The first day's position is the layout's grid position at m_firstColumn.
    EXPECT_EQ(page.m_dayPositions[0], testLayout().gridPositions[3]);

    // Holidays not marked: 1 January 2024 (a Monday) is an ordinary working day; the Monday start moves
    // the Sunday colour to column 6.
    s.m_Hatabi = 1;
    s.m_Monday = 1;
    page = mainPage(f, s, { 2024, 0, 10 }, 0);
    EXPECT_EQ(page.m_firstColumn, 0);
    EXPECT_EQ(page.m_dayColours[0], k.text);
    EXPECT_EQ(page.m_workingDays[0], 1);
    // Index 6 is Sunday 7 January and index 5 is Saturday 6 January; both keep their weekend
    // colours after the columns move.
    EXPECT_EQ(page.m_dayColours[6], k.sunday);
    EXPECT_EQ(page.m_dayColours[5], k.saturday);
}

TEST(MonthPage, ColourSetByRelativeMonth)
{
    PageFixture f;
    PageSettings s = plainSettings();
    const struct
    {
        int offset;
        int set;
    } cases[] = { { -3, ColourSets::Sengetsu }, { 0, ColourSets::Kongetsu }, { 1, ColourSets::Raigetsu },
        { 7, ColourSets::Saraigetsu } };
    for (const auto &c : cases) {
        MonthPage page = mainPage(f, s, { 2024, 4, 10 }, c.offset);
        EXPECT_EQ(page.m_currentColours, s.m_colourSets[c.set]) << c.offset;
    }
    // With m_RichMode set, the article colour stays Kongetsu's even on a Saraigetsu page, while
    // the background follows the offset.
    s.m_RichMode = 1;
    MonthPage page = mainPage(f, s, { 2024, 4, 10 }, 7);
    EXPECT_EQ(page.m_currentColours.background, s.m_colourSets[ColourSets::Saraigetsu].background);
    EXPECT_EQ(page.m_currentColours.article, s.m_colourSets[ColourSets::Kongetsu].article);
}

TEST(MonthPage, TodayFrameAndRaisedColours)
{
    PageFixture f;
    PageSettings s = plainSettings();
    s.m_colourSets[ColourSets::Kongetsu].background = rgbColor(30, 60, 90);
    const PageLayout layout = testLayout(600, 700);
    // 5 May 2024 is a Sunday: column 0, row 1.
    MonthPage page = mainPage(f, s, { 2024, 4, 5 }, 0, layout);
    // For background (30, 60, 90), the expected values equal 60% of each channel for the dark
    // colour (30 becomes 18) and two thirds of the way to 255 for the light one ((30 + 2·255) / 3
    // = 180).
    EXPECT_EQ(page.m_raisedLight, rgbColor(180, 190, 200));
    EXPECT_EQ(page.m_raisedDark, rgbColor(18, 36, 54));
    EXPECT_EQ(page.m_todayMargin, (std::array<int, 2> { 5, 5 }));
    EXPECT_EQ(page.m_todayFrame.left(), 1);
    // Sunday 5 May sits in column 0 of row 1, because row 0 runs from Wednesday 1 May to Saturday
    // 4 May. Its frame starts at x = 1 and ends at the first column's pitch.
    EXPECT_EQ(page.m_todayFrame.x() + page.m_todayFrame.width(), layout.columnPitch);
    EXPECT_EQ(page.m_todayFrame.y(), layout.gridTop + layout.rowPitch);
    EXPECT_EQ(page.m_todayFrame.y() + page.m_todayFrame.height(), layout.gridTop + 2 * layout.rowPitch);
    // 4 May 2024 is a Saturday: the frame ends two pixels inside the client area.
    page = mainPage(f, s, { 2024, 4, 4 }, 0, layout);
    EXPECT_EQ(page.m_todayFrame.x(), 6 * layout.columnPitch);
    // The right edge is 598, two pixels short of the 600 wide client, not 7 × columnPitch.
    EXPECT_EQ(page.m_todayFrame.x() + page.m_todayFrame.width(), 600 - 2);
    // Another month keeps what the last fill of today's month left.
    const QRect frame = page.m_todayFrame;
    // Offset 1 shows June, which does not contain today, so m_showsToday is false and m_todayFrame
    // is left as it was.
    fillMainPage(page, f.tables(), s, { 2024, 4, 4 }, 1, layout);
    EXPECT_EQ(page.m_todayFrame, frame);
    EXPECT_FALSE(page.m_showsToday);
}

TEST(MonthPage, PlainCellsHoldProtectedLinesThenTheArticle)
{
    PageFixture f;
    // Weekday 3 is Wednesday, so the weekly line falls on Wednesday 15 May. The stored ":::"
    // becomes "\r\n" in the cell.
    f.weekly(3, "abc");
    f.article(2024, 5, 15, "x:::y");
    f.article(2024, 5, 16, "first");
    // A one-off record's text comes before the article in the same cell, as c16 shows.
    f.article(2024, 5, 16, "second"); // the last of two ordinary records counts
    f.oneOff(2024, 5, 16, "one-off");
    f.memo(2024, 5, "a:::b");
    f.article(2024, 5, 20, "pictured", "/p/a.jpg;/p/b.jpg");
    f.oneOff(2024, 5, 21, "not pictured");
    MonthPage page = mainPage(f, plainSettings(), { 2024, 4, 10 }, 0);

    const PageCell &c15 = cellOfDay(page, 15);
    EXPECT_EQ(c15.m_savedPlain, "abc\r\nx\r\ny");
    // The prefix "abc\r\n" counts as 4: three characters plus one for the line break.
    EXPECT_EQ(c15.m_plainPrefixLen, 4);
    EXPECT_EQ(c15.m_specificLines, 1);
    const PageCell &c16 = cellOfDay(page, 16);
    EXPECT_EQ(c16.m_savedPlain, "one-off\r\nsecond");
    EXPECT_EQ(cellOfDay(page, 17).m_savedPlain, "");
    EXPECT_EQ(cellOfDay(page, 17).m_specificLines, 0);
    EXPECT_EQ(page.m_cells[MonthPage::kMemoSlot].m_savedPlain, "a\r\nb");
    EXPECT_EQ(page.m_cells[MonthPage::kMemoSlot].m_specificLines, 0);
    // Slots outside the month stay empty.
    EXPECT_EQ(page.m_cells[0].m_savedPlain, "");
    EXPECT_EQ(page.m_cells[36].m_savedPlain, "");

    // m_imageMarks and m_imageLists are indexed by day minus one: index 19 is 20 May, and index 20
    // is 21 May, whose one-off has no images.
    EXPECT_EQ(page.m_imageMarks[19], 1);
    EXPECT_EQ(page.m_imageLists[19], "/p/a.jpg;/p/b.jpg");
    EXPECT_EQ(page.m_imageMarks[20], 0);
    EXPECT_EQ(page.m_imageLists[20], "");
}

TEST(MonthPage, PlainPrefixCountsEachLineBreakOnce)
{
    PageFixture f;
    f.weekly(3, "two:::lines");
    // 15 May 2024 is a Wednesday, so the weekly and monthly lines stack into three specific lines,
    // each ending in a line break.
    f.monthly(15, "\x82\xA0"); // one double-byte character
    MonthPage page = mainPage(f, plainSettings(), { 2024, 4, 10 }, 0);
    const PageCell &c = cellOfDay(page, 15);
    EXPECT_EQ(c.m_savedPlain, "two\r\nlines\r\n\x82\xA0\r\n");
    // The count is in characters: each "\r\n" counts as 1, and the two-byte character counts as 1,
    // giving 3 + 1 + 5 + 1 + 1 + 1 = 12.
    EXPECT_EQ(c.m_plainPrefixLen, 3 + 1 + 5 + 1 + 1 + 1);
    EXPECT_EQ(c.m_specificLines, 3);
}

TEST(MonthPage, NextMonthPageFollowsTheMainPage)
{
    PageFixture f;
    f.monthly(1, "m1", "d");
    f.article(2025, 1, 6, "note");
    f.memo(2025, 1, "memo", "{\\rtf1 memo}");
    PageSettings s = plainSettings();
    MonthPage next;
    // The frame is set beforehand to show that fillNextMonthPage leaves m_todayFrame untouched.
    next.m_todayFrame = QRect(1, 2, 3, 4);
    // The main window shows December 2024 (today's month): the next page is January 2025.
    fillNextMonthPage(next, f.tables(), s, { 2024, 11, 31 }, 0, testLayout());
    EXPECT_EQ(next.m_shownYear, 2025);
    EXPECT_EQ(next.m_shownMonth, 0);
    EXPECT_EQ(next.m_currentColours, s.m_colourSets[ColourSets::Raigetsu]);
    EXPECT_FALSE(next.m_showsToday);
    EXPECT_EQ(next.m_todayFrame, QRect(1, 2, 3, 4));
    const ColourSet &r = s.m_colourSets[ColourSets::Raigetsu];
    EXPECT_EQ(next.m_dayColours[0], r.sunday); // 1 January, a holiday: the monthly day moves down
    EXPECT_EQ(next.m_dayColours[1], r.specificDay);
    EXPECT_EQ(next.m_dayColours[12], r.sunday); // 13 January 2025, the second Monday
    EXPECT_EQ(next.m_cells[MonthPage::kMemoSlot].m_savedRich, "{\\rtf1 memo}");

    // Three months back: Sengetsu colours.
    fillNextMonthPage(next, f.tables(), s, { 2024, 11, 31 }, -3, testLayout());
    EXPECT_EQ(next.m_currentColours, s.m_colourSets[ColourSets::Sengetsu]);

    // The same tables give the same page in either window.
    MonthPage viaNext;
    fillNextMonthPage(viaNext, f.tables(), s, { 2024, 11, 31 }, 0, testLayout());
    // The main page at offset 1 shows the same month as the next page at offset 0, so titles,
    // colours, moved-in days and cell texts must agree slot by slot.
    MonthPage viaMain = mainPage(f, s, { 2024, 11, 31 }, 1);
    EXPECT_EQ(viaNext.m_pageTitle, viaMain.m_pageTitle);
    EXPECT_EQ(viaNext.m_dayColours, viaMain.m_dayColours);
    EXPECT_EQ(viaNext.m_movedIn, viaMain.m_movedIn);
    for (int i = 0; i < MonthPage::kDaySlots; ++i) {
        EXPECT_EQ(viaNext.m_cells[i].m_savedPlain, viaMain.m_cells[i].m_savedPlain) << i;
        EXPECT_EQ(viaNext.m_cells[i].m_plainPrefixLen, viaMain.m_cells[i].m_plainPrefixLen) << i;
    }
    const PendingTexts pending = pendingTextsOf(viaNext);
    // pendingTextsOf gives the next page's texts per slot, plain and rich, in the same slot order
    // as m_cells.
    EXPECT_EQ(pending.plain[static_cast<std::size_t>(viaNext.slotOfDay(6))], "note");
    EXPECT_EQ(pending.rich[MonthPage::kMemoSlot], "{\\rtf1 memo}");
}

TEST(MonthPage, TitleOutOfRangeKeepsThePreviousOne)
{
    PageFixture f;
    PageSettings s = plainSettings();
    s.m_Nengetsu = 1;
    MonthPage page = mainPage(f, s, { 2019, 4, 1 }, 0);
    // The expected title is the one for setting 1 applied to May 2019.
    EXPECT_EQ(page.m_pageTitle, QStringLiteral(u"令和 元 年  5 月"));
    s.m_Nengetsu = 9;
    // With m_Nengetsu at 9, the title stays as it was even though m_shownMonth moves on to June
    // (5).
    fillMainPage(page, f.tables(), s, { 2019, 4, 1 }, 1, testLayout());
    EXPECT_EQ(page.m_pageTitle, QStringLiteral(u"令和 元 年  5 月"));
    EXPECT_EQ(page.m_shownMonth, 5);
}
