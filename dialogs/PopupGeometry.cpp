#include "dialogs/PopupGeometry.h"

#include <algorithm>

PopupGeometry popupGeometry(
    QSize text, int pointSize, const QRect &screen, QPoint ownerTopLeft, int cellX, int cellY, int cellHeight)
{
    PopupGeometry g;
    g.pointSize = pointSize;
    int w = std::max(0, text.width()) + 3;
    int h = std::max(0, text.height()) + 3;
    const int cx = screen.width();
    const int cy = screen.height();

    const double rx = double(cx - 4) / w;
    const double ry = double(cy - 4) / h;
    if (rx < 1.0 || ry < 1.0) {
        const double s = std::min(rx, ry);
        g.pointSize = static_cast<int>(g.pointSize * s);
        w = static_cast<int>(w * s);
        h = static_cast<int>(h * s);
    }

    // Positions relative to the screen's own origin, as the arithmetic below assumes a screen at 0, 0.
    const int ownerLeft = ownerTopLeft.x() - screen.x();
    const int ownerTop = ownerTopLeft.y() - screen.y();
    int x = ownerLeft + cellX;
    if (x + w > cx - 2)
        x = cx - w - 2;
    int y;
    if (ownerTop + cellY + h > cy - 2)
        y = cy - h - 2;
    else
        y = ownerTop + cellY + 4 * cellHeight / 5;
    // An owner dragged partly off the screen still gets a popup the user can see.
    x = std::max(x, 0);
    y = std::max(y, 0);
    g.rect = QRect(screen.x() + x, screen.y() + y, w, h);
    return g;
}

int popupPointSize(int mojiSize)
{
    return std::clamp(mojiSize, 6, 99) * 6;
}
