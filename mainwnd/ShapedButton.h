#pragma once

#include "platform/Colorref.h"

#include <QAbstractButton>
#include <QPolygon>

// The owner-drawn buttons of the main window: a polygon-shaped window coloured from the shown month, with
// a light and a dark edge that swap while the button is pressed.
class ShapedButton : public QAbstractButton
{
public:
    ShapedButton(const QPolygon &points, QWidget *parent);

    const QPolygon &points() const { return m_points; }

    // Colour arithmetic of the drawing, per channel with integer division.
    static COLORREF pressedFill(COLORREF background, COLORREF shape); // (b + s) / 2
    static COLORREF lightEdge(COLORREF shape); // 255 - (255 - s) / 3
    static COLORREF darkEdge(COLORREF shape); // s / 3

protected:
    // The colour of the shape at rest, from the shown month.
    virtual COLORREF shapeColour() const;
    virtual bool fillsBackground() const { return false; }
    // The two edges, each from its first point to (not including) its second.
    virtual void edges(QLine *first, QLine *second) const = 0;

    void paintEvent(QPaintEvent *event) override;

private:
    QPolygon m_points;
};
