#pragma once

#include <QPoint>
#include <QRect>
#include <array>

// The month page's grid for one client size: where the 38 cells, the day numbers, the labels and today's
// frame go. Everything is integer arithmetic on the client width W and height H, so the painter, the mouse
// handling and the clock agree to the pixel.
struct GridLayout
{
    static constexpr int kTopLineY = 39;
    static constexpr int kGridTop = 67; // G
    static constexpr int kTitleBand = 28;
    static constexpr int kNumberStrip = 30;
    static constexpr int kCellGap = 4;
    static constexpr int kCellTop = 72; // 5 + 39 + 28
    static constexpr int kTitleFontHeight = 29;
    static constexpr int kLabelFontHeight = 19;
    static constexpr int kDayNumberHeight = 37; // F
    static constexpr int kTitleY = 5;
    static constexpr int kWeekdayY = 44;
    static constexpr int kSlots = 42;
    static constexpr int kCells = 38;
    static constexpr int kMemoCell = 37;

    int width = 0; // W
    int height = 0; // H
    int cellWidth = 0; // w = (W - 238) / 7
    int cellHeight = 0; // h = (H - 124) / 6
    int columnPitch = 0; // P = w + 34
    int rowPitch = 0; // R = h + 10
    bool wide = false; // W > 700: room for the clock
    std::array<QPoint, kSlots> gridAnchors {}; // right edge and top of the day number of each slot

    static GridLayout compute(int clientWidth, int clientHeight);

    // Cell k (0-36 a day slot, 37 the memo) as x, y, width, height.
    QRect cellRect(int k) const;
    // Today's raised frame for a slot (left, top, right, bottom as edges, not a QRect size).
    struct Frame
    {
        int left = 0, top = 0, right = 0, bottom = 0;
        bool operator==(const Frame &) const = default;
    };
    Frame todayFrame(int slot) const;
    // Pen widths of the frame: wx for the vertical edges, wy for the horizontal ones.
    int frameWidthX() const;
    int frameWidthY() const;
    int firstWeekdayX() const { return columnPitch / 2; }
};
