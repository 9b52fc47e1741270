#pragma once

// The months the page can show (January 1989 to December 2117) as offsets from today's month, and the
// eras the month jump speaks in. Months are 0-based here (0 = January).
namespace monthrange {

constexpr int kFirstYear = 1989;
constexpr int kLastYear = 2117;

int minOffset(int todayYear, int todayMonth);
int maxOffset(int todayYear, int todayMonth);
int clampOffset(int offset, int todayYear, int todayMonth);

// The offset that shows year/month.
int offsetFor(int year, int month, int todayYear, int todayMonth);
// The year and month an offset shows.
void monthAt(int offset, int todayYear, int todayMonth, int *year, int *month);

// The month jump's eras, numbered as its radio buttons are.
enum Era { Western = 0, Reiwa = 1, Heisei = 2 };

struct EraYear
{
    int era = Western;
    int year = 0;
    bool operator==(const EraYear &) const = default;
};

// The year range each era can show: 1989..2117, Reiwa 1..99, Heisei 1..31.
int eraMin(int era);
int eraMax(int era);
bool inEraRange(int era, int year);

// How the jump opens for a shown month: in the era when the title leads with it (Nengetsu 1 or 3),
// otherwise in western years.
EraYear primeFor(int nengetsu, int shownYear, int shownMonth);

// The western year of an era year.
int westernYear(int era, int year);

// The year shown after switching the era radio from one era to another; the result is held inside the new
// era's range as the up-down control holds it.
int switchEra(int fromEra, int toEra, int year);

} // namespace monthrange
