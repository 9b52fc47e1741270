/*
 * Draws a polygon-shaped button with a fill coloured from the shown month and two one-pixel edges.
 * While pressed, the fill moves halfway toward the background and the light and dark edges swap.
 * Subclasses supply the edges and may choose to fill the background.
 */
#include "mainwnd/ShapedButton.h"

#include "mainwnd/CHiyomiDlg.h"

#include <QPainter>
#include <QRegion>

ShapedButton::ShapedButton(const QPolygon &points, QWidget *parent)
    : QAbstractButton(parent)
    , m_points(points)
{
    // Outside the polygon the button neither paints nor takes clicks.
    setMask(QRegion(points, Qt::WindingFill));
    setFocusPolicy(Qt::NoFocus);
}

COLORREF ShapedButton::pressedFill(COLORREF b, COLORREF s)
{
    // Example: a white background and a blue (0,0,255) shape give (127,127,255).
    return rgbColor((redOf(b) + redOf(s)) / 2, (greenOf(b) + greenOf(s)) / 2, (blueOf(b) + blueOf(s)) / 2);
}

COLORREF ShapedButton::lightEdge(COLORREF s)
{
    return rgbColor(255 - (255 - redOf(s)) / 3, 255 - (255 - greenOf(s)) / 3, 255 - (255 - blueOf(s)) / 3);
}

COLORREF ShapedButton::darkEdge(COLORREF s)
{
    return rgbColor(redOf(s) / 3, greenOf(s) / 3, blueOf(s) / 3);
}

COLORREF ShapedButton::shapeColour() const
{
    // Without the main window, the shape falls back to pure blue.
    return g_pHiyomiDlg ? g_pHiyomiDlg->m_page.m_currentColours.saturday : rgbColor(0, 0, 255);
}

void ShapedButton::paintEvent(QPaintEvent *)
{
    const COLORREF background = g_pHiyomiDlg ? g_pHiyomiDlg->m_page.m_currentColours.background : 0xFFFFFF;
    const COLORREF shape = shapeColour();
    const bool pressed = isDown();

    QPainter p(this);
    if (fillsBackground())
        p.fillRect(rect(), toQColor(background));
    p.setPen(Qt::NoPen);
    p.setBrush(toQColor(pressed ? pressedFill(background, shape) : shape));
    p.drawPolygon(m_points, Qt::WindingFill);

    QLine first, second;
    edges(&first, &second);
    const QColor light = toQColor(lightEdge(shape));
    const QColor dark = toQColor(darkEdge(shape));
    // A line stops short of its end point, as the edges are specified.
    auto drawEdge = [&p](const QLine &l, const QColor &c) {
        p.setPen(QPen(c, 1));
        const QPoint d = l.p2() - l.p1();
        const int steps = std::max(std::abs(d.x()), std::abs(d.y()));
        if (steps == 0)
            return;
        // Example: a line from (0,0) to (10,0) has 10 steps and ends at (9,0), so its end pixel
        // stays undrawn.
        const QPoint end(l.x1() + d.x() * (steps - 1) / steps, l.y1() + d.y() * (steps - 1) / steps);
        p.drawLine(l.p1(), end);
    };
    drawEdge(first, pressed ? dark : light);
    drawEdge(second, pressed ? light : dark);
}
