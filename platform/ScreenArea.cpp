/*
 * Places windows on the desktop: withinReach keeps a stored position while some screen shows at
 * least kGripWidth by kGripHeight of its title bar, and otherwise clamps it into primaryWorkArea,
 * which falls back from available to full geometry to a fixed rectangle.
 */
#include "platform/ScreenArea.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace screenarea {

namespace {

// Enough of a title bar to take it with the mouse.
constexpr int kGripWidth = 40;
constexpr int kGripHeight = 10;
constexpr int kTitleBarHeight = 30;

} // namespace

QRect primaryWorkArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (screen && !screen->availableGeometry().isEmpty())
        return screen->availableGeometry();
    if (screen && !screen->geometry().isEmpty())
        return screen->geometry();
    return QRect(0, 0, 1280, 1024);
}

QPoint withinReach(QPoint topLeft, QSize size)
{
    const QRect titleBar(topLeft, QSize(std::max(size.width(), 1), kTitleBarHeight));
    for (const QScreen *s : QGuiApplication::screens()) {
        const QRect onScreen = titleBar & s->availableGeometry();
        if (onScreen.width() >= kGripWidth && onScreen.height() >= kGripHeight)
            return topLeft;
    }
    const QRect work = primaryWorkArea();
    // The right-edge limit is applied before the left, so a window wider than the work area starts
    // at its left edge; with a work area of 0..1279, width 400 and x 2000, x becomes 880.
    const int x = std::max(work.left(), std::min(topLeft.x(), work.right() + 1 - size.width()));
    const int y = std::max(work.top(), std::min(topLeft.y(), work.bottom() + 1 - size.height()));
    return { x, y };
}

} // namespace screenarea
