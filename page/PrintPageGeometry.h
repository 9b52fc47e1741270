#pragma once

#include <QPoint>
#include <array>
#include <vector>

// Where everything of a printed month page goes. One set of proportions serves the printer and the preview:
// everything follows from one page unit (28 hundredths of an inch on paper, a zoomed number of pixels in the
// preview), so the page keeps its 36 by 25 units everywhere.
//
// Coordinates grow right and down from the origin of the surface drawn on: hundredths of an inch from the
// top left corner of the paper on a printer (the low-English page mapping with its y values negated),
// pixels of the preview window before scrolling. Rectangles are left, top and exclusive right, bottom edges.

struct PageBox
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const PageBox &) const = default;
};

// A grid line from a start point to an end point that is itself not drawn.
struct PageLine
{
    QPoint from;
    QPoint to;
    bool operator==(const PageLine &) const = default;
};

struct PrintPageGeometry
{
    // The proportions, named after the rows of the layout table.
    int unit = 0; // c: the page unit
    int pageWidth = 0; // 36 c
    int pageHeight = 0; // 25 c
    int numberStrip = 0; // nw: the day-number strip of a column
    int columnGap = 0; // gap between columns
    int titleBand = 0; // th
    int header = 0; // hh: title band plus the weekday band of one unit
    int boxGap = 0; // rg: above and below a text box
    int boxWidth = 0; // tw
    int boxHeight = 0; // tx
    int columnPitch = 0; // cp
    int rowPitch = 0; // rp

    // Font heights (the whole character cell) in the surface's units.
    int titleFont = 0;
    int labelFont = 0; // weekday names and the memo label
    int dayFont = 0;
    int dayFontWidth = 0; // average character width of the day numbers
    double cellFontScale = 1.0; // a cell font of n points is int(n * scale + 0.5) high

    PageBox page;
    std::array<PageBox, 38> cells {}; // slots 0-36, then the memo box
    std::array<QPoint, 42> gridAnchors {}; // day-number anchor (right edge, top) of each grid slot
    QPoint titleAnchor; // centre, top
    std::array<QPoint, 7> weekdayAnchors {}; // centre, top, by column
    QPoint memoLabelAnchor; // right edge, top
    std::vector<PageLine> gridLines; // the black grid; the raised look repeats it one unit right and down

    int cellFontHeight(int fontSize) const { return static_cast<int>(fontSize * cellFontScale + 0.5); }
};

// The printed page: page unit 28 hundredths of an inch, the page 72 in from the left and 53 down.
PrintPageGeometry printerGeometry();

// The preview's page at zoom z (the main window's display scale times 0.8), before scrolling, with the paper
// around it and the control band above.
struct PreviewGeometry
{
    int band = 0; // X0: the control band's height, and the paper's left edge
    int paperTop = 0; // Y0
    int marginX = 0; // mx
    int marginY = 0; // my
    PageBox paper;
    PrintPageGeometry page;
};
PreviewGeometry previewGeometry(double zoom);
