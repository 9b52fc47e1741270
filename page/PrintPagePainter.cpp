/*
 * Draws one printed month page onto a QPainter from the page's texts and colours and a
 * PrintPageGeometry, and the preview that frames it. paintPrintPage keeps a fixed order:
 * background, black grid, then the white raised grid, then every text, so text lies over the
 * lines. It wraps all of it in save/restore so the caller's painter state survives. paintPreview
 * draws the fixed band and surround first, then the scrolled paper and page. mapToHundredthsOfInch
 * sets a printer's painter to the units the geometry uses.
 */
#include "page/PrintPagePainter.h"

#include "page/MonthPagePainter.h"
#include "platform/Colorref.h"
#include "platform/Cp932.h"

#include <QPainter>

namespace {

constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kWhite = 0xFFFFFF;

constexpr int kTitleWeight = 700;
constexpr int kLabelWeight = 700;
constexpr int kDayWeight = 800;
constexpr int kMemoLabelWeight = 400;
constexpr int kCellWeight = 400;

// Anchored texts are laid out in a box far larger than any page, so only the anchor decides where they go.
constexpr int kTextReach = 20000;

QRect toRect(const PageBox &b)
{
    // Width and height come from the exclusive right and bottom edges, so QRect's inclusive
    // right() ends one unit before PageBox's right.
    return QRect(b.left, b.top, b.width(), b.height());
}

// A line one unit thick whose end point is left out; lines run across or down only.
void drawLine(QPainter &p, const PageLine &l, const QPoint &shift, const QColor &colour)
{
    const QPoint a = l.from + shift;
    const QPoint b = l.to + shift;
    // The end point is left out in either direction: from x 10 to 20 fills x 10 to 19, and from 20
    // to 10 fills x 11 to 20.
    if (a.y() == b.y())
        p.fillRect(QRect(std::min(a.x(), b.x() + 1), a.y(), std::abs(b.x() - a.x()), 1), colour);
    else
        p.fillRect(QRect(a.x(), std::min(a.y(), b.y() + 1), 1, std::abs(b.y() - a.y())), colour);
}

// Text whose top edge sits on the anchor, centred on it or ending at it.
void drawAnchored(QPainter &p, const QPoint &anchor, const QString &text, Qt::Alignment horizontal)
{
    QRect box;
    // A right-aligned box ends at the anchor, so the text ends there; otherwise the box spans
    // 20000 units on each side, so centred text centres on the anchor.
    if (horizontal & Qt::AlignRight)
        box = QRect(anchor.x() - kTextReach, anchor.y(), kTextReach, kTextReach);
    else
        box = QRect(anchor.x() - kTextReach, anchor.y(), 2 * kTextReach, kTextReach);
    p.drawText(box, int(horizontal | Qt::AlignTop), text);
}

void fillPageBackground(QPainter &p, const PrintPage &page, const PrintPageGeometry &g)
{
    p.fillRect(toRect(g.page), toQColor(page.m_printColours.background));
}

void drawGrid(QPainter &p, const PrintPageGeometry &g)
{
    for (const PageLine &l : g.gridLines)
        drawLine(p, l, QPoint(0, 0), toQColor(kBlack));
}

// The white twin of every grid line, one unit right and down, that makes the grid look raised.
void drawRaisedGrid(QPainter &p, const PrintPageGeometry &g)
{
    for (const PageLine &l : g.gridLines)
        drawLine(p, l, QPoint(1, 1), toQColor(kWhite));
}

void drawTitle(QPainter &p, const PrintPage &page, const PrintPageGeometry &g, const PrintPageStyle &s)
{
    p.setFont(pageFont(s.titleFace, g.titleFont, kTitleWeight));
    p.setPen(toQColor(page.m_printColours.text));
    drawAnchored(p, g.titleAnchor, page.m_printTitle, Qt::AlignHCenter);
}

void drawWeekdayNames(QPainter &p, const PrintPage &page, const PrintPageGeometry &g, const PrintPageStyle &s)
{
    p.setFont(pageFont(s.titleFace, g.labelFont, kLabelWeight));
    const ColourSet &c = page.m_printColours;
    for (int column = 0; column < 7; ++column) {
        // With monday set to 1, column 0 shows Monday and column 6 gives (6 + 1) % 7 = 0, Sunday,
        // which takes the Sunday colour.
        const int weekday = (column + (s.monday == 1 ? 1 : 0)) % 7; // 0 = Sunday
        const COLORREF colour = weekday == 0 ? c.sunday : weekday == 6 ? c.saturday : c.text;
        p.setPen(toQColor(colour));
        drawAnchored(p, g.weekdayAnchors[static_cast<std::size_t>(column)],
            page.m_printWeekdayLabels[static_cast<std::size_t>(weekday)], Qt::AlignHCenter);
    }
}

void drawDayNumbers(QPainter &p, const PrintPage &page, const PrintPageGeometry &g)
{
    p.setFont(pageFont(QStringLiteral("Arial"), g.dayFont, kDayWeight, g.dayFontWidth));
    // The d <= 31 bound caps the index at 30 whatever m_printDays holds.
    for (int d = 1; d <= page.m_printDays && d <= 31; ++d) {
        const auto i = static_cast<std::size_t>(d - 1);
        p.setPen(toQColor(page.m_printDayColours[i]));
        drawAnchored(p, page.m_printDayAnchors[i], QString::number(d), Qt::AlignRight);
    }
}

void drawMemoLabel(QPainter &p, const PrintPage &page, const PrintPageGeometry &g, const PrintPageStyle &s)
{
    p.setFont(pageFont(s.titleFace, g.labelFont, kMemoLabelWeight));
    p.setPen(toQColor(page.m_printColours.text));
    drawAnchored(p, g.memoLabelAnchor, page.m_printMemoLabel, Qt::AlignRight);
}

// Each text from the top left of its box, wrapped at word boundaries and cut at the box's edges.
void drawCellTexts(QPainter &p, const PrintPage &page, const PrintPageGeometry &g, const PrintPageStyle &s)
{
    p.setFont(pageFont(s.cellFace, g.cellFontHeight(s.cellFontSize), kCellWeight));
    p.setPen(toQColor(page.m_printColours.article));
    for (std::size_t i = 0; i < page.m_printCellTexts.size(); ++i) {
        if (page.m_printCellTexts[i].empty())
            continue;
        const QRect box = toRect(g.cells[i]);
        // The clip is saved and restored per box, so each text is cut only at its own box;
        // IntersectClip also keeps any clip already set.
        p.save();
        p.setClipRect(box, Qt::IntersectClip);
        p.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
            cp932::toWidgetText(page.m_printCellTexts[i]));
        p.restore();
    }
}

} // namespace

void paintPrintPage(
    QPainter &p, const PrintPage &page, const PrintPageGeometry &g, const PrintPageStyle &style)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    // Only when haishokuBango is 0 does the page get its own background and the raised white twin;
    // otherwise only the black grid is drawn.
    const bool screenColours = style.haishokuBango == 0;
    if (screenColours)
        fillPageBackground(p, page, g);
    drawGrid(p, g);
    if (screenColours)
        drawRaisedGrid(p, g);
    // Transparent mode keeps the text from filling its background over the grid and the
    // background.
    p.setBackgroundMode(Qt::TransparentMode);
    drawTitle(p, page, g, style);
    drawWeekdayNames(p, page, g, style);
    drawDayNumbers(p, page, g);
    drawMemoLabel(p, page, g, style);
    drawCellTexts(p, page, g, style);
    p.restore();
}

void paintPreview(QPainter &p, const PrintPage &page, const PreviewGeometry &g, const PrintPageStyle &style,
    const QSize &client, const QPoint &scroll)
{
    p.save();
    p.fillRect(QRect(0, 0, client.width(), g.band), toQColor(kPreviewBandColour));
    p.fillRect(QRect(0, g.band, client.width(), client.height() - g.band), toQColor(kPreviewSurroundColour));
    // The band and surround are filled before the translate, so they stay put while the paper and
    // page move with the scroll.
    p.translate(-scroll);
    p.fillRect(toRect(g.paper), toQColor(kWhite));
    paintPrintPage(p, page, g.page, style);
    p.restore();
    // This runs after the restore, so it is not shifted by the scroll; it paints over whatever the
    // scrolled page drew in that top strip.
    p.fillRect(QRect(0, 0, client.width(), kPreviewBandCover), toQColor(kPreviewBandColour));
}

void mapToHundredthsOfInch(QPainter &p, int dpiX, int dpiY)
{
    // At 600 dpi the scale is 6, so 100 units are 600 device pixels, one inch.
    p.scale(dpiX / 100.0, dpiY / 100.0);
}
