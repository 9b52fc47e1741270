#include "mainwnd/MainMenus.h"
#include "mainwnd/MonthRange.h"
#include "mainwnd/MouseAreas.h"
#include "tests/mainwnd/MainWindowFixture.h"

#include <QApplication>
#include <QMenu>
#include <QTimer>

#include <vector>

namespace {

TEST(MouseAreas, CornerSaveAndMaximiseLine)
{
    const struct Case
    {
        int x, y;
        bool corner;
    } corners[] = {
        { 783, 583, true }, // inside the 16-pixel square of an 800 x 600 window
        { 775, 575, false }, // on its outer edge (open interval)
        { 776, 576, true },
        { 791, 591, false }, // on its inner edge
        { 790, 590, true },
        { 400, 583, false },
    };
    for (const Case &c : corners)
        EXPECT_EQ(mouseareas::inCornerSave(c.x, c.y, 800, 600), c.corner) << c.x << "," << c.y;

    EXPECT_TRUE(mouseareas::togglesMaximise(768, 800)); // 0.96 x 800 = 768
    EXPECT_FALSE(mouseareas::togglesMaximise(769, 800));
    EXPECT_TRUE(mouseareas::togglesMaximise(0, 800));
}

TEST(MouseAreas, WheelStepsByDirectionShiftAndUpwardWithinTheBounds)
{
    using monthrange::offsetFor;
    const int last = offsetFor(2117, 11, 2026, 3);
    const int first = offsetFor(1989, 0, 2026, 3);
    const struct Case
    {
        int offset, delta;
        bool shift;
        int upward, expected;
    } cases[] = {
        { 0, 120, false, 0, 1 },
        { 0, -120, false, 0, -1 },
        { 0, 120, false, 1, -1 },
        { 0, -120, false, 1, 1 },
        { 0, 120, true, 0, 6 },
        { 0, -120, true, 1, 6 },
        { 0, 0, true, 0, 0 },
        { last, 120, false, 0, last },
        { last - 2, 120, true, 0, last },
        { first, -120, false, 0, first },
        { first + 1, -120, true, 0, first },
    };
    for (const Case &c : cases)
        EXPECT_EQ(mouseareas::wheelOffset(c.offset, c.delta, c.shift, c.upward, 2026, 3), c.expected)
            << c.offset << " " << c.delta << " " << c.shift << " " << c.upward;
}

TEST(MouseAreas, WheelPartsAreGatheredIntoNotches)
{
    const struct Case
    {
        const char *what;
        std::vector<int> deltas;
        int notches, rest;
    } cases[] = {
        { "a notch of a wheel", { -120 }, -1, 0 },
        { "two notches in one report", { 240 }, 2, 0 },
        { "a touchpad's stroke in parts", { 15, 15, 15, 15, 15, 15, 15, 15 }, 1, 0 },
        { "parts short of a notch", { 40, 40 }, 0, 80 },
        { "parts past a notch keep the rest", { 100, 100 }, 1, 80 },
        { "a turn back starts afresh", { 100, -30, -30 }, 0, -60 },
        { "and steps back only on a whole notch back", { 100, -60, -60 }, -1, 0 },
    };
    for (const Case &c : cases) {
        int gathered = 0, notches = 0;
        for (int d : c.deltas)
            notches += mouseareas::wheelNotches(gathered, d);
        EXPECT_EQ(notches, c.notches) << c.what;
        EXPECT_EQ(gathered, c.rest) << c.what;
    }
}

using MouseAndTrayTest = MainWindowTest;

// A point of the window's own background, clear of the cells and the buttons.
QPoint background(CHiyomiDlg &d)
{
    return QPoint(d.width() / 2, 3);
}

TEST_F(MouseAndTrayTest, WheelSavesTheTypedPageAndStepsTheMonth)
{
    open();
    typeAtEnd(dayCell(9), QStringLiteral("wheel"));
    QWheelEvent down(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(dlg.get(), &down);
    EXPECT_EQ(shown(), 202603);
    letTheWriteEnd();
    EXPECT_EQ(dlg->m_dirty, 0);
    EXPECT_NE(dir.readBytes("Hiyomi.CSV").find("2026,04,09,wheel"), std::string::npos);
}

// A touchpad sends a stroke as many small wheel reports: the stroke of one notch steps one month.
TEST_F(MouseAndTrayTest, ATouchpadStrokeOfOneNotchStepsOneMonth)
{
    open();
    const auto wheel = [&](int delta) {
        QWheelEvent e(QPointF(10, 10), QPointF(10, 10), QPoint(0, delta / 8), QPoint(0, delta), Qt::NoButton,
            Qt::NoModifier, Qt::ScrollUpdate, false);
        QApplication::sendEvent(dlg.get(), &e);
    };
    for (int i = 0; i < 7; ++i)
        wheel(-15);
    EXPECT_EQ(shown(), 202604);
    wheel(-15);
    EXPECT_EQ(shown(), 202603);
    for (int i = 0; i < 12; ++i)
        wheel(20);
    EXPECT_EQ(shown(), 202605);
}

TEST_F(MouseAndTrayTest, CornerSaveDoubleClickAndMiddleButton)
{
    open();
    typeAtEnd(dayCell(9), QStringLiteral("corner"));
    // Outside the corner square a release saves nothing, and the caret stays in the cell: typing goes on
    // there.
    QTest::mouseClick(dlg.get(), Qt::LeftButton, Qt::NoModifier, background(*dlg));
    EXPECT_EQ(dlg->m_dirty, 1);
    EXPECT_EQ(dlg->focusWidget(), dayCell(9));
    QTest::mouseClick(
        dlg.get(), Qt::LeftButton, Qt::NoModifier, QPoint(dlg->width() - 12, dlg->height() - 12));
    EXPECT_EQ(dlg->m_dirty, 0);
    EXPECT_NE(dir.readBytes("Hiyomi.CSV").find("2026,04,09,corner"), std::string::npos);

    // The middle button takes the caret out of the cells.
    dayCell(9)->setFocus();
    QTest::mouseClick(dlg.get(), Qt::MiddleButton, Qt::NoModifier, background(*dlg));
    EXPECT_EQ(dlg->focusWidget(), dlg.get());

    // Double click: the strip at the right does nothing; elsewhere it toggles maximised.
    QTest::mouseDClick(dlg.get(), Qt::LeftButton, Qt::NoModifier, QPoint(dlg->width() - 2, 3));
    EXPECT_FALSE(dlg->isMaximized());
    QTest::mouseDClick(dlg.get(), Qt::LeftButton, Qt::NoModifier, background(*dlg));
    EXPECT_TRUE(dlg->isMaximized());
    QTest::mouseDClick(dlg.get(), Qt::LeftButton, Qt::NoModifier, background(*dlg));
    EXPECT_FALSE(dlg->isMaximized());
}

TEST_F(MouseAndTrayTest, RightClickOpensTheContextMenuAndItsItemReachesTheCommand)
{
    open();
    QStringList texts;
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction *a : menu->actions())
            texts << a->text();
        for (QAction *a : menu->actions())
            if (a->data().toInt() == mainmenus::ID_HELP)
                menu->setActiveAction(a);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::mouseClick(dlg.get(), Qt::RightButton, Qt::NoModifier, background(*dlg));
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.first(), QStringLiteral(u"ファイルを開く／新規作成 \tCtrl+O"));
    // The title bar is shown: no minimise item.
    EXPECT_FALSE(texts.contains(QStringLiteral(u"最小化 \tCtrl+Q")));
    // The help command ran: the help page is missing in this program folder, which it says.
    EXPECT_TRUE(rec.texts().join("|").contains(QStringLiteral("Hiyomi.htm")));
}

TEST_F(MouseAndTrayTest, TrayShowAndHideFollowTheStateMachine)
{
    open();
    // Without a notification area (offscreen) no icon is added, so nothing can be hidden out of reach.
    dlg->addTrayIcon();
    EXPECT_EQ(dlg->m_trayIconAdded, 0);

    // The state machine itself, driven through its commands.
    dlg->m_trayVisible = 1;
    dlg->OnTrayHide();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->m_trayVisible, 0);

    // Ctrl+T's opaque state ends when the window comes back.
    dlg->m_Toumeido = 30;
    dlg->m_opaqueByKey = 1;
    dlg->OnTrayShow();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->m_trayVisible, 1);
    EXPECT_EQ(dlg->m_opaqueByKey, 0);
    EXPECT_NEAR(dlg->windowOpacity(), 0.7, 0.02);

    // A window hidden while the tray has gone comes back on the next tick.
    dlg->OnTrayHide();
    dlg->m_trayIconAdded = 1;
    dlg->OnTimer(CHiyomiDlg::TIMER_TICK);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->m_trayVisible, 1);

    // Minimise from the menu, with no tray: the window is only minimised, never hidden.
    dlg->OnMenuCommand(mainmenus::ID_MINIMIZE);
    QApplication::processEvents();
    EXPECT_TRUE(dlg->isVisible());
}

} // namespace
