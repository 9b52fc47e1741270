#pragma once

#include <cstdint>

// The spring (month 3) or autumnal (month 9) equinox day of a year, by the astronomical approximation the
// calendar has always used. Years outside 1851-2150 get the usual days 21 and 23.
int EquinoxDay(int year, int month);

// The national holidays of Japan, with the years each rule held, the equinox days, the substitute days and
// the one-off changes of 2019 to 2021. Both programs ask this one engine: the month page for January 1989
// onwards, the annual calendar for every year it shows. The rules hold unchanged for any later year, as the
// print preview shows years typed past the last month page (the equinox beyond 2150 on its usual days);
// before 1948 there were none of these.
class HolidayRules
{
public:
    static bool isLeapYear(int year);
    // month 1..12
    static int daysInMonth(int year, int month);
    // Weekday of a date in the Gregorian calendar, 0 = Sunday .. 6 = Saturday (year >= 1).
    static int weekday(int year, int month, int day);

    // The holidays of one month (1..12): bit d - 1 is set when day d is a national holiday.
    static std::uint32_t monthHolidays(int year, int month);
    static bool isHoliday(int year, int month, int day);
};
