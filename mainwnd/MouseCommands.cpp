// The mouse on the main window's own background; the cells and buttons take their own.
#include "mainwnd/CHiyomiDlg.h"
#include "mainwnd/MainMenus.h"
#include "mainwnd/MouseAreas.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cstdlib>
#include <memory>

void CHiyomiDlg::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = 1;
        m_dragStart = event->position().toPoint();
        QDir::setCurrent(m_appFolder);
    } else if (event->button() == Qt::MiddleButton) {
        // The caret leaves the cells for the window itself, which holds the focus where no cell does (a click
        // does not give it that focus by itself), so typing goes nowhere.
        setFocus(Qt::MouseFocusReason);
    }
    QDialog::mousePressEvent(event);
}

void CHiyomiDlg::mouseMoveEvent(QMouseEvent *event)
{
    // The window follows the pointer, so the press point stays at the same place of the window and the
    // release is tested where the drag began.
    if (m_dragging == 1 && (event->buttons() & Qt::LeftButton))
        move(pos() + (event->position().toPoint() - m_dragStart));
    if (!OnPopupMouseMove(event->position().toPoint()))
        return;
    QDialog::mouseMoveEvent(event);
}

void CHiyomiDlg::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        m_dragging = 0;
        if (mouseareas::inCornerSave(p.x(), p.y(), width(), height()) && m_dirty == 1)
            SaveIfModified();
        if (OnAlbumNumberClick(p))
            return;
    } else if (event->button() == Qt::RightButton) {
        OnContextMenu(event->globalPosition().toPoint());
        return;
    }
    QDialog::mouseReleaseEvent(event);
}

void CHiyomiDlg::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QDialog::mouseDoubleClickEvent(event);
    if (!mouseareas::togglesMaximise(event->position().toPoint().x(), width()))
        return;
    if (isMaximized())
        showNormal();
    else
        showMaximized();
    QDialog::mouseDoubleClickEvent(event);
}

void CHiyomiDlg::wheelEvent(QWheelEvent *event)
{
    // One step a notch: a touchpad's stroke would otherwise run through a year of months.
    const int notches = mouseareas::wheelNotches(m_wheelGathered, event->angleDelta().y());
    for (int i = 0; i < std::abs(notches); ++i)
        OnMouseWheel(notches > 0 ? 120 : -120);
    event->accept();
}

void CHiyomiDlg::OnMouseWheel(int delta)
{
    SaveIfModifiedWhile([&] {
        m_monthOffset = mouseareas::wheelOffset(
            m_monthOffset, delta, m_shiftDown == 1, m_settings.TsukiUpward, m_today.year, m_today.month);
        // Refilled even when the clamp kept the month, as every wheel message saves and refills.
        FillMonthPage(0);
    });
    if (m_pYokugetsu)
        RefillYokugetsu();
}

void CHiyomiDlg::OnContextMenu(const QPoint &globalPos)
{
    QDir::setCurrent(m_appFolder);
    activateWindow();
    std::unique_ptr<QMenu> menu(mainmenus::buildMenu(mainmenus::contextMenu(m_TitleBar == 0, m_recentFiles), this));
    QAction *chosen = menu->exec(globalPos);
    if (chosen && chosen->data().isValid())
        OnMenuCommand(chosen->data().toInt());
}
