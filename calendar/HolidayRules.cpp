/*
 * Answers leap years, month lengths, weekdays and equinox days, and builds each month's national
 * holidays as a 32-bit mask. monthHolidays walks the rules of the asked month, each guarded by the
 * years it held, and records days in a MonthSet, which also adds the next day when a holiday under
 * the substitute rule falls on a Sunday. isHoliday reads one bit of that mask, so each query
 * rebuilds the whole month. EquinoxDay uses the first year band that contains the year.
 */
#include "calendar/HolidayRules.h"

namespace {

struct EquinoxBand
{
    int from;
    int to;
    int base; // the year the quotient counts from
    double spring;
    double autumn;
};

constexpr EquinoxBand kBands[] = {
    { 1851, 1899, 1983, 19.8277, 22.2588 },
    { 1900, 1979, 1983, 20.8357, 23.2588 },
    { 1980, 2099, 1980, 20.8431, 23.2488 },
    { 2100, 2150, 1980, 21.851, 24.2488 },
};

class MonthSet
{
public:
    MonthSet(int year, int month)
        : m_year(year)
        , m_month(month)
    { }

    // Day d sets bit d - 1, so day 1 is bit 0 and day 31 is bit 31.
    void add(int day) { m_mask |= std::uint32_t(1) << (day - 1); }
    // A holiday that falls on a Sunday makes the next day a holiday in the years the substitute rule held.
    void add(int day, bool substitute)
    {
        add(day);
        if (substitute && HolidayRules::weekday(m_year, m_month, day) == 0)
            add(day + 1);
    }
    std::uint32_t mask() const { return m_mask; }

private:
    int m_year;
    int m_month;
    std::uint32_t m_mask = 0;
};

bool within(int y, int from, int to)
{
    return y >= from && y <= to;
}

} // namespace

int EquinoxDay(int year, int month)
{
    const bool autumn = month == 9;
    for (const EquinoxBand &b : kBands) {
        if (year < b.from || year > b.to)
            continue;
        // Product, then the constant, then the truncated quotient: the order matters in the last bit.
        const double u = (year - 1980) * 0.242194;
        const int q = (year - b.base) / 4; // C++ division truncates toward zero, as the formula wants
        // For the spring of 2026: u = 46 * 0.242194 = 11.140924, plus 20.8431 gives 31.984024, q =
        // 46 / 4 = 11, and the truncated 20.98 gives 20 March.
        return static_cast<int>((u + (autumn ? b.autumn : b.spring)) - static_cast<double>(q));
    }
    return autumn ? 23 : 21;
}

bool HolidayRules::isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int HolidayRules::daysInMonth(int year, int month)
{
    static constexpr int kLengths[12] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && isLeapYear(year) ? 29 : kLengths[month - 1];
}

int HolidayRules::weekday(int year, int month, int day)
{
    const int y = year - 1;
    // One day per year plus one per leap year gives the weekday of 1 January: for 2026 that is
    // 2026 + 506 - 20 + 5 = 2517, and 2517 % 7 = 4, a Thursday.
    int days = year + y / 4 - y / 100 + y / 400; // weekday of 1 January, unreduced
    for (int m = 1; m < month; ++m)
        days += daysInMonth(year, m);
    return (days + day - 1) % 7;
}

std::uint32_t HolidayRules::monthHolidays(int y, int month)
{
    if (y < 1948 || month < 1 || month > 12)
        return 0;
    MonthSet s(y, month);
    const int w6 = weekday(y, month, 6);
    // Day 6 lies in the first week, so 14 minus its weekday lands on the Monday within days 8-14
    // and 21 minus it within days 15-21; 6 September 2026 is a Sunday, so that month's third
    // Monday is 21.
    const int secondMonday = 14 - w6;
    const int thirdMonday = 21 - w6;
    const bool olympics = y == 2020 || y == 2021; // the summer holidays were moved in those two years

    switch (month) {
    case 1:
        if (y >= 1949)
            s.add(1, y >= 1974);
        if (within(y, 1949, 1999))
            s.add(15, within(y, 1974, 1999));
        if (y >= 2000)
            s.add(secondMonday);
        break;
    case 2:
        if (y >= 1967)
            s.add(11, y >= 1974);
        if (y >= 2020)
            s.add(23, true);
        break;
    case 3:
        if (y >= 1949)
            s.add(EquinoxDay(y, 3), y >= 1974);
        break;
    case 4:
        if (y >= 1949)
            s.add(29, y >= 1973);
        if (y == 2019)
            s.add(30);
        break;
    case 5: {
        if (y < 1949)
            break;
        // 3 and 5 May get their substitutes through the 4 May and 6 May rules below.
        s.add(3);
        s.add(5);
        // In 2026, 3 May is a Sunday, so sunday3 makes 6 May its substitute holiday.
        const bool sunday3 = weekday(y, 5, 3) == 0;
        const bool sunday4 = weekday(y, 5, 4) == 0;
        const bool sunday5 = weekday(y, 5, 5) == 0;
        if (y >= 1988 || (within(y, 1973, 1987) && sunday3))
            s.add(4);
        if ((within(y, 1973, 2006) && sunday5) || (y >= 2007 && (sunday3 || sunday4 || sunday5)))
            s.add(6);
        if (y == 2019) {
            s.add(1);
            s.add(2);
        }
        break;
    }
    case 7:
        if (within(y, 1996, 2002))
            s.add(20, true);
        if (y >= 2003 && !olympics)
            s.add(thirdMonday);
        if (y == 2020) {
            s.add(23);
            s.add(24);
        } else if (y == 2021) {
            s.add(22);
            s.add(23);
        }
        break;
    case 8:
        if (y >= 2016 && !olympics)
            s.add(11, true);
        if (y == 2020)
            s.add(10);
        else if (y == 2021) {
            s.add(8);
            s.add(9);
        }
        break;
    case 9: {
        if (within(y, 1966, 2002))
            s.add(15, within(y, 1973, 2002));
        if (y >= 2003)
            s.add(thirdMonday);
        const int equinox = EquinoxDay(y, 9);
        s.add(equinox, y >= 1973);
        // A day squeezed between the third Monday and the equinox is a holiday too.
        if (y >= 2003 && equinox == thirdMonday + 2)
            s.add(thirdMonday + 1);
        break;
    }
    case 10:
        if (within(y, 1966, 1999))
            s.add(10, within(y, 1973, 1999));
        if (y >= 2000 && !olympics)
            s.add(secondMonday);
        if (y == 2019)
            s.add(22);
        break;
    case 11:
        s.add(3, y >= 1973);
        s.add(23, y >= 1973);
        break;
    case 12:
        if (within(y, 1989, 2018))
            s.add(23, true);
        break;
    default:
        break;
    }
    return s.mask();
}

bool HolidayRules::isHoliday(int year, int month, int day)
{
    // Days outside 1-31 are refused before the shift, which would otherwise take a negative or too
    // wide shift count.
    if (day < 1 || day > 31)
        return false;
    return (monthHolidays(year, month) >> (day - 1)) & 1;
}
