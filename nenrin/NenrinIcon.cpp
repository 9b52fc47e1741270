#include "nenrin/NenrinIcon.h"

#include "platform/DrawnIcon.h"

#include <QPainter>

QIcon nenrinIcon()
{
    // A green band over four columns and three rows of months, the first column red so the small sizes still
    // read as a calendar. Drawn once and kept until the process ends, as pixmaps must not outlive the
    // application object in a destructor of their own.
    static const QIcon *const icon = new QIcon(drawnPageIcon(QColor(255, 255, 239), [](QPainter &p) {
        p.setBrush(QColor(40, 140, 70));
        p.drawRect(QRectF(2.5, 4.5, 27, 6));
        p.setPen(Qt::NoPen);
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 4; ++col) {
                p.setBrush(col == 0 ? QColor(220, 40, 40) : QColor(0, 64, 0));
                p.drawRect(QRectF(5 + col * 6, 13 + row * 5.3, 4, 3.6));
            }
        }
    }));
    return *icon;
}
