#pragma once

#include <QString>
#include <array>
#include <string>
#include <vector>

class QMenu;
class QWidget;

// The main window's right-click menu and the two tray menus as data, so their items and order are tested
// without windows; one builder turns them into QMenus whose actions carry the command ids.
namespace mainmenus {

enum Command {
    ID_CANCEL = 2, // ends the program with saving
    ID_STYLE = 871,
    ID_TOKUTEIBI = 872,
    ID_ALBUM_STYLE = 1511,
    ID_DELETE_RECENT = 1521,
    ID_FILE_OPEN = 1525,
    ID_HELP = 1531,
    ID_TRAY_HIDE = 1532,
    ID_FILE_SAVE = 1533,
    ID_FILE_SAVE_AS = 1534,
    ID_TRAY_SHOW = 1535,
    ID_ICHIRAN = 1541,
    ID_MINIMIZE = 1551,
    ID_PRINT_PAGE = 1561,
    ID_PRINT_PREVIEW = 1562,
    ID_PRINT_SETTINGS = 1563,
    ID_RECENT_FILE0 = 1568, // .. 1577
    ID_ABOUT = 1581,
    ID_NENRIN = 1591,
};
constexpr int kRecentFiles = 10;

struct MenuItem
{
    int id = 0;      // 0 with no text and no sub-items: a separator
    QString text;    // as shown; a tab leads the key shown at the right
    std::vector<MenuItem> submenu;
    bool isSeparator() const { return id == 0 && text.isEmpty() && submenu.empty(); }
};
using Menu = std::vector<MenuItem>;

// The right-click menu of the window's background. With the title bar shown the window has its own
// minimise box, so the minimise item and its separator are left out.
Menu contextMenu(bool titleBarShown, const std::array<std::string, kRecentFiles> &recentFiles);

// The tray icon's menu: its first item shows a hidden window or hides a shown one.
Menu trayMenu(bool windowShown, const std::array<std::string, kRecentFiles> &recentFiles);

// A QMenu of the items; each action's data is its command id. Paths are shown as text: an "&" in them
// never becomes a keyboard accelerator.
QMenu *buildMenu(const Menu &menu, QWidget *parent);
// Appends the items to an existing menu.
void fillMenu(QMenu *qmenu, const Menu &menu);

} // namespace mainmenus
