/*
 * The left triangle button. A left press arms the main window's hold-to-jump, a left release steps
 * back one month, and the base button still receives both events.
 */
#include "mainwnd/CBtnLeft.h"

#include "mainwnd/CHiyomiDlg.h"

#include <QMouseEvent>

CBtnLeft::CBtnLeft(QWidget *parent)
    : ShapedButton(QPolygon({ QPoint(20, 0), QPoint(0, 10), QPoint(20, 20) }), parent)
{ }

// The upper slanted side and the right side, both inside the 20-pixel box.
void CBtnLeft::edges(QLine *first, QLine *second) const
{
    *first = QLine(0, 10, 20, 1);
    *second = QLine(20, 1, 20, 19);
}

void CBtnLeft::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && g_pHiyomiDlg)
        g_pHiyomiDlg->ArmHoldJump();
    ShapedButton::mousePressEvent(event);
}

void CBtnLeft::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && g_pHiyomiDlg)
        g_pHiyomiDlg->StepMonthBack();
    ShapedButton::mouseReleaseEvent(event);
}
