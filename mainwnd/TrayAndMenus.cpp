// The tray icon, hiding into it and showing from it, and the menus that reach every command.
#include "mainwnd/CHiyomiDlg.h"
#include "mainwnd/HiyomiIcon.h"
#include "mainwnd/MainMenus.h"
#include "platform/WindowLink.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

namespace {
const QString kNenrinCaption = QStringLiteral("devididV12.0");
} // namespace

void CHiyomiDlg::addTrayIcon()
{
    // Without a notification area there is nothing to hide into: the window then behaves as without the
    // icon, so it can never be hidden out of reach.
    if (m_tray || !QSystemTrayIcon::isSystemTrayAvailable())
        return;
    m_tray = new QSystemTrayIcon(hiyomiIcon(), this);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r != QSystemTrayIcon::DoubleClick)
            return;
        if (m_trayVisible == 0)
            showTray();
        else
            hideToTray();
    });
    // The menu is filled each time it opens: its first item follows the window's state and the recent
    // files follow the history.
    m_trayMenu = new QMenu(this);
    connect(m_trayMenu, &QMenu::aboutToShow, this, [this] {
        m_trayMenu->clear();
        mainmenus::fillMenu(m_trayMenu, mainmenus::trayMenu(m_trayVisible == 1, m_recentFiles));
    });
    connect(m_trayMenu, &QMenu::triggered, this, [this](QAction *a) {
        if (a->data().isValid())
            OnMenuCommand(a->data().toInt());
    });
    m_tray->setContextMenu(m_trayMenu);
    m_tray->show();
    m_trayIconAdded = 1;
    m_trayVisible = 1;
}

void CHiyomiDlg::removeTrayIcon()
{
    if (!m_tray)
        return;
    m_tray->hide();
    m_tray->deleteLater();
    m_tray = nullptr;
    m_trayMenu->deleteLater();
    m_trayMenu = nullptr;
    m_trayIconAdded = 0;
    if (m_trayVisible == 0) {
        showNormal();
        activateWindow();
        m_trayVisible = 1;
    }
}

void CHiyomiDlg::showTray()
{
    showNormal();
    ShowYokugetsuWithMain(true);
    m_trayVisible = 1;
    activateWindow();
    if (m_opaqueByKey == 1) {
        SetTransparency(m_Toumeido);
        m_opaqueByKey = 0;
    }
    if (m_settings.Nenkan == 1 && m_settings.NenkanMin == 1) {
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
        show();
        startNenrin();
        SetTimer(TIMER_START_NENRIN, 700);
    }
}

void CHiyomiDlg::hideWindows()
{
    hide();
    ShowYokugetsuWithMain(false);
    m_trayVisible = 0;
}

bool CHiyomiDlg::trayTakesMinimized() const
{
    return m_TrayIcon == 1 && m_trayIconAdded == 1 && QSystemTrayIcon::isSystemTrayAvailable();
}

void CHiyomiDlg::minimizeWindows()
{
    // Where the tray takes a minimised window, the program's own minimise goes there at once. Minimising and
    // then hiding raced the window manager: a window hidden before it was minimised came back minimised, so
    // the next double click on the icon showed nothing (or only the next-month window).
    if (!trayTakesMinimized()) {
        showMinimized();
        return;
    }
    hideWindows();
    if (m_settings.Nenkan == 1 && m_settings.NenkanMin == 1) {
        windowlink::post(kNenrinCaption, windowlink::ScMinimize);
        m_nenrinMinimized = 1;
    }
}

void CHiyomiDlg::hideToTray()
{
    hideWindows();
    if (m_settings.Nenkan == 1 && m_settings.NenkanMin == 1)
        windowlink::post(kNenrinCaption, windowlink::ScClose);
}

void CHiyomiDlg::checkTrayStillThere()
{
    // A tray that appears after the program (at a login the panel often comes up later) takes the icon as
    // soon as it is there. Asking costs a round trip to the display, so a missing tray is asked every
    // fourth tick, two seconds.
    if (m_TrayIcon == 1 && m_trayIconAdded == 0) {
        if (++m_trayProbeTicks < 4)
            return;
        m_trayProbeTicks = 0;
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            return;
        const bool shown = isVisible() && !isMinimized();
        addTrayIcon();
        // The icon's state follows the window as it stands, not as it was at the start.
        m_trayVisible = shown ? 1 : 0;
        return;
    }
    if (m_trayVisible == 0 && m_trayIconAdded == 1 && !QSystemTrayIcon::isSystemTrayAvailable())
        showTray();
}

void CHiyomiDlg::OnTrayShow()
{
    showTray();
}

void CHiyomiDlg::OnTrayHide()
{
    hideToTray();
}

void CHiyomiDlg::OnMinimize()
{
    m_trayVisible = 0;
    minimizeWindows();
}

void CHiyomiDlg::OnMenuCommand(int id)
{
    using namespace mainmenus;
    if (id >= ID_RECENT_FILE0 && id < ID_RECENT_FILE0 + kRecentFiles) {
        OnRecentFile(id);
        return;
    }
    switch (id) {
    case ID_FILE_OPEN:
        OnFileOpen();
        break;
    case ID_DELETE_RECENT:
        OnDeleteRecent();
        break;
    case ID_FILE_SAVE:
        OnFileSave();
        break;
    case ID_FILE_SAVE_AS:
        OnFileSaveAs();
        break;
    case ID_PRINT_SETTINGS:
        OnPrintSettings();
        break;
    case ID_PRINT_PREVIEW:
        OnPrintPreview();
        break;
    case ID_PRINT_PAGE:
        OnPrintPage();
        break;
    case ID_TOKUTEIBI:
        OnTokuteibi();
        break;
    case ID_STYLE:
        OnStyle();
        break;
    case ID_ALBUM_STYLE:
        OnAlbumStyle();
        break;
    case ID_ICHIRAN:
        OnIchiran();
        break;
    case ID_NENRIN:
        OnNenrin();
        break;
    case ID_HELP:
        OnShowHelp();
        break;
    case ID_ABOUT:
        OnAbout();
        break;
    case ID_MINIMIZE:
        OnMinimize();
        break;
    case ID_TRAY_SHOW:
        OnTrayShow();
        break;
    case ID_TRAY_HIDE:
        OnTrayHide();
        break;
    case ID_CANCEL:
        reject();
        break;
    default:
        break;
    }
}
