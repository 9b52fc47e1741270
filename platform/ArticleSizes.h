#pragma once

#include <cmath>

// The article sizes as the rich cells take them. A stored size of n becomes twips = trunc(n * 15.1 + 0.5),
// and the font dialog speaks in tenths = twips / 1.5, so one chosen size looks the same in a page cell, in a
// specific day and in a converted article.
namespace articlesizes {

// The twips a cell's text takes for a stored article size.
inline int cellTwips(int storedSize)
{
    return static_cast<int>(storedSize * 15.1 + 0.5);
}

// The point size a cell shows for a stored article size.
inline double cellPointSize(int storedSize)
{
    return cellTwips(storedSize) / 20.0;
}

// The font dialog's size, in tenths, for a point size shown in a cell. Text of the cells' own size (a stored
// size of n points, 15.1 twips a point) is offered as those n points, as the size settings name it: by the
// dialog's 1.5 twips a tenth it would read 12.1 for 12. Any other size is the dialog's own.
inline int dialogTenths(double cellPoints)
{
    const int twips = static_cast<int>(std::lround(cellPoints * 20));
    const int stored = static_cast<int>(std::lround(twips / 15.1));
    if (stored > 0 && cellTwips(stored) == twips)
        return stored * 10;
    return static_cast<int>(cellPoints * 20 / 1.5 + 0.5);
}

// The point size a cell shows for a size chosen in the font dialog, in tenths.
inline double cellPointSizeFromTenths(int tenths)
{
    return static_cast<int>(tenths * 1.5 + 0.5) / 20.0;
}

} // namespace articlesizes
