/*
 * Computes the month page's grid from the client size, once per size: compute fixes the cell size,
 * the pitches and each slot's day-number anchor, and cellRect, todayFrame and the frame widths
 * then derive every other rectangle from those stored fields, so they must come from a computed
 * layout.
 */
#include "mainwnd/GridLayout.h"

#include <algorithm>

GridLayout GridLayout::compute(int clientWidth, int clientHeight)
{
    GridLayout g;
    g.width = clientWidth;
    g.height = clientHeight;
    // For a 938 by 724 client: w = 700 / 7 = 100, h = 600 / 6 = 100, P = 134, R = 110; slot 8 (row
    // 1, column 1) anchors at (159, 184).
    g.cellWidth = (clientWidth - 238) / 7;
    g.cellHeight = (clientHeight - 124) / 6;
    g.columnPitch = g.cellWidth + 34;
    g.rowPitch = g.cellHeight + 10;
    g.wide = clientWidth > 700;
    // The number's right edge sits trunc(F * 0.61) + 3 = 25 pixels right of the column line.
    const int numberRight = -static_cast<int>(kDayNumberHeight * -0.61) + 3;
    for (int s = 0; s < kSlots; ++s) {
        const int r = s / 7;
        const int c = s % 7;
        g.gridAnchors[static_cast<std::size_t>(s)]
            = QPoint(c * g.columnPitch + numberRight, kGridTop + 7 + r * g.rowPitch);
    }
    return g;
}

QRect GridLayout::cellRect(int k) const
{
    // The memo spans four cell widths from column 3 of the sixth row: 402, 622, 400 by 100 in that
    // example.
    if (k == kMemoCell)
        return QRect(3 * columnPitch, kCellTop + 5 * rowPitch, 4 * cellWidth, cellHeight);
    const int r = k / 7;
    const int c = k % 7;
    return QRect(kNumberStrip + c * columnPitch, kCellTop + r * rowPitch, cellWidth, cellHeight);
}

GridLayout::Frame GridLayout::todayFrame(int slot) const
{
    const int c = slot % 7;
    const int r = slot / 7;
    Frame f;
    // Outer columns stop just inside the client edges instead of on a column line.
    f.left = c == 0 ? 1 : c * columnPitch;
    f.right = c == 6 ? width - 2 : (c + 1) * columnPitch;
    f.top = kGridTop + r * rowPitch;
    f.bottom = kGridTop + (r + 1) * rowPitch;
    return f;
}

int GridLayout::frameWidthX() const
{
    // Width 938 gives 5; pens grow only past 1020 pixels.
    return std::max(width / 170, 5);
}

int GridLayout::frameWidthY() const
{
    return std::max(height / 170, 5);
}
