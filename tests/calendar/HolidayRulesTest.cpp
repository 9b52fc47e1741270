#include "calendar/HolidayRules.h"

#include <gtest/gtest.h>
#include <set>
#include <utility>
#include <vector>

namespace {

using MonthDay = std::pair<int, int>;

std::set<MonthDay> holidaysOf(int year)
{
    std::set<MonthDay> out;
    for (int m = 1; m <= 12; ++m)
        for (int d = 1; d <= 31; ++d)
            if (HolidayRules::isHoliday(year, m, d))
                out.insert({ m, d });
    return out;
}

struct YearCase
{
    int year;
    std::set<MonthDay> holidays;
};

TEST(HolidayRules, WholeYears)
{
    const std::vector<YearCase> cases = {
        { 2024,
            { { 1, 1 }, { 1, 8 }, { 2, 11 }, { 2, 12 }, { 2, 23 }, { 3, 20 }, { 4, 29 }, { 5, 3 }, { 5, 4 },
                { 5, 5 }, { 5, 6 }, { 7, 15 }, { 8, 11 }, { 8, 12 }, { 9, 16 }, { 9, 22 }, { 9, 23 },
                { 10, 14 }, { 11, 3 }, { 11, 4 }, { 11, 23 } } },
        { 2019,
            { { 1, 1 }, { 1, 14 }, { 2, 11 }, { 3, 21 }, { 4, 29 }, { 4, 30 }, { 5, 1 }, { 5, 2 }, { 5, 3 },
                { 5, 4 }, { 5, 5 }, { 5, 6 }, { 7, 15 }, { 8, 11 }, { 8, 12 }, { 9, 16 }, { 9, 23 },
                { 10, 14 }, { 10, 22 }, { 11, 3 }, { 11, 4 }, { 11, 23 } } },
        { 2020,
            { { 1, 1 }, { 1, 13 }, { 2, 11 }, { 2, 23 }, { 2, 24 }, { 3, 20 }, { 4, 29 }, { 5, 3 }, { 5, 4 },
                { 5, 5 }, { 5, 6 }, { 7, 23 }, { 7, 24 }, { 8, 10 }, { 9, 21 }, { 9, 22 }, { 11, 3 },
                { 11, 23 } } },
        { 2021,
            { { 1, 1 }, { 1, 11 }, { 2, 11 }, { 2, 23 }, { 3, 20 }, { 4, 29 }, { 5, 3 }, { 5, 4 }, { 5, 5 },
                { 7, 22 }, { 7, 23 }, { 8, 8 }, { 8, 9 }, { 9, 20 }, { 9, 23 }, { 11, 3 }, { 11, 23 } } },
        // The first year of the law: only the autumn days.
        { 1948, { { 9, 23 }, { 11, 3 }, { 11, 23 } } },
        { 1947, {} },
        { 1873, {} },
        // A year typed into the preview far past the last month page: the same rules, unchanged.
        { 2150,
            { { 1, 1 }, { 1, 12 }, { 2, 11 }, { 2, 23 }, { 3, 21 }, { 4, 29 }, { 5, 3 }, { 5, 4 }, { 5, 5 },
                { 5, 6 }, { 7, 20 }, { 8, 11 }, { 9, 21 }, { 9, 22 }, { 9, 23 }, { 10, 12 }, { 11, 3 },
                { 11, 23 } } },
    };
    for (const YearCase &c : cases)
        EXPECT_EQ(holidaysOf(c.year), c.holidays) << c.year;
}

TEST(HolidayRules, SixthOfMay)
{
    // 1997: 4 May is a Sunday, 5 May a Monday: the old rule gives no 6 May.
    EXPECT_FALSE(HolidayRules::isHoliday(1997, 5, 6));
    EXPECT_TRUE(HolidayRules::isHoliday(1997, 5, 4));
    // 2008: 4 May is a Sunday and the new rule carries it to 6 May.
    EXPECT_TRUE(HolidayRules::isHoliday(2008, 5, 6));
    // 1981: 3 May a Sunday, so 4 May is its substitute; 1982 (3 May a Monday) has no 4 May.
    EXPECT_TRUE(HolidayRules::isHoliday(1981, 5, 4));
    EXPECT_FALSE(HolidayRules::isHoliday(1982, 5, 4));
}

TEST(HolidayRules, SeptemberDayBetweenHolidays)
{
    const struct
    {
        int year;
        int day;
        bool holiday;
    } cases[] = {
        { 2009, 22, true },
        { 2015, 22, true },
        { 2026, 22, true },
        { 2032, 21, true },
        { 1987, 22, false },
        { 1992, 22, false },
        { 1998, 22, false },
        { 2024, 17, false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(HolidayRules::isHoliday(c.year, 9, c.day), c.holiday) << c.year << "/9/" << c.day;
}

TEST(HolidayRules, SubstituteYearBounds)
{
    // 15 September 1968 and 10 October 1971 were Sundays before substitutes existed.
    EXPECT_FALSE(HolidayRules::isHoliday(1968, 9, 16));
    EXPECT_FALSE(HolidayRules::isHoliday(1971, 10, 11));
    // 10 October 1976 was a Sunday with the substitute in force.
    EXPECT_TRUE(HolidayRules::isHoliday(1976, 10, 11));
    // 23 December 2018 a Sunday: still a holiday with its substitute; gone in 2019.
    EXPECT_TRUE(HolidayRules::isHoliday(2018, 12, 24));
    EXPECT_FALSE(HolidayRules::isHoliday(2019, 12, 23));
    // Past the last month page the rules still answer.
    EXPECT_TRUE(HolidayRules::isHoliday(2118, 1, 1));
    EXPECT_TRUE(HolidayRules::isHoliday(2119, 1, 1));
}

TEST(HolidayRules, EquinoxDays)
{
    const struct
    {
        int year;
        int spring;
        int autumn;
    } cases[] = {
        { 2024, 20, 22 },
        { 2025, 20, 23 },
        { 2117, 21, 23 },
        { 1873, 20, 23 },
        { 1900, 21, 23 },
        { 1979, 21, 24 },
        { 1980, 20, 23 },
        { 2099, 20, 23 },
        { 2100, 20, 23 },
        { 1700, 21, 23 },
        { 2150, 21, 23 },
        { 2151, 21, 23 },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(EquinoxDay(c.year, 3), c.spring) << c.year;
        EXPECT_EQ(EquinoxDay(c.year, 9), c.autumn) << c.year;
    }
}

TEST(HolidayRules, CalendarArithmetic)
{
    EXPECT_EQ(HolidayRules::daysInMonth(2000, 2), 29);
    EXPECT_EQ(HolidayRules::daysInMonth(2024, 2), 29);
    EXPECT_EQ(HolidayRules::daysInMonth(2100, 2), 28);
    EXPECT_EQ(HolidayRules::daysInMonth(2023, 4), 30);
    // 2024 starts on a Monday; 1 September 2024 was a Sunday; 1 January 1873 a Wednesday.
    EXPECT_EQ(HolidayRules::weekday(2024, 1, 1), 1);
    EXPECT_EQ(HolidayRules::weekday(2024, 9, 1), 0);
    EXPECT_EQ(HolidayRules::weekday(1873, 1, 1), 3);
    EXPECT_EQ(HolidayRules::monthHolidays(2024, 5), 0b111100u);
}

} // namespace
