#include "page/PrintPageGeometry.h"

namespace {

// The printed page's unit and margins, in hundredths of an inch.
constexpr int kPrinterUnit = 28;

// The proportions in hundredths of the unit; integer arithmetic truncates as the layout table does.
constexpr int kMarginX = 260; // 2.6 c
constexpr int kMarginY = 190; // 1.9 c
constexpr int kNumberStrip = 110; // 1.1 c
constexpr int kColumnGap = 16; // 0.16 c
constexpr int kTitleBand = 140; // 1.4 c
constexpr int kBoxGap = 20; // 0.2 c
constexpr int kTitleFont = 104; // 1.04 c
constexpr int kLabelFont = 68; // 0.68 c
constexpr int kDayFont = 135; // 1.35 c
constexpr int kDayAnchorInset = 61; // 0.61 of the day font, plus 3

constexpr int hundredths(int c, int percent)
{
    return c * percent / 100;
}

// Everything of the page from its unit and its top left corner. verticalEnd is where the outer and inner
// column lines stop: the printer stops them one unit above the page's bottom edge, the preview one below.
PrintPageGeometry layOut(int c, int left, int top, int verticalEndBelowPage, double cellFontScale)
{
    PrintPageGeometry g;
    g.unit = c;
    g.pageWidth = 36 * c;
    g.pageHeight = 25 * c;
    g.numberStrip = hundredths(c, kNumberStrip);
    g.columnGap = hundredths(c, kColumnGap);
    g.titleBand = hundredths(c, kTitleBand);
    g.header = c + g.titleBand;
    g.boxGap = hundredths(c, kBoxGap);
    g.boxWidth = (36 * c - 7 * g.numberStrip - 7 * g.columnGap) / 7;
    g.boxHeight = (24 * c - 12 * g.boxGap - g.titleBand + 3) / 6;
    g.columnPitch = g.numberStrip + g.columnGap + g.boxWidth;
    g.rowPitch = 2 * g.boxGap + g.boxHeight;
    g.titleFont = hundredths(c, kTitleFont);
    g.labelFont = hundredths(c, kLabelFont);
    g.dayFont = hundredths(c, kDayFont);
    g.dayFontWidth = g.dayFont / 4;
    g.cellFontScale = cellFontScale;

    const int cp = g.columnPitch;
    const int rp = g.rowPitch;
    const int hh = g.header;
    g.page = { left, top, left + g.pageWidth, top + g.pageHeight };

    for (int i = 0; i < 37; ++i) {
        const int k = i % 7;
        const int r = i / 7;
        PageBox &b = g.cells[static_cast<std::size_t>(i)];
        b.left = left + k * (g.boxWidth + g.columnGap) + (k + 1) * g.numberStrip;
        b.top = top + hh + (2 * r + 1) * g.boxGap + r * g.boxHeight;
        b.right = b.left + g.boxWidth;
        b.bottom = b.top + g.boxHeight;
    }
    PageBox &memo = g.cells[37];
    memo.left = left + 3 * cp;
    memo.top = top + hh + 11 * g.boxGap + 5 * g.boxHeight;
    memo.right = memo.left + 4 * g.numberStrip + 4 * g.boxWidth + 3 * g.columnGap;
    memo.bottom = memo.top + g.boxHeight;

    for (int r = 0; r < 6; ++r)
        for (int k = 0; k < 7; ++k)
            g.gridAnchors[static_cast<std::size_t>(7 * r + k)]
                = QPoint(left + k * cp + g.dayFont * kDayAnchorInset / 100 + 3, top + hh + r * rp + 7);

    g.titleAnchor = QPoint(left + g.pageWidth / 2, top + g.boxGap);
    for (int k = 0; k < 7; ++k)
        g.weekdayAnchors[static_cast<std::size_t>(k)]
            = QPoint(left + cp / 2 + k * cp, top + (c + 2 * g.titleBand - g.labelFont) / 2 - 1);
    g.memoLabelAnchor = QPoint(left + 3 * cp - 3, top + hh + 5 * rp + 7);

    // Horizontal: the page top, the two header lines, the five row borders, the bottom line.
    const int right = left + g.pageWidth - 1;
    auto across = [&](int y) { g.gridLines.push_back({ QPoint(left, y), QPoint(right, y) }); };
    across(top);
    across(top + g.titleBand);
    across(top + hh);
    for (int n = 1; n <= 5; ++n)
        across(top + hh + n * rp);
    across(top + hh + 6 * rp - 3);

    // Vertical: the two outer edges, two full inner lines, and four that stop at the memo row.
    const int bottom = top + g.pageHeight + verticalEndBelowPage;
    auto down = [&](int x, int y1, int y2) { g.gridLines.push_back({ QPoint(x, y1), QPoint(x, y2) }); };
    down(left, top, bottom);
    down(left + 7 * cp, top, bottom);
    down(left + cp, top + g.titleBand, bottom);
    down(left + 2 * cp, top + g.titleBand, bottom);
    for (int n = 3; n <= 6; ++n)
        down(left + n * cp, top + g.titleBand, top + hh + 5 * rp);
    return g;
}

} // namespace

PrintPageGeometry printerGeometry()
{
    const int c = kPrinterUnit;
    return layOut(c, hundredths(c, kMarginX), hundredths(c, kMarginY), -1, 1.0);
}

PreviewGeometry previewGeometry(double zoom)
{
    PreviewGeometry p;
    const int c = static_cast<int>(28 * zoom + 0.5);
    p.band = static_cast<int>(32 * zoom + 0.5);
    p.paperTop = static_cast<int>(48 * zoom + 0.5);
    p.marginX = hundredths(c, kMarginX);
    p.marginY = hundredths(c, kMarginY);
    p.page = layOut(c, p.band + p.marginX, p.paperTop + p.marginY, 1, zoom);
    p.paper = { p.band, p.paperTop, p.band + 2 * p.marginX + p.page.pageWidth,
        p.paperTop + 2 * p.marginY + p.page.pageHeight };
    return p;
}
