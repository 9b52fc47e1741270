#include "dialogs/PopupGeometry.h"

#include <algorithm>

PopupGeometry popupGeometry(const std::function<QSize(int pointSize)> &measure, int pointSize,
    const QRect &screen, QPoint ownerTopLeft, int cellX, int cellY, int cellHeight)
{
    PopupGeometry g;
    g.pointSize = pointSize;
    const int cx = screen.width();
    const int cy = screen.height();
    int w = 0;
    int h = 0;
    auto measureAt = [&](int size) {
        const QSize text = measure(size);
        w = std::max(0, text.width()) + 3;
        h = std::max(0, text.height()) + 3;
    };
    measureAt(g.pointSize);
    while ((w > cx - 4 || h > cy - 4) && g.pointSize > 1) {
        const double s = std::min(double(cx - 4) / w, double(cy - 4) / h);
        // Each round goes at least a tenth of a point lower, so it ends.
        g.pointSize = std::clamp(static_cast<int>(g.pointSize * s), 1, g.pointSize - 1);
        measureAt(g.pointSize);
    }
    // Still too large at the smallest size (thousands of lines): the box keeps to the screen.
    w = std::min(w, std::max(3, cx - 4));
    h = std::min(h, std::max(3, cy - 4));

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
