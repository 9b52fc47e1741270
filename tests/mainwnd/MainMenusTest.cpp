/*
 * Checks the item lists that the context and tray menus are built from, in their order for each
 * title-bar and window state. It also checks how recent-file entries fill their sub-menu, and that
 * the built Qt menu carries each command id in its action data. Item lists are compared as id
 * sequences, with -1 for a sub-menu and 0 for a separator.
 */
#include "mainwnd/MainMenus.h"

#include "platform/Cp932.h"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

#include <memory>

using namespace mainmenus;

namespace {

// A sub-menu item is recorded as -1 whatever its id, so a comparison ignores what the sub-menu
// holds.
std::vector<int> ids(const Menu &menu)
{
    std::vector<int> out;
    for (const MenuItem &it : menu)
        out.push_back(it.submenu.empty() ? it.id : -1);
    return out;
}

// Fills the first n of the kRecentFiles slots with distinct paths and leaves the rest empty.
std::array<std::string, kRecentFiles> recent(int n)
{
    std::array<std::string, kRecentFiles> files;
    for (int i = 0; i < n; ++i)
        files[static_cast<std::size_t>(i)] = "/home/u/cal" + std::to_string(i) + ".CSV";
    return files;
}

// The items shared by all three menus, from the open command to the separator after the version box; -1
// marks the recent-files sub-menu and 0 a separator.
const std::vector<int> kCommon = { ID_FILE_OPEN, -1, ID_FILE_SAVE, ID_FILE_SAVE_AS, 0, ID_PRINT_SETTINGS,
    ID_PRINT_PREVIEW, ID_PRINT_PAGE, 0, ID_TOKUTEIBI, ID_STYLE, ID_ALBUM_STYLE, 0, ID_ICHIRAN, ID_NENRIN,
    ID_HELP, ID_ABOUT, 0 };

std::vector<int> concat(std::vector<int> a, const std::vector<int> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(MainMenus, ItemsInOrderForEachMenuAndTitleBarState)
{
    // Without a title bar, the context menu adds a minimize item and a separator before cancel.
    // The tray menu puts its show or hide item and a separator ahead of the common items.
    const struct Case
    {
        const char *name;
        Menu menu;
        std::vector<int> expected;
    } cases[] = {
        { "context, title bar shown", contextMenu(true, recent(0)), concat(kCommon, { ID_CANCEL }) },
        { "context, no title bar", contextMenu(false, recent(0)),
            concat(kCommon, { ID_MINIMIZE, 0, ID_CANCEL }) },
        { "tray, hidden", trayMenu(false, recent(0)),
            concat(concat({ ID_TRAY_SHOW, 0 }, kCommon), { ID_CANCEL }) },
        { "tray, shown", trayMenu(true, recent(0)),
            concat(concat({ ID_TRAY_HIDE, 0 }, kCommon), { ID_CANCEL }) },
    };
    for (const Case &c : cases)
        EXPECT_EQ(ids(c.menu), c.expected) << c.name;

    EXPECT_EQ(contextMenu(true, recent(0))[5].text, QStringLiteral(u"ページ印刷の設定 \tCtrl+I"));
    // The tray's two leading items shift the print-settings item from index 5 to 7, and its label
    // differs from the context menu's.
    EXPECT_EQ(trayMenu(true, recent(0))[7].text, QStringLiteral(u"ページ印刷設定 \tCtrl+I"));
    EXPECT_EQ(trayMenu(false, recent(0))[0].text, QStringLiteral(u"表示"));
    EXPECT_EQ(trayMenu(true, recent(0))[0].text, QStringLiteral(u"最小化"));
    EXPECT_EQ(contextMenu(false, recent(0)).back().text, QStringLiteral(u"終了（同時に保存） \tEsc"));
}

TEST(MainMenus, RecentFilesLeadTheirSubmenuUpToTheFirstEmptyEntry)
{
    auto gap = recent(10);
    // A gap at slot 3 ends the list there, so the paths after it are not shown.
    gap[3].clear();
    const struct Case
    {
        std::array<std::string, kRecentFiles> files;
        int shown;
    } cases[] = { { recent(0), 0 }, { recent(1), 1 }, { recent(10), 10 }, { gap, 3 } };
    for (const Case &c : cases) {
        for (const Menu &menu : { contextMenu(true, c.files), trayMenu(false, c.files) }) {
            // The sub-menu is second in the context menu and fourth in the tray menu. It holds the
            // shown paths, then a separator, then the delete-recent item, so it has shown + 2
            // entries.
            const MenuItem &sub = menu[menu[0].id == ID_FILE_OPEN ? 1 : 3];
            ASSERT_EQ(sub.text, QStringLiteral(u"最近使ったファイル"));
            ASSERT_EQ(sub.submenu.size(), static_cast<std::size_t>(c.shown + 2));
            for (int i = 0; i < c.shown; ++i) {
                EXPECT_EQ(sub.submenu[static_cast<std::size_t>(i)].id, ID_RECENT_FILE0 + i);
                EXPECT_EQ(sub.submenu[static_cast<std::size_t>(i)].text,
                    QString::fromStdString(c.files[static_cast<std::size_t>(i)]));
            }
            EXPECT_TRUE(sub.submenu[static_cast<std::size_t>(c.shown)].isSeparator());
            EXPECT_EQ(sub.submenu.back().id, ID_DELETE_RECENT);
        }
    }
}

TEST(MainMenus, BuiltMenuCarriesCommandIdsAndShowsPathsAsText)
{
    std::array<std::string, kRecentFiles> files;
    files[0] = cp932::encode(u"/home/u/A&B 予定.CSV");
    std::unique_ptr<QMenu> menu(buildMenu(contextMenu(false, files), nullptr));
    const QList<QAction *> actions = menu->actions();
    // Each item, sub-menu included, becomes exactly one action.
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(contextMenu(false, files).size()));
    EXPECT_EQ(actions[0]->data().toInt(), ID_FILE_OPEN);
    EXPECT_EQ(actions.back()->data().toInt(), ID_CANCEL);
    EXPECT_TRUE(actions[4]->isSeparator());

    QMenu *sub = actions[1]->menu();
    ASSERT_NE(sub, nullptr);
    QAction *path = sub->actions().at(0);
    EXPECT_EQ(path->data().toInt(), ID_RECENT_FILE0);
    // "&&" shows one ampersand; nothing in a path turns into a shortcut letter.
    EXPECT_EQ(path->text(), QStringLiteral(u"/home/u/A&&B 予定.CSV"));
    // With one path, the sub-menu holds the path, a separator and the delete-recent item at index
    // 2.
    EXPECT_EQ(sub->actions().at(2)->data().toInt(), ID_DELETE_RECENT);
}

} // namespace
