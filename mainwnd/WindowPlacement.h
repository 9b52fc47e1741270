#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

#include <functional>

class ProfileFile;
class QWidget;

// Where the main window opens: the stored placement (or the default for this display scale), clamped so
// that the window lies inside the work area and is at least 600 x 480. Left and top are the outer corner
// of the window; width and height are its client area, which the window manager's frame surrounds. The
// frame counts wherever the window must fit the work area, so the whole window, memo row and save button
// included, stays on the screen.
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

    // The defaults for a work area and display scale: 720 x 480 scaled, held between the minimum and the
    // work area, and centred by the size the window will have with its frame.
    static WindowPlacement defaults(const QRect &workArea, double scale, const QMargins &frame = {});
    static WindowPlacement defaults(QSize workArea, double scale)
    {
        return defaults(QRect({}, workArea), scale);
    }

    // The clamps, in this order, with the frame added to the client size: left into [X, X + W - 600],
    // top into [Y, Y + H - 480], width into [600, right edge - left], height into [480, lower edge - top].
    // On a work area smaller than the smallest window the top-left corner wins: the title bar stays on it.
    static WindowPlacement clamp(WindowPlacement p, const QRect &workArea, const QMargins &frame = {});
    static WindowPlacement clamp(WindowPlacement p, QSize workArea) { return clamp(p, QRect({}, workArea)); }

    // Reads WindowLeft, WindowTop, WindowWidth and WindowHeight (defaults as above) and clamps them.
    static WindowPlacement read(
        const ProfileFile &ini, const QRect &workArea, double scale, const QMargins &frame = {});
    static WindowPlacement read(const ProfileFile &ini, QSize workArea, double scale)
    {
        return read(ini, QRect({}, workArea), scale);
    }

    // Writes the four keys and TrayIcon, as the main window does when it ends in its normal state.
    static void write(ProfileFile &ini, const QRect &frame, int trayIcon);
};

// The frame the window manager has put around a window; before the window has been shown with it, the
// frame of the size the style gives a title bar, so the first placement is already close.
QMargins windowFrameOf(const QWidget *window);

// Places a window at the rectangle a placement gives for its frame (outer corner, client size), first with
// the frame known now, and once more when the window manager's real frame, known when the window is first
// exposed, turns out to differ.
void placeWindow(QWidget *window, std::function<QRect(const QMargins &frame)> placement);
