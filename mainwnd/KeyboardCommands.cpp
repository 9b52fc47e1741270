// The keyboard: the keys of the page and its cells (month steps, save, the commands' shortcuts), and the
// Ctrl and Shift latches the mouse commands read.
#include "mainwnd/CHiyomiDlg.h"

#include "mainwnd/MonthCells.h"

#include <QKeyEvent>

bool CHiyomiDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (openCellMenu(m_cells, watched, event))
        return true;
    switch (event->type()) {
    case QEvent::KeyPress:
        if (handleKeyPress(static_cast<QKeyEvent *>(event)))
            return true;
        // A cell has no use for F5, and one it leaves would come up to this window and save a second time
        // (a second box for a save that failed or kept text out).
        if (watched != this && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F5)
            return true;
        break;
    case QEvent::KeyRelease:
        if (handleKeyRelease(static_cast<QKeyEvent *>(event)))
            return true;
        break;
    case QEvent::ShortcutOverride: {
        // Keys the window takes must not be claimed by a cell as its own shortcut first.
        auto *ke = static_cast<QKeyEvent *>(event);
        endCtrlLatchIfUp(ke);
        if (m_ctrlDown == 1 && ke->key() >= Qt::Key_A && ke->key() <= Qt::Key_Z) {
            static const QString taken = QStringLiteral("ABFHIJMOPRSTUY");
            if (taken.contains(QChar(ke->key()))) {
                event->accept();
                return false;
            }
        }
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::FocusIn:
        if (const int k = monthcells::cellOf(m_cells, watched); k >= 0)
            m_currentCell = k;
        break;
    case QEvent::Hide:
    case QEvent::WindowDeactivate:
        // The key-ups of Ctrl and Shift go to whichever window has the keyboard then, never to this one.
        if (watched == this)
            endKeyLatches();
        break;
    case QEvent::WindowStateChange:
        if (watched == this && isMinimized())
            endKeyLatches();
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void CHiyomiDlg::endKeyLatches()
{
    m_ctrlDown = 0;
    m_shiftDown = 0;
}

void CHiyomiDlg::endCtrlLatchIfUp(const QKeyEvent *event)
{
    // A key that comes without Ctrl held shows the latch outlived its key-up.
    if (m_ctrlDown == 1 && !(event->modifiers() & Qt::ControlModifier))
        m_ctrlDown = 0;
}

bool CHiyomiDlg::handleKeyRelease(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Shift) {
        m_shiftDown = 0;
        return true;
    }
    if (event->key() == Qt::Key_Control) {
        m_ctrlDown = 0;
        return true;
    }
    return false;
}

bool CHiyomiDlg::handleKeyPress(QKeyEvent *event)
{
    const int key = event->key();
    const int forward = m_settings.TsukiUpward == 0 ? 1 : -1;
    switch (key) {
    case Qt::Key_Shift:
        m_shiftDown = 1;
        return true;
    case Qt::Key_Control:
        m_ctrlDown = 1;
        return true;
    case Qt::Key_PageUp:
        StepMonthByKey(forward);
        return true;
    case Qt::Key_PageDown:
        StepMonthByKey(-forward);
        return true;
    case Qt::Key_F8:
        StepMonthByKey(-1);
        return true;
    case Qt::Key_F9:
        StepMonthByKey(1);
        return true;
    case Qt::Key_F11:
        StepMonthByKey(0);
        return true;
    case Qt::Key_F1:
        OnShowHelp();
        return true;
    case Qt::Key_F5:
        SaveIfModified();
        return false;
    default:
        break;
    }
    endCtrlLatchIfUp(event);
    if (m_ctrlDown != 1)
        return false;
    switch (key) {
    case Qt::Key_F:
        m_ctrlDown = 0;
        OnTokuteibi();
        return true;
    case Qt::Key_T:
        ToggleTransparency();
        return true;
    case Qt::Key_U:
        ToggleTitleBar();
        return true;
    case Qt::Key_Y:
        m_ctrlDown = 0;
        OnNenrin();
        return true;
    case Qt::Key_H:
        m_ctrlDown = 0;
        OnShowHelp();
        return true;
    case Qt::Key_J:
        m_ctrlDown = 0;
        OnAbout();
        return true;
    case Qt::Key_Q:
        minimizeWindows();
        return false;
    case Qt::Key_O:
        m_ctrlDown = 0;
        OnFileOpen();
        return true;
    case Qt::Key_B:
        m_ctrlDown = 0;
        OnFileSaveAs();
        return true;
    case Qt::Key_R:
        m_ctrlDown = 0;
        OnIchiran();
        return true;
    case Qt::Key_I:
        m_ctrlDown = 0;
        OnPrintSettings();
        return true;
    case Qt::Key_M:
        m_ctrlDown = 0;
        OnPrintPreview();
        return true;
    case Qt::Key_P:
        m_ctrlDown = 0;
        OnPrintPage();
        return true;
    case Qt::Key_A:
        m_ctrlDown = 0;
        OnAlbumStyle();
        return true;
    case Qt::Key_S:
        m_ctrlDown = 0;
        OnStyle();
        return true;
    default:
        return false;
    }
}
