// The month and save buttons as the user meets them: the arrow that opened the jump, their tooltips over an
// inactive window, and the jump dialog's own border.
#include "mainwnd/CBtnLeft.h"
#include "mainwnd/CBtnRight.h"
#include "mainwnd/CBtnSave.h"
#include "mainwnd/CBtnSaveNow.h"
#include "mainwnd/CDlgTsukiJump.h"
#include "records/DataFileGuard.h"
#include "tests/mainwnd/MainWindowFixture.h"

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <chrono>
#include <thread>

namespace {

using MonthButtonsTest = MainWindowTest;

COLORREF pixelOf(QWidget *w, const QPoint &at)
{
    return fromQColor(w->grab().toImage().pixelColor(at));
}

// A press held on an arrow opens the jump, which takes the release: the arrow is drawn at rest as soon as
// the dialog opens and after it closes.
TEST_F(MonthButtonsTest, TheHeldArrowIsDrawnReleasedOnceTheJumpOpens)
{
    open();
    for (const bool left : { true, false }) {
        SCOPED_TRACE(left ? "left" : "right");
        ShapedButton *arrow
            = left ? static_cast<ShapedButton *>(dlg->m_btnLeft.data()) : dlg->m_btnRight.data();
        ASSERT_NE(arrow, nullptr);
        const QPoint inside(left ? 14 : 6, 10);
        const COLORREF shape = dlg->m_page.m_currentColours.saturday;
        const COLORREF pressed = ShapedButton::pressedFill(dlg->m_page.m_currentColours.background, shape);
        ASSERT_NE(shape, pressed);

        QTest::mousePress(arrow, Qt::LeftButton, {}, inside);
        EXPECT_TRUE(dlg->isTimerActive(CHiyomiDlg::TIMER_HOLD_JUMP));
        EXPECT_EQ(pixelOf(arrow, inside), pressed);
        CDlgTsukiJump *jump = &dlg->tsukiJumpDialog();
        bool downWhileOpen = true;
        COLORREF fillWhileOpen = 0;
        QTimer::singleShot(0, jump, [&] {
            downWhileOpen = arrow->isDown();
            fillWhileOpen = pixelOf(arrow, inside);
            // The release goes to the dialog, as the window system delivers it.
            QTest::mouseRelease(jump, Qt::LeftButton, {}, QPoint(2, 2));
            jump->reject();
        });
        dlg->OnTimer(CHiyomiDlg::TIMER_HOLD_JUMP);
        EXPECT_FALSE(downWhileOpen);
        EXPECT_EQ(fillWhileOpen, shape);
        EXPECT_FALSE(arrow->isDown());
        EXPECT_EQ(pixelOf(arrow, inside), shape);
        EXPECT_EQ(shown(), 202604);
    }
}

// A machine that stopped the program (swapping, a stopped process) lets the hold timer fire as it runs
// again, ahead of the release that came in time: the click steps the month, and the jump does not open.
TEST_F(MonthButtonsTest, AClickWhoseReleaseWaitsBehindALateHoldTimerStepsTheMonth)
{
    open();
    for (const bool left : { true, false }) {
        SCOPED_TRACE(left ? "left" : "right");
        ShapedButton *arrow
            = left ? static_cast<ShapedButton *>(dlg->m_btnLeft.data()) : dlg->m_btnRight.data();
        const int before = shown();
        QTest::mousePress(arrow, Qt::LeftButton, {}, QPoint(left ? 14 : 6, 10));
        std::this_thread::sleep_for(std::chrono::milliseconds(1500)); // stopped, the release on its way
        bool jumped = false;
        CDlgTsukiJump *jump = &dlg->tsukiJumpDialog();
        QTimer::singleShot(0, jump, [&] {
            jumped = jump->isVisible();
            jump->reject();
        });
        dlg->OnTimer(CHiyomiDlg::TIMER_HOLD_JUMP); // as the program runs again
        QTest::mouseRelease(arrow, Qt::LeftButton, {}, QPoint(left ? 14 : 6, 10));
        QTest::qWait(300);
        EXPECT_FALSE(jumped);
        EXPECT_FALSE(dlg->isTimerActive(CHiyomiDlg::TIMER_HOLD_JUMP));
        EXPECT_EQ(shown(), left ? 202603 : 202605) << before;
        QTest::keyClick(dlg.get(), Qt::Key_F11);
    }
    // A press still held when the late timer fires opens the jump a moment later.
    QTest::mousePress(dlg->m_btnRight.data(), Qt::LeftButton, {}, QPoint(6, 10));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    CDlgTsukiJump *jump = &dlg->tsukiJumpDialog();
    bool opened = false;
    QTimer::singleShot(500, jump, [&] {
        opened = jump->isVisible();
        jump->reject();
    });
    dlg->OnTimer(CHiyomiDlg::TIMER_HOLD_JUMP);
    QTest::qWait(700);
    EXPECT_TRUE(opened);
}

// The tooltips show over the buttons while another window is the active one.
// A click whose save is refused leaves its box up, and the window manager may resize the window under it
// (a frame dragged): the buttons are made again for the new size, and the one whose click waits under the
// box goes only once the box has closed.
TEST_F(MonthButtonsTest, AButtonRebuiltUnderTheBoxOfItsOwnClickLivesUntilTheBoxCloses)
{
    open();
    for (const bool arrow : { true, false }) {
        SCOPED_TRACE(arrow ? "arrow" : "save now");
        typeAtEnd(dayCell(20), QStringLiteral("x"));
        dlg->OnTimer(CHiyomiDlg::TIMER_SHAPE_SAVE);
        QPointer<QWidget> button = arrow ? static_cast<QWidget *>(dlg->m_btnRight.data())
                                         : static_cast<QWidget *>(dlg->m_btnSaveNow.data());
        ASSERT_TRUE(button);
        // A file that did not load is never written over: the save says so at once.
        datafileguard::protect(dlg->m_FilePath, datafileguard::Reason::NotLoaded);
        bool aliveUnderTheBox = false;
        rec.boxes.clear();
        rec.whileUp = [&](const msgbox::Request &) {
            dlg->resize(dlg->width() + 10, dlg->height());
            // The box's own loop runs meanwhile.
            QTest::qWait(50);
            aliveUnderTheBox = !button.isNull();
        };
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, 10));
        rec.whileUp = nullptr;
        EXPECT_FALSE(rec.boxes.empty());
        EXPECT_TRUE(aliveUnderTheBox);
        QTest::qWait(200);
        EXPECT_TRUE(button.isNull());
        datafileguard::release(dlg->m_FilePath);
        ready();
    }
}

TEST_F(MonthButtonsTest, TooltipsShowWhileTheWindowIsInactive)
{
    open();
    QWidget other;
    other.resize(120, 80);
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_FALSE(dlg->isActiveWindow());
    struct Case
    {
        QWidget *button;
        QPoint at;
        QString text;
    };
    const Case cases[] = {
        { dlg->m_btnLeft, QPoint(14, 10), QStringLiteral(u"思い出の過去へ") },
        { dlg->m_btnRight, QPoint(6, 10), QStringLiteral(u"希望の未来へ") },
        { dlg->m_btnSave, QPoint(9, 9), QStringLiteral(u"大切に保存") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        ASSERT_NE(c.button, nullptr);
        // Moves as the window system reports them to the window, whatever else lies on the screen.
        QToolTip::hideText();
        QTest::mouseMove(dlg->windowHandle(), QPoint(5, dlg->height() / 2));
        ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000));
        QTest::mouseMove(dlg->windowHandle(), c.button->mapTo(dlg.get(), c.at));
        EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 3000));
        EXPECT_EQ(QToolTip::text(), c.text);
    }
    QToolTip::hideText();
}

// The jump dialog has no caption but a thin border of its own, one pixel in the text colour.
TEST(MonthJumpDialog, HasAThinBorderAndNoCaption)
{
    CDlgTsukiJump jump;
    jump.m_era = 0;
    jump.m_year = 2026;
    jump.m_month = 3;
    jump.OnInitDialog(nullptr);
    EXPECT_TRUE(jump.windowFlags().testFlag(Qt::FramelessWindowHint));
    const QImage img = jump.grab().toImage();
    const QColor border = jump.palette().color(QPalette::WindowText);
    const QColor face = jump.palette().color(QPalette::Window);
    ASSERT_NE(border, face);
    const int w = img.width();
    const int h = img.height();
    for (const QPoint &p : { QPoint(0, 0), QPoint(w / 2, 0), QPoint(w - 1, 1), QPoint(w - 1, h - 1),
             QPoint(w / 2, h - 1), QPoint(0, h / 2) })
        EXPECT_EQ(img.pixelColor(p), border) << p.x() << "," << p.y();
    EXPECT_EQ(img.pixelColor(1, h / 2), face);
    EXPECT_EQ(img.pixelColor(w / 2, 1), face);
}

} // namespace

// The jump dialog is kept and opened again: each opening starts on its first field, whatever field the
// last one was left in (a year typed after a Tab once went into the arrows, and Enter jumped to the old one).
TEST(MonthJumpDialog, EachOpeningStartsOnItsFirstField)
{
    CDlgTsukiJump jump;
    jump.m_era = 0;
    jump.m_year = 2026;
    jump.m_month = 3;
    std::vector<QWidget *> first;
    for (int opening = 0; opening < 2; ++opening) {
        QTimer::singleShot(0, &jump, [&] {
            EXPECT_TRUE(QTest::qWaitForWindowActive(&jump));
            first.push_back(QApplication::focusWidget());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_NE(QApplication::focusWidget(), first.back());
            jump.reject();
        });
        jump.DoModal(nullptr);
    }
    ASSERT_EQ(first.size(), 2u);
    EXPECT_NE(first[0], nullptr);
    EXPECT_EQ(first[1], first[0]);
}
