#pragma once

#include <QRect>
#include <QSize>

class ProfileFile;

// Where the main window opens: the stored placement (or the default for this display scale), clamped so
// that the window lies inside the work area and is at least 600 x 480.
struct WindowPlacement
{
    static constexpr int kMinWidth = 600;
    static constexpr int kMinHeight = 480;

    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    QRect rect() const { return QRect(left, top, width, height); }
    bool operator==(const WindowPlacement &) const = default;

    // trunc(x + 0.5), as the defaults are rounded.
    static int round(double x);

    // The defaults for a work area and display scale: centred, 720 x 480 scaled.
    static WindowPlacement defaults(QSize workArea, double scale);

    // The clamps, in this order: left into [0, W - 600], top into [0, H - 480], width into [600, W - left],
    // height into [480, H - top].
    static WindowPlacement clamp(WindowPlacement p, QSize workArea);

    // Reads WindowLeft, WindowTop, WindowWidth and WindowHeight (defaults as above) and clamps them.
    static WindowPlacement read(const ProfileFile &ini, QSize workArea, double scale);

    // Writes the four keys and TrayIcon, as the main window does when it ends in its normal state.
    static void write(ProfileFile &ini, const QRect &frame, int trayIcon);
};
