#include "dialogs/AlbumPlacement.h"

#include "platform/ProfileFile.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <string>

namespace albumplacement {

namespace {

std::string key(const char *name, int window)
{
    return std::string(name) + (window == 2 ? "2" : "1");
}

// Smallest album window that still shows a row of thumbnails and its menu.
constexpr int kMinWidth = 80;
constexpr int kMinHeight = 40;
// How much of a window must lie on a screen for the user to see it and drag it back: a sliver at a
// screen's edge does not count.
constexpr int kGrip = 20;

} // namespace

QRect fullScreenClient()
{
    QRect r(0, 0, 1024, 768);
    if (const QScreen *s = QGuiApplication::primaryScreen())
        r = s->availableGeometry();
    int caption = 0;
    if (QApplication::style())
        caption = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    r.setHeight(std::max(1, r.height() - caption));
    return r;
}

int minThumbnailHeight()
{
    return 3;
}

int maxThumbnailHeight()
{
    int caption = 0;
    if (QApplication::style())
        caption = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    return std::max(minThumbnailHeight(), fullScreenClient().height() - caption - 20);
}

int clampThumbnailHeight(int height)
{
    return std::clamp(height, minThumbnailHeight(), maxThumbnailHeight());
}

QRect clampToScreen(const QRect &rect, const QRect &screen)
{
    const int w = std::clamp(rect.width(), std::min(kMinWidth, screen.width()), screen.width());
    const int h = std::clamp(rect.height(), std::min(kMinHeight, screen.height()), screen.height());
    const int x = std::clamp(rect.x(), screen.x(), screen.x() + screen.width() - w);
    const int y = std::clamp(rect.y(), screen.y(), screen.y() + screen.height() - h);
    return QRect(x, y, w, h);
}

QList<QRect> desktopScreens()
{
    QList<QRect> screens;
    if (const QScreen *primary = QGuiApplication::primaryScreen())
        screens.append(primary->availableGeometry());
    for (const QScreen *s : QGuiApplication::screens())
        if (s != QGuiApplication::primaryScreen())
            screens.append(s->availableGeometry());
    return screens;
}

std::optional<QRect> screenMet(const QRect &rect, const QList<QRect> &desktop)
{
    if (rect.isEmpty())
        return std::nullopt;
    const int needX = std::min(kGrip, rect.width());
    const int needY = std::min(kGrip, rect.height());
    for (const QRect &screen : desktop) {
        const QRect common = rect.intersected(screen);
        if (common.width() >= needX && common.height() >= needY)
            return screen;
    }
    return std::nullopt;
}

QRect read(const ProfileFile &ini, int window, const QRect &screen)
{
    return read(ini, window, screen, desktopScreens());
}

QRect read(const ProfileFile &ini, int window, const QRect &screen, const QList<QRect> &desktop)
{
    const int cx = screen.width();
    const int cy = screen.height();
    const int left = ini.readInt("Settings", key("AlbumWndLeft", window), window == 2 ? cx / 2 : 0);
    const int top = ini.readInt("Settings", key("AlbumWndTop", window), cy - 160);
    const int width = ini.readInt("Settings", key("AlbumWndWidth", window), cx / 2 - 1);
    const int height = ini.readInt("Settings", key("AlbumWndHeight", window), 172);
    // Stored values are relative to the screen's own origin only by coincidence: they are desktop positions.
    const bool stored = ini.hasKey("Settings", key("AlbumWndLeft", window));
    QRect r(left, top, width, height);
    if (!stored)
        return clampToScreen(r.translated(screen.topLeft()), screen);
    // A window the user put on another screen stays there, no smaller than a usable window and no larger
    // than that screen, so its edges and grip stay within reach.
    if (const std::optional<QRect> on = screenMet(r, desktop)) {
        r.setWidth(std::clamp(r.width(), std::min(kMinWidth, on->width()), on->width()));
        r.setHeight(std::clamp(r.height(), std::min(kMinHeight, on->height()), on->height()));
        return r;
    }
    return clampToScreen(r, screen);
}

void write(ProfileFile &ini, int window, const QRect &rect)
{
    auto fit = [](int v) { return std::clamp(v, -999, 9999); };
    ini.writeInt("Settings", key("AlbumWndLeft", window), fit(rect.x()));
    ini.writeInt("Settings", key("AlbumWndTop", window), fit(rect.y()));
    ini.writeInt("Settings", key("AlbumWndWidth", window), fit(rect.width()));
    ini.writeInt("Settings", key("AlbumWndHeight", window), fit(rect.height()));
}

} // namespace albumplacement
