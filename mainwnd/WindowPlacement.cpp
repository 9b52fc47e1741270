#include "mainwnd/WindowPlacement.h"

#include "platform/ProfileFile.h"

int WindowPlacement::round(double x)
{
    return static_cast<int>(x + 0.5);
}

WindowPlacement WindowPlacement::defaults(QSize workArea, double scale)
{
    WindowPlacement p;
    p.left = workArea.width() / 2 - round(360 * scale);
    p.top = workArea.height() / 2 - round(240 * scale);
    p.width = round(720 * scale);
    p.height = round(480 * scale);
    return p;
}

WindowPlacement WindowPlacement::clamp(WindowPlacement p, QSize workArea)
{
    const int w = workArea.width();
    const int h = workArea.height();
    if (p.left < 0)
        p.left = 0;
    if (p.left > w - kMinWidth)
        p.left = w - kMinWidth;
    if (p.top < 0)
        p.top = 0;
    if (p.top > h - kMinHeight)
        p.top = h - kMinHeight;
    if (p.width < kMinWidth)
        p.width = kMinWidth;
    if (p.width > w - p.left)
        p.width = w - p.left;
    if (p.height < kMinHeight)
        p.height = kMinHeight;
    if (p.height > h - p.top)
        p.height = h - p.top;
    return p;
}

WindowPlacement WindowPlacement::read(const ProfileFile &ini, QSize workArea, double scale)
{
    const WindowPlacement d = defaults(workArea, scale);
    WindowPlacement p;
    p.left = ini.readInt("Settings", "WindowLeft", d.left);
    p.top = ini.readInt("Settings", "WindowTop", d.top);
    p.width = ini.readInt("Settings", "WindowWidth", d.width);
    p.height = ini.readInt("Settings", "WindowHeight", d.height);
    return clamp(p, workArea);
}

void WindowPlacement::write(ProfileFile &ini, const QRect &frame, int trayIcon)
{
    ini.writeInt("Settings", "WindowLeft", frame.left());
    ini.writeInt("Settings", "WindowTop", frame.top());
    ini.writeInt("Settings", "WindowWidth", frame.width());
    ini.writeInt("Settings", "WindowHeight", frame.height());
    ini.writeInt("Settings", "TrayIcon", trayIcon);
}
