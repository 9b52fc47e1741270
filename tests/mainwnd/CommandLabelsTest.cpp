// The labels the menus show for every command, with their keys, and the one key of the main window that no
// other test presses: Ctrl+Q, with the end of the Ctrl latch it leaves behind.
#include "mainwnd/MainMenus.h"
#include "tests/mainwnd/MainWindowFixture.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QTimer>

#include <functional>
#include <map>

namespace {

using namespace mainmenus;

// Every item's label by command id; the recent-files sub-menu is checked by its title.
std::map<int, QString> labels(const Menu &menu)
{
    std::map<int, QString> out;
    for (const MenuItem &it : menu)
        if (!it.isSeparator() && it.submenu.empty())
            out[it.id] = it.text;
    return out;
}

TEST(CommandLabels, EveryMenuItemShowsItsExactLabelAndKey)
{
    // Full-width brackets and slashes, the space before the tab, and the key after it, exactly as shown.
    const std::map<int, QString> shared = {
        { ID_FILE_OPEN, QStringLiteral(u"ファイルを開く／新規作成 \tCtrl+O") },
        { ID_FILE_SAVE, QStringLiteral(u"保存（上書き） \tF5") },
        { ID_FILE_SAVE_AS, QStringLiteral(u"別のファイル名で保存 \tCtrl+B") },
        { ID_PRINT_PREVIEW, QStringLiteral(u"ページ印刷プレビュー \tCtrl+M") },
        { ID_PRINT_PAGE, QStringLiteral(u"ページ印刷 \tCtrl+P") },
        { ID_TOKUTEIBI, QStringLiteral(u"特定日登録 \tCtrl+F") },
        { ID_STYLE, QStringLiteral(u"スタイル設定 \tCtrl+S") },
        { ID_ALBUM_STYLE, QStringLiteral(u"デイリーアルバムのスタイル設定 \tCtrl+A") },
        { ID_ICHIRAN, QStringLiteral(u"データ一覧表示・検索 \tCtrl+R") },
        { ID_NENRIN, QStringLiteral(u"devidid表示 \tCtrl+Y") },
        { ID_HELP, QStringLiteral(u"ヘルプ \tCtrl+H") },
        { ID_ABOUT, QStringLiteral(u"バージョン情報 \tCtrl+J") },
        { ID_CANCEL, QStringLiteral(u"終了（同時に保存） \tEsc") },
    };
    auto with = [&shared](std::initializer_list<std::pair<const int, QString>> more) {
        std::map<int, QString> m = shared;
        m.insert(more);
        return m;
    };
    const std::array<std::string, kRecentFiles> noFiles {};
    const struct Case
    {
        const char *name;
        Menu menu;
        std::map<int, QString> expected;
    } cases[] = {
        { "context, no title bar", contextMenu(false, noFiles),
            with({ { ID_PRINT_SETTINGS, QStringLiteral(u"ページ印刷の設定 \tCtrl+I") },
                { ID_MINIMIZE, QStringLiteral(u"最小化 \tCtrl+Q") } }) },
        { "tray, hidden", trayMenu(false, noFiles),
            with({ { ID_PRINT_SETTINGS, QStringLiteral(u"ページ印刷設定 \tCtrl+I") },
                { ID_TRAY_SHOW, QStringLiteral(u"表示") } }) },
        { "tray, shown", trayMenu(true, noFiles),
            with({ { ID_PRINT_SETTINGS, QStringLiteral(u"ページ印刷設定 \tCtrl+I") },
                { ID_TRAY_HIDE, QStringLiteral(u"最小化") } }) },
    };
    for (const Case &c : cases) {
        const std::map<int, QString> got = labels(c.menu);
        EXPECT_EQ(got.size(), c.expected.size()) << c.name;
        for (const auto &[id, text] : c.expected) {
            const auto it = got.find(id);
            ASSERT_NE(it, got.end()) << c.name << ": no item " << id;
            EXPECT_EQ(it->second, text) << c.name << ": item " << id;
        }
        for (const MenuItem &it : c.menu) {
            if (it.submenu.empty())
                continue;
            EXPECT_EQ(it.text, QStringLiteral(u"最近使ったファイル")) << c.name;
            EXPECT_EQ(it.submenu.back().text, QStringLiteral(u"ファイル履歴の削除")) << c.name;
        }
    }
}

using CommandKeysTest = MainWindowTest;

// Ctrl+Q minimises the main window. The key-up of Ctrl then goes elsewhere, so the latch ends with the
// window's going (minimised, hidden, another window active) or with a key that comes without Ctrl: a letter
// typed afterwards is typed, never taken as a command.
TEST_F(CommandKeysTest, TheCtrlLatchEndsWhereItsKeyUpCannotArrive)
{
    struct Case
    {
        const char *name;
        std::function<void(CHiyomiDlg &, QWidget &other)> away; // with Ctrl (and Shift) held
        std::function<void(CHiyomiDlg &)> back;
    };
    const Case cases[] = {
        { "Ctrl+Q",
            [](CHiyomiDlg &d, QWidget &) {
                QTest::keyPress(&d, Qt::Key_Q, Qt::ControlModifier);
                QApplication::processEvents();
                EXPECT_TRUE(d.windowState().testFlag(Qt::WindowMinimized));
            },
            [](CHiyomiDlg &d) { d.showNormal(); } },
        { "hidden", [](CHiyomiDlg &d, QWidget &) { d.hide(); }, [](CHiyomiDlg &d) { d.show(); } },
        { "deactivated",
            [](CHiyomiDlg &, QWidget &other) {
                other.show();
                QApplication::setActiveWindow(&other);
            },
            [](CHiyomiDlg &d) { QApplication::setActiveWindow(&d); } },
        // Nothing tells the window: the next key arrives without Ctrl held.
        { "key-up unseen", [](CHiyomiDlg &, QWidget &) {}, [](CHiyomiDlg &) {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open();
        QApplication::setActiveWindow(dlg.get());
        QWidget other;
        other.resize(100, 100);
        QTest::keyPress(dlg.get(), Qt::Key_Control);
        QTest::keyPress(dlg.get(), Qt::Key_Shift, Qt::ControlModifier);
        ASSERT_EQ(dlg->m_ctrlDown, 1);
        c.away(*dlg, other);
        if (std::string(c.name) != "key-up unseen") {
            EXPECT_EQ(dlg->m_ctrlDown, 0);
            EXPECT_EQ(dlg->m_shiftDown, 0);
        }
        c.back(*dlg);
        QApplication::processEvents();

        // Any dialog a letter opened is counted and closed.
        int opened = 0;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&opened] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                ++opened;
                d->reject();
            }
        });
        closer.start(0);
        typeAtEnd(dayCell(3), QStringLiteral("sr"));
        closer.stop();
        EXPECT_EQ(dayCell(3)->toPlainText(), QStringLiteral("sr"));
        EXPECT_EQ(opened, 0);
        EXPECT_EQ(dlg->m_ctrlDown, 0);
        EXPECT_TRUE(rec.boxes.empty()) << rec.texts().join("|").toStdString();
        dlg.reset();
        QFile::remove(dir.file("Hiyomi.CSV"));
    }
}

} // namespace
