/*
 * Builds the menus as plain MenuItem trees and then turns them into QMenus. The context and tray
 * menus both take the shared block from commonItems and add their own first or last items, and
 * fillMenu walks a tree recursively, giving each leaf action its command id as data.
 */
#include "mainwnd/MainMenus.h"

#include "platform/Cp932.h"

#include <QMenu>

namespace mainmenus {
namespace {

MenuItem item(int id, const char16_t *text)
{
    // Text is UTF-16 without any "&" handling, so an "&" in these fixed labels still marks an
    // accelerator.
    return MenuItem { id, QString::fromUtf16(text), {} };
}

MenuItem separator()
{
    // Id 0, no text and no sub-items: exactly what isSeparator tests for.
    return MenuItem {};
}

// The recent files first (the leading entries up to the first empty one), then the separator and the
// history command.
MenuItem recentSubmenu(const std::array<std::string, kRecentFiles> &recentFiles)
{
    MenuItem sub { 0, QStringLiteral(u"最近使ったファイル"), {} };
    // Entry i gets id 1568 + i; an empty entry ends the list, so a later non-empty one after a gap
    // is never shown.
    for (int i = 0; i < kRecentFiles && !recentFiles[static_cast<std::size_t>(i)].empty(); ++i)
        sub.submenu.push_back(
            MenuItem { ID_RECENT_FILE0 + i, cp932::decode(recentFiles[static_cast<std::size_t>(i)]), {} });
    // The separator and the delete command are always added, so with no recent files the submenu
    // holds just these two and still counts as a submenu.
    sub.submenu.push_back(separator());
    sub.submenu.push_back(item(ID_DELETE_RECENT, u"ファイル履歴の削除"));
    return sub;
}

// Everything from the open command to the version box; the context menu and the tray menus share it and
// differ only in the label of the print settings.
Menu commonItems(const std::array<std::string, kRecentFiles> &recentFiles, const char16_t *printSettings)
{
    return {
        item(ID_FILE_OPEN, u"ファイルを開く／新規作成 \tCtrl+O"),
        recentSubmenu(recentFiles),
        item(ID_FILE_SAVE, u"保存（上書き） \tF5"),
        item(ID_FILE_SAVE_AS, u"別のファイル名で保存 \tCtrl+B"),
        separator(),
        item(ID_PRINT_SETTINGS, printSettings),
        item(ID_PRINT_PREVIEW, u"ページ印刷プレビュー \tCtrl+M"),
        item(ID_PRINT_PAGE, u"ページ印刷 \tCtrl+P"),
        separator(),
        item(ID_TOKUTEIBI, u"特定日登録 \tCtrl+F"),
        item(ID_STYLE, u"スタイル設定 \tCtrl+S"),
        item(ID_ALBUM_STYLE, u"デイリーアルバムのスタイル設定 \tCtrl+A"),
        separator(),
        item(ID_ICHIRAN, u"データ一覧表示・検索 \tCtrl+R"),
        item(ID_NENRIN, u"devidid表示 \tCtrl+Y"),
        item(ID_HELP, u"ヘルプ \tCtrl+H"),
        item(ID_ABOUT, u"バージョン情報 \tCtrl+J"),
        separator(),
    };
}

} // namespace

Menu contextMenu(bool titleBarShown, const std::array<std::string, kRecentFiles> &recentFiles)
{
    Menu menu = commonItems(recentFiles, u"ページ印刷の設定 \tCtrl+I");
    // Without a title bar this item is the only way to minimise from the menu.
    if (!titleBarShown) {
        menu.push_back(item(ID_MINIMIZE, u"最小化 \tCtrl+Q"));
        menu.push_back(separator());
    }
    menu.push_back(item(ID_CANCEL, u"終了（同時に保存） \tEsc"));
    return menu;
}

Menu trayMenu(bool windowShown, const std::array<std::string, kRecentFiles> &recentFiles)
{
    // The toggle item comes first and the shared block after it, the reverse of the context menu's
    // order.
    Menu menu { windowShown ? item(ID_TRAY_HIDE, u"最小化") : item(ID_TRAY_SHOW, u"表示"), separator() };
    const Menu common = commonItems(recentFiles, u"ページ印刷設定 \tCtrl+I");
    menu.insert(menu.end(), common.begin(), common.end());
    menu.push_back(item(ID_CANCEL, u"終了（同時に保存） \tEsc"));
    return menu;
}

QMenu *buildMenu(const Menu &menu, QWidget *parent)
{
    auto *qmenu = new QMenu(parent);
    fillMenu(qmenu, menu);
    return qmenu;
}

void fillMenu(QMenu *qmenu, const Menu &menu)
{
    for (const MenuItem &it : menu) {
        if (it.isSeparator()) {
            qmenu->addSeparator();
        } else if (!it.submenu.empty()) {
            // The submenu is parented to the menu holding it and goes when that menu is deleted.
            QMenu *sub = buildMenu(it.submenu, qmenu);
            sub->setTitle(it.text);
            qmenu->addMenu(sub);
        } else {
            QString text = it.text;
            // Only recent-file paths are escaped: "A&B.CSV" becomes "A&&B.CSV" and shows a literal
            // "&".
            if (it.id >= ID_RECENT_FILE0 && it.id < ID_RECENT_FILE0 + kRecentFiles)
                text.replace(QLatin1Char('&'), QStringLiteral("&&"));
            // The caller reads the command id back from the triggered action's data.
            qmenu->addAction(text)->setData(it.id);
        }
    }
}

} // namespace mainmenus
