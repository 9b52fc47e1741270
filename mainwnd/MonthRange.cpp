/*
 * Converts between shown months and signed offsets from today's month through one month index,
 * year*12 + month, clamped to the 1989..2117 span, and maps era years to western ones for the
 * month jump.
 */
#include "mainwnd/MonthRange.h"

#include <algorithm>

namespace monthrange {

int minOffset(int todayYear, int todayMonth)
{
    // Example: today April 2024 (2024, 3) gives (1989-2024)*12 - 3 = -423, which monthAt turns
    // back into January 1989.
    return (kFirstYear - todayYear) * 12 - todayMonth;
}

int maxOffset(int todayYear, int todayMonth)
{
    return (kLastYear * 12 + 11) - 12 * todayYear - todayMonth;
}

int clampOffset(int offset, int todayYear, int todayMonth)
{
    return std::clamp(offset, minOffset(todayYear, todayMonth), maxOffset(todayYear, todayMonth));
}

int offsetFor(int year, int month, int todayYear, int todayMonth)
{
    return (year - todayYear) * 12 + month - todayMonth;
}

void monthAt(int offset, int todayYear, int todayMonth, int *year, int *month)
{
    // The offset is added before dividing, so months roll over into years: offset 9 from (2024, 3)
    // gives index 24300, year 2025, month 0.
    const int index = todayYear * 12 + todayMonth + offset;
    *year = index / 12;
    *month = index % 12;
}

int eraMin(int era)
{
    return era == Western ? kFirstYear : 1;
}

int eraMax(int era)
{
    switch (era) {
    case Reiwa:
        return 99;
    case Heisei:
        return 31;
    default:
        return kLastYear;
    }
}

bool inEraRange(int era, int year)
{
    return year >= eraMin(era) && year <= eraMax(era);
}

EraYear primeFor(int nengetsu, int shownYear, int shownMonth)
{
    if (nengetsu == 1 || nengetsu == 3) {
        // With 0-based months, 2019*12 + 4 is May 2019, Reiwa 1; earlier months fall in Heisei.
        if (shownYear * 12 + shownMonth >= 2019 * 12 + 4)
            return { Reiwa, shownYear - 2018 };
        return { Heisei, shownYear - 1988 };
    }
    return { Western, shownYear };
}

int westernYear(int era, int year)
{
    switch (era) {
    case Reiwa:
        return year + 2018;
    case Heisei:
        return year + 1988;
    default:
        return year;
    }
}

int switchEra(int fromEra, int toEra, int year)
{
    if (fromEra == toEra)
        return year;
    int y = year;
    switch (toEra) {
    case Western:
        y = westernYear(fromEra, year);
        break;
    case Reiwa:
        // Moving between the two Japanese eras always lands on year 1.
        y = fromEra == Western ? (year < 2019 ? 1 : year - 2018) : 1;
        break;
    case Heisei:
        y = fromEra == Western ? (year < 1989 ? 1 : year - 1988) : 1;
        break;
    }
    // Example: western 2025 to Heisei gives 37, clamped to 31.
    return std::clamp(y, eraMin(toEra), eraMax(toEra));
}

} // namespace monthrange
