/*
 * Works out where the main window opens and keeps that place in the profile file. `defaults`
 * centres a scaled 720 x 480 client area, and `clamp` pulls any placement back inside the work
 * area, counting the frame both times. `read` and `write` carry the four keys through the profile
 * file. `placeWindow` applies a placement function at once with today's frame guess, and its
 * `FrameWatch` filter applies it again at the first exposure if the real frame differs.
 */
#include "mainwnd/WindowPlacement.h"

#include "platform/ProfileFile.h"

#include <QEvent>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include <algorithm>

// Adding 0.5 and then truncating toward zero rounds positive halves up but negative halves toward
// zero: 2.5 gives 3, while -2.5 gives -2.
int WindowPlacement::round(double x)
{
    return static_cast<int>(x + 0.5);
}

WindowPlacement WindowPlacement::defaults(const QRect &workArea, double scale, const QMargins &frame)
{
    const int frameWidth = frame.left() + frame.right();
    const int frameHeight = frame.top() + frame.bottom();
    WindowPlacement p;
    // The outer `min` runs last, so a work area narrower than 600 plus the frame gives a width
    // below `kMinWidth`. For scale 1.5 on a 1920-wide area with an 8 + 8 frame: max(1080, 600) =
    // 1080, min(1080, 1904) = 1080.
    p.width = std::min(std::max(round(720 * scale), kMinWidth), workArea.width() - frameWidth);
    p.height = std::min(std::max(round(480 * scale), kMinHeight), workArea.height() - frameHeight);
    // Continuing that example: (1920 - (1080 + 16)) / 2 = 412, so the outer window is centred.
    p.left = workArea.x() + (workArea.width() - (p.width + frameWidth)) / 2;
    p.top = workArea.y() + (workArea.height() - (p.height + frameHeight)) / 2;
    return p;
}

WindowPlacement WindowPlacement::clamp(WindowPlacement p, const QRect &workArea, const QMargins &frame)
{
    const int frameWidth = frame.left() + frame.right();
    const int frameHeight = frame.top() + frame.bottom();
    const int right = workArea.x() + workArea.width();
    const int bottom = workArea.y() + workArea.height();
    // The upper bound is applied before the lower one, so on a too-small area the work area's own
    // corner wins. Example with a 1920 x 1040 area and no frame: left 1500 becomes 1320, and a
    // width of 800 then shrinks to 1920 - 1320 = 600.
    if (p.left > right - (kMinWidth + frameWidth))
        p.left = right - (kMinWidth + frameWidth);
    if (p.left < workArea.x())
        p.left = workArea.x();
    if (p.top > bottom - (kMinHeight + frameHeight))
        p.top = bottom - (kMinHeight + frameHeight);
    if (p.top < workArea.y())
        p.top = workArea.y();
    if (p.width < kMinWidth)
        p.width = kMinWidth;
    // This upper bound uses the already clamped left and comes after the minimum, so it may still
    // cut the width below 600.
    if (p.width > right - p.left - frameWidth)
        p.width = right - p.left - frameWidth;
    if (p.height < kMinHeight)
        p.height = kMinHeight;
    if (p.height > bottom - p.top - frameHeight)
        p.height = bottom - p.top - frameHeight;
    return p;
}

WindowPlacement WindowPlacement::read(
    const ProfileFile &ini, const QRect &workArea, double scale, const QMargins &frame)
{
    const WindowPlacement d = defaults(workArea, scale, frame);
    WindowPlacement p;
    // Each key falls back to its own default, so a file holding only some keys mixes stored and
    // default values.
    p.left = ini.readInt("Settings", "WindowLeft", d.left);
    p.top = ini.readInt("Settings", "WindowTop", d.top);
    p.width = ini.readInt("Settings", "WindowWidth", d.width);
    p.height = ini.readInt("Settings", "WindowHeight", d.height);
    return clamp(p, workArea, frame);
}

void WindowPlacement::write(ProfileFile &ini, const QRect &frame, int trayIcon)
{
    ini.writeInt("Settings", "WindowLeft", frame.left());
    ini.writeInt("Settings", "WindowTop", frame.top());
    ini.writeInt("Settings", "WindowWidth", frame.width());
    ini.writeInt("Settings", "WindowHeight", frame.height());
    ini.writeInt("Settings", "TrayIcon", trayIcon);
}

QMargins windowFrameOf(const QWidget *window)
{
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    const QMargins shown(inner.left() - outer.left(), inner.top() - outer.top(),
        outer.right() - inner.right(), outer.bottom() - inner.bottom());
    // Before the window manager frames the window, both geometries match and the margins are null.
    // A frameless window keeps that zero frame.
    if (!shown.isNull() || (window->windowFlags() & Qt::FramelessWindowHint))
        return shown;
    const int border = window->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window);
    const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    // The estimate puts the border on every side, with the title bar added on top.
    return QMargins(border, title + border, border, border);
}

namespace {

// Waits for the first exposure of a window: by then the window manager has framed it.
class FrameWatch : public QObject
{
public:
    // The window is the parent, so the watcher dies with the window even if it is never exposed.
    FrameWatch(QWidget *window, QMargins used, std::function<QRect(const QMargins &)> placement)
        : QObject(window)
        , m_window(window)
        , m_used(used)
        , m_placement(std::move(placement))
    { }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && m_window->isVisible()) {
            const QMargins frame = windowFrameOf(m_window);
            // The window is placed a second time only when the frame guessed at first proves
            // wrong.
            if (frame != m_used) {
                const QRect r = m_placement(frame);
                m_window->move(r.topLeft());
                m_window->resize(r.size());
            }
            // The first visible exposure ends the watch, so later exposures never move the window.
            watched->removeEventFilter(this);
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_window;
    QMargins m_used;
    std::function<QRect(const QMargins &)> m_placement;
};

} // namespace

void placeWindow(QWidget *window, std::function<QRect(const QMargins &frame)> placement)
{
    const QMargins frame = windowFrameOf(window);
    const QRect r = placement(frame);
    window->move(r.topLeft());
    window->resize(r.size());
    window->winId(); // the native window exists, so its exposure can be watched
    // Without a native handle no watcher is installed, and the first placement stays.
    if (QWindow *handle = window->windowHandle())
        handle->installEventFilter(new FrameWatch(window, frame, std::move(placement)));
}
