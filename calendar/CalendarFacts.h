#pragma once

#include <QString>
#include <array>

// The calendar facts every month page starts from: which month a page shows, where its first day sits in
// the grid, and the texts of its title and labels.
namespace calendar {

struct YearMonth
{
    int year = 0;
    int month = 0; // 0 = January
    bool operator==(const YearMonth &) const = default;
};

// The month that lies offset months after the given month (0-based months, floored division).
YearMonth addMonths(int year, int month, int offset);

// A day, for walking the calendar day by day (month 1-12, unlike YearMonth).
struct Date
{
    int y = 0;
    int m = 1; // 1..12
    int d = 1;
    bool operator==(const Date &) const = default;
};

// The day after and the day before, across month and year ends.
Date nextDay(Date date);
Date previousDay(Date date);

// Where a day that moves off non-working days lands: date itself when isWorking says so, else the nearest
// working day before it (earlier) or after it. The walk gives up after maxSteps days and stays where it got
// to, so a predicate that never says yes cannot hang the caller.
template <typename IsWorking>
Date towardsWorkingDay(Date date, bool earlier, int maxSteps, IsWorking &&isWorking)
{
    for (int step = 0; step < maxSteps && !isWorking(date); ++step)
        date = earlier ? previousDay(date) : nextDay(date);
    return date;
}

// Grid column 0-6 of day 1: column 0 is Sunday, or Monday when the week starts on Monday.
int firstColumn(int year, int month, int monday);

// Era name and era year text of a month ("平成"/"令和", "元" for the first year).
QString eraName(int year, int month);
QString eraYearText(int year, int month);

// The page title by title format 0-7; false (title untouched) for any other format.
bool monthTitle(int format, int year, int month, QString &title);

// Weekday labels, Sunday first, by style 0-2; false (labels untouched) for any other style.
bool weekdayLabels(int style, std::array<QString, 7> &labels);

// The memo label: Japanese for a Japanese title, else by the weekday style; false when it stays as it was.
bool memoLabel(int titleFormat, int weekdayStyle, QString &label);

} // namespace calendar
