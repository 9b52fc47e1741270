/*
 * Works out the month arithmetic and the texts a month page is built from, taking month lengths
 * and weekdays from HolidayRules. The month-level functions take months 0-11, as YearMonth does,
 * while the day walks take Date with months 1-12. The text functions write their output parameter
 * only when they return true, so a caller keeps its previous text for an unknown format or style.
 */
#include "calendar/CalendarFacts.h"

#include "calendar/HolidayRules.h"

namespace calendar {

YearMonth addMonths(int year, int month, int offset)
{
    // Floored division keeps the month in 0-11 for negative offsets: January (0) with offset -1
    // gives t = -1, q = 0, r = -1, which the adjustment turns into r = 11 and q = -1, December of
    // the year before.
    const int t = month + offset;
    int q = t / 12;
    int r = t % 12;
    if (r < 0) {
        r += 12;
        --q;
    }
    return { year + q, r };
}

Date nextDay(Date date)
{
    // The increment happens inside the test, so a day past the month's length rolls to day 1 of
    // the next month, and December rolls to January of the next year.
    if (++date.d > HolidayRules::daysInMonth(date.y, date.m)) {
        date.d = 1;
        if (++date.m > 12) {
            date.m = 1;
            ++date.y;
        }
    }
    return date;
}

Date previousDay(Date date)
{
    if (--date.d < 1) {
        if (--date.m < 1) {
            date.m = 12;
            --date.y;
        }
        // The length is looked up only after the month and year have stepped back, so 1 March 2024
        // yields 29 February.
        date.d = HolidayRules::daysInMonth(date.y, date.m);
    }
    return date;
}

int firstColumn(int year, int month, int monday)
{
    // month is 0-based here but weekday wants 1-12. With a Monday start every weekday moves one
    // column left, so Sunday (0) goes to column 6 and Wednesday (3), as on 1 April 2026, to column
    // 2.
    const int w = HolidayRules::weekday(year, month + 1, 1);
    return monday == 1 ? (w + 6) % 7 : w;
}

QString eraName(int year, int month)
{
    return (year < 2019 || (year == 2019 && month < 4)) ? QStringLiteral(u"平成") : QStringLiteral(u"令和");
}

QString eraYearText(int year, int month)
{
    const bool heisei = year < 2019 || (year == 2019 && month < 4);
    // The first year of each era shows 元; otherwise the era year counts from 1988 or 2018, so 2026
    // gives 8.
    if (year == 1989 || (year == 2019 && !heisei))
        return QStringLiteral(u"元");
    return QString::number(heisei ? year - 1988 : year - 2018);
}

bool monthTitle(int format, int year, int month, QString &title)
{
    static const char16_t *const kShort[12] = { u"Jan. ", u"Feb. ", u"Mar. ", u"Apr. ", u"May ", u"June ",
        u"Jul. ", u"Aug. ", u"Sep. ", u"Oct. ", u"Nov. ", u"Dec. " };
    static const char16_t *const kLong[12] = { u"January ", u"February ", u"March ", u"April ", u"May ",
        u"June ", u"July ", u"August ", u"September ", u"October ", u"November ", u"December " };
    if (month < 0 || month > 11)
        return false;
    const QString y = QString::number(year);
    const QString m = QString::number(month + 1);
    const QString e = eraName(year, month);
    const QString n = eraYearText(year, month);
    switch (format) {
    case 0:
        title = y + QStringLiteral(u" 年  ") + m + QStringLiteral(u" 月");
        return true;
    case 1:
        title = e + u' ' + n + QStringLiteral(u" 年  ") + m + QStringLiteral(u" 月");
        return true;
    case 2:
        title = y + QStringLiteral(u" 年（") + e + u' ' + n + QStringLiteral(u" 年） ") + m
            + QStringLiteral(u" 月");
        return true;
    case 3:
        title = e + u' ' + n + QStringLiteral(u" 年（") + y + QStringLiteral(u" 年） ") + m
            + QStringLiteral(u" 月");
        return true;
    case 4:
        title = QString::fromUtf16(kShort[month]) + y;
        return true;
    case 5:
        title = QString::fromUtf16(kShort[month]).toUpper() + y;
        return true;
    case 6:
        title = QString::fromUtf16(kLong[month]) + y;
        return true;
    case 7:
        title = QString::fromUtf16(kLong[month]).toUpper() + y;
        return true;
    default:
        return false;
    }
}

bool weekdayLabels(int style, std::array<QString, 7> &labels)
{
    static const char16_t *const kNames[3][7] = {
        { u"日", u"月", u"火", u"水", u"木", u"金", u"土" },
        { u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat" },
        { u"SUN", u"MON", u"TUE", u"WED", u"THU", u"FRI", u"SAT" },
    };
    if (style < 0 || style > 2)
        return false;
    for (int i = 0; i < 7; ++i)
        labels[static_cast<std::size_t>(i)] = QString::fromUtf16(kNames[style][i]);
    return true;
}

bool memoLabel(int titleFormat, int weekdayStyle, QString &label)
{
    if (titleFormat <= 3 || weekdayStyle == 0) {
        label = QStringLiteral(u"メ　モ：");
        return true;
    }
    if (weekdayStyle == 1) {
        label = QStringLiteral(u"memo:");
        return true;
    }
    if (weekdayStyle == 2) {
        label = QStringLiteral(u"MEMO:");
        return true;
    }
    return false;
}

} // namespace calendar
