#include "platform/ScreenArea.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

// A window's stored place on the one screen of the test display: kept where any of its title bar can be
// taken, moved onto the work area where none can.
TEST(ScreenArea, AStoredPlaceIsKeptWhileItsTitleBarCanBeReached)
{
    const QRect work = screenarea::primaryWorkArea();
    ASSERT_FALSE(work.isEmpty());
    const QSize size(400, 300);
    struct Case
    {
        const char *name;
        QPoint stored;
        QPoint opens;
    };
    const Case cases[] = {
        { "on the screen", work.topLeft() + QPoint(6, 6), work.topLeft() + QPoint(6, 6) },
        { "partly left of it", work.topLeft() + QPoint(-200, 50), work.topLeft() + QPoint(-200, 50) },
        { "a monitor to the right that is gone", QPoint(work.right() + 1000, work.top() + 100),
            QPoint(work.right() + 1 - size.width(), work.top() + 100) },
        { "far above", QPoint(work.left() + 10, work.top() - 5000), QPoint(work.left() + 10, work.top()) },
        { "a sliver at the right edge", QPoint(work.right() - 5, work.top() + 10),
            QPoint(work.right() + 1 - size.width(), work.top() + 10) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(screenarea::withinReach(c.stored, size), c.opens);
    }
}
