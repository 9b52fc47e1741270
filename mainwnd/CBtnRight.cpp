/*
 * The right triangle button. A left press arms the main window's hold-to-jump, a left release
 * steps forward one month, and the base button still receives both events.
 */
#include "mainwnd/CBtnRight.h"

#include "mainwnd/CHiyomiDlg.h"

#include <QMouseEvent>

CBtnRight::CBtnRight(QWidget *parent)
    : ShapedButton(QPolygon({ QPoint(0, 0), QPoint(20, 10), QPoint(0, 20) }), parent)
{ }

// The left side and the lower slanted side, which ends at the tip at 19, 10.
void CBtnRight::edges(QLine *first, QLine *second) const
{
    *first = QLine(0, 1, 0, 20);
    *second = QLine(0, 20, 19, 10);
}

void CBtnRight::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && g_pHiyomiDlg)
        g_pHiyomiDlg->ArmHoldJump();
    ShapedButton::mousePressEvent(event);
}

void CBtnRight::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && g_pHiyomiDlg)
        g_pHiyomiDlg->StepMonthForward();
    ShapedButton::mouseReleaseEvent(event);
}
