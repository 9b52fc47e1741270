#pragma once

#include "platform/Colorref.h"

#include <array>

// The six colours a page is drawn in; the main window's colour settings hold four of them.
struct ColourSet
{
    COLORREF background = 0xFFFFFF; // BGC: cell background
    COLORREF text = 0; // MojiC: title, labels, ordinary day numbers
    COLORREF sunday = 0x0000FF; // SundayC: Sundays and holidays
    COLORREF saturday = 0xFF0000; // SaturdayC
    COLORREF specificDay = 0xFF00FF; // TokuteibiC: specific days without a colour of their own
    COLORREF article = 0; // KijiC: article text

    bool operator==(const ColourSet &) const = default;
};

// The four sets a page chooses from by its distance to today's month.
struct ColourSets
{
    enum Relative { Sengetsu = 0, Kongetsu = 1, Raigetsu = 2, Saraigetsu = 3 };

    std::array<ColourSet, 4> sets;

    // Below 0 Sengetsu, 0 Kongetsu, 1 Raigetsu, 2 or more Saraigetsu.
    static constexpr int indexFor(int relativeMonth)
    {
        return relativeMonth < 0 ? Sengetsu
            : relativeMonth == 0 ? Kongetsu
            : relativeMonth == 1 ? Raigetsu
                                 : Saraigetsu;
    }
    const ColourSet &forRelativeMonth(int relativeMonth) const { return sets[indexFor(relativeMonth)]; }
    ColourSet &operator[](int i) { return sets[static_cast<std::size_t>(i)]; }
    const ColourSet &operator[](int i) const { return sets[static_cast<std::size_t>(i)]; }

    bool operator==(const ColourSets &) const = default;
};
