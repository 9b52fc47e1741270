#include "mainwnd/CBtnSave.h"

CBtnSave::CBtnSave(QWidget *parent)
    : ShapedButton(squarePoints(), parent)
{ }

QPolygon CBtnSave::squarePoints()
{
    return QPolygon({ QPoint(0, 0), QPoint(18, 0), QPoint(18, 18), QPoint(0, 18) });
}

void CBtnSave::edges(QLine *first, QLine *second) const
{
    // The bottom edge runs along the last row inside the square, so that it shows.
    *first = QLine(0, 0, 0, 16);
    *second = QLine(0, 17, 17, 17);
}
