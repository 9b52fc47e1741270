#pragma once

#include <QHeaderView>
#include <QImage>

#include <map>

// Which way the sort arrow of a header points as the style draws it: 1 down, -1 up, 0 none. The arrow is
// what the header draws more with its indicator shown than without; a down arrow is widest at its top.
inline int drawnSortArrow(QHeaderView *header)
{
    const QImage with = header->grab().toImage();
    header->setSortIndicatorShown(false);
    const QImage without = header->grab().toImage();
    header->setSortIndicatorShown(true);
    std::map<int, int> widths; // row -> pixels of the arrow in it
    for (int y = 0; y < with.height() && y < without.height(); ++y)
        for (int x = 0; x < with.width() && x < without.width(); ++x)
            if (with.pixel(x, y) != without.pixel(x, y))
                ++widths[y];
    if (widths.empty())
        return 0;
    const int top = widths.begin()->second;
    const int bottom = widths.rbegin()->second;
    return top > bottom ? 1 : top < bottom ? -1 : 0;
}
