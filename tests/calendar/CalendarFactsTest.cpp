/*
 * Checks the calendar arithmetic and labels the month page uses: month offsets with 0-based
 * months, stepping one day on 1-based dates, walking to a working day, the first grid column for
 * weeks starting on Sunday or Monday, and the month titles, weekday labels and memo labels for
 * each format number. Table cases are looped, with the inputs streamed into each failure message.
 * The label functions return false for an unknown format and must then leave their output as it
 * was.
 */
#include "calendar/CalendarFacts.h"

#include <gtest/gtest.h>

using namespace calendar;

TEST(CalendarFacts, PageMonthFromOffset)
{
    struct Case
    {
        int year, month, offset;
        YearMonth expected;
    };
    // The offset may cross any number of years either way: 1989/0 plus 1547 months is 128 years
    // and 11 months, giving 2117/11, and 2024/0 minus 13 gives 2022/11.
    const Case cases[] = {
        { 2024, 0, -1, { 2023, 11 } },
        { 2024, 11, 12, { 2025, 11 } },
        { 2024, 0, -13, { 2022, 11 } },
        { 2024, 0, -12, { 2023, 0 } },
        { 2024, 5, 0, { 2024, 5 } },
        { 1989, 0, 1547, { 2117, 11 } },
        { 2024, 11, 1, { 2025, 0 } },
    };
    for (const Case &c : cases)
        EXPECT_EQ(addMonths(c.year, c.month, c.offset), c.expected)
            << c.year << "/" << c.month << " " << c.offset;
}

TEST(CalendarFacts, DaySteppingAcrossMonthAndYearEnds)
{
    struct Case
    {
        Date day, next;
    };
    // Each pair is checked both ways, so nextDay and previousDay must undo each other; 2100 is no
    // leap year, so its 28 February steps straight to 1 March.
    const Case cases[] = {
        { { 2024, 2, 28 }, { 2024, 2, 29 } },
        { { 2024, 2, 29 }, { 2024, 3, 1 } },
        { { 2023, 2, 28 }, { 2023, 3, 1 } },
        { { 2100, 2, 28 }, { 2100, 3, 1 } },
        { { 2024, 4, 30 }, { 2024, 5, 1 } },
        { { 2024, 12, 31 }, { 2025, 1, 1 } },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(nextDay(c.day), c.next) << c.day.y << "/" << c.day.m << "/" << c.day.d;
        EXPECT_EQ(previousDay(c.next), c.day) << c.next.y << "/" << c.next.m << "/" << c.next.d;
    }
}

TEST(CalendarFacts, WalkToAWorkingDayStopsAtTheFirstOneOrAtItsLimit)
{
    // The 30th, 31st and 1st count as non-working. The given day is tested first and true walks
    // backwards: from 31 March, 31 and 30 fail and 29 is taken; false walks forwards across the
    // year end, from 30 December to 2 January.
    const auto weekday = [](const Date &t) { return t.d != 30 && t.d != 31 && t.d != 1; };
    EXPECT_EQ(towardsWorkingDay({ 2024, 3, 15 }, true, 31, weekday), (Date { 2024, 3, 15 }));
    EXPECT_EQ(towardsWorkingDay({ 2024, 3, 31 }, true, 31, weekday), (Date { 2024, 3, 29 }));
    EXPECT_EQ(towardsWorkingDay({ 2024, 12, 30 }, false, 31, weekday), (Date { 2025, 1, 2 }));
    // A predicate that never says yes ends the walk after the limit.
    EXPECT_EQ(towardsWorkingDay({ 2024, 1, 3 }, true, 5, [](const Date &) { return false; }),
        (Date { 2023, 12, 29 }));
}

TEST(CalendarFacts, FirstColumnForBothWeekStarts)
{
    // The column of day 1 in a row starting on Sunday (0) or Monday (1): 1 January 2024 is a
    // Monday, so 1 or 0; 1 September 2024 is a Sunday, so 0 or 6.
    EXPECT_EQ(firstColumn(2024, 0, 0), 1);
    EXPECT_EQ(firstColumn(2024, 0, 1), 0);
    EXPECT_EQ(firstColumn(2024, 8, 0), 0);
    EXPECT_EQ(firstColumn(2024, 8, 1), 6);
    EXPECT_EQ(firstColumn(2117, 11, 0), 3); // 1 December 2117 is a Wednesday
}

TEST(CalendarFacts, TitlesAtTheEraBoundaries)
{
    struct Case
    {
        int format, year, month;
        const char16_t *title;
    };
    // Format 1 changes era on 1 May 2019 (month index 4) and writes an era's first year as 元;
    // format 4 spells May and June in full and shortens other months with a dot; 5 and 7 are
    // upper-case forms of 4 and 6.
    const Case cases[] = {
        { 0, 2024, 4, u"2024 年  5 月" },
        { 1, 2024, 4, u"令和 6 年  5 月" },
        { 1, 2019, 4, u"令和 元 年  5 月" },
        { 1, 2019, 3, u"平成 31 年  4 月" },
        { 1, 2019, 0, u"平成 31 年  1 月" },
        { 1, 2018, 11, u"平成 30 年  12 月" },
        { 1, 1989, 0, u"平成 元 年  1 月" },
        { 1, 1989, 11, u"平成 元 年  12 月" },
        { 1, 1990, 0, u"平成 2 年  1 月" },
        { 1, 2020, 0, u"令和 2 年  1 月" },
        { 1, 2117, 11, u"令和 99 年  12 月" },
        { 2, 2024, 4, u"2024 年（令和 6 年） 5 月" },
        { 2, 2019, 11, u"2019 年（令和 元 年） 12 月" },
        { 3, 2019, 3, u"平成 31 年（2019 年） 4 月" },
        { 3, 1989, 5, u"平成 元 年（1989 年） 6 月" },
        { 4, 2024, 4, u"May 2024" },
        { 4, 2024, 5, u"June 2024" },
        { 4, 2024, 6, u"Jul. 2024" },
        { 4, 2024, 8, u"Sep. 2024" },
        { 5, 2024, 4, u"MAY 2024" },
        { 5, 2024, 5, u"JUNE 2024" },
        { 5, 2024, 0, u"JAN. 2024" },
        { 6, 2024, 8, u"September 2024" },
        { 7, 2117, 11, u"DECEMBER 2117" },
    };
    for (const Case &c : cases) {
        QString title;
        EXPECT_TRUE(monthTitle(c.format, c.year, c.month, title));
        EXPECT_EQ(title, QString::fromUtf16(c.title)) << c.format << " " << c.year << "/" << c.month + 1;
    }
    // Formats 9 and -1 are refused, and a refused call must not touch the string it was given.
    QString kept = QStringLiteral("previous");
    EXPECT_FALSE(monthTitle(9, 2024, 4, kept));
    EXPECT_FALSE(monthTitle(-1, 2024, 4, kept));
    EXPECT_EQ(kept, QStringLiteral("previous"));
}

TEST(CalendarFacts, WeekdayAndMemoLabels)
{
    std::array<QString, 7> labels;
    ASSERT_TRUE(weekdayLabels(0, labels));
    EXPECT_EQ(labels[0], QStringLiteral(u"日"));
    EXPECT_EQ(labels[6], QStringLiteral(u"土"));
    ASSERT_TRUE(weekdayLabels(1, labels));
    EXPECT_EQ(labels[1], QStringLiteral("Mon"));
    ASSERT_TRUE(weekdayLabels(2, labels));
    EXPECT_EQ(labels[3], QStringLiteral("WED"));
    // Format 3 is refused, and labels[3] must still hold the WED that format 2 wrote.
    EXPECT_FALSE(weekdayLabels(3, labels));
    EXPECT_EQ(labels[3], QStringLiteral("WED"));

    struct Case
    {
        int nengetsu, youbi;
        const char16_t *label;
    };
    // The first number is the title format, the second the weekday format: with title format 4 or
    // 7, weekday format 0 keeps the Japanese label and 1 or 2 give the English ones; title formats
    // 0, 2 and 3 give the Japanese label even with weekday format 1, 2 or 7.
    const Case cases[] = {
        { 4, 0, u"メ　モ：" },
        { 4, 1, u"memo:" },
        { 7, 2, u"MEMO:" },
        { 2, 2, u"メ　モ：" },
        { 3, 1, u"メ　モ：" },
        { 0, 7, u"メ　モ：" },
    };
    for (const Case &c : cases) {
        QString label;
        EXPECT_TRUE(memoLabel(c.nengetsu, c.youbi, label));
        EXPECT_EQ(label, QString::fromUtf16(c.label)) << c.nengetsu << " " << c.youbi;
    }
    QString kept = QStringLiteral("x");
    // Title format 5 with weekday format 3 is refused and leaves the string unchanged.
    EXPECT_FALSE(memoLabel(5, 3, kept));
    EXPECT_EQ(kept, QStringLiteral("x"));
}
