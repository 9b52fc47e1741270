#include "mainwnd/CDlgScale.h"
#include "mainwnd/WindowPlacement.h"
#include "platform/DialogUnits.h"
#include "tests/mainwnd/MainWindowFixture.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

// The probe's font is measured on a thread while the window builds its controls: what it gives is the
// height of 200 dialog units in that font, as measured here, also when asked a second time.
TEST(ScaleProbeTest, MeasuredAheadIsTheDialogFontsHeight)
{
    CDlgScale probe;
    const int direct = DialogUnits(probe.font()).y(200);
    ASSERT_GT(direct, 0);
    EXPECT_EQ(probe.clientHeight(), direct);
    EXPECT_EQ(probe.clientHeight(), direct);
}

// The scale is there before the window is placed: with no place stored, the window takes the size the
// measured scale gives, not the size of no scale at all.
TEST_F(MainWindowTest, WindowIsPlacedWithTheMeasuredScale)
{
    CHiyomiDlg &w = open();
    CDlgScale probe;
    EXPECT_DOUBLE_EQ(w.m_scale, probe.clientHeight() / 320.0);
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    const QMargins frame(w.geometry().left() - w.frameGeometry().left(),
        w.geometry().top() - w.frameGeometry().top(), w.frameGeometry().right() - w.geometry().right(),
        w.frameGeometry().bottom() - w.geometry().bottom());
    const WindowPlacement expected = WindowPlacement::defaults(work, w.m_scale, frame);
    ASSERT_NE(expected.width, WindowPlacement::defaults(work, 0, frame).width) << "the scale must show";
    EXPECT_EQ(w.width(), expected.width);
    EXPECT_EQ(w.height(), expected.height);
}

} // namespace
