#include "nenrin/NenrinIcon.h"

#include <QPainter>
#include <QPixmap>

namespace {

// The page on a 32-pixel grid, scaled to the size asked for: a green band over four columns and three rows
// of months, the first column red so the small sizes still read as a calendar.
QPixmap yearPage(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.scale(size / 32.0, size / 32.0);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(QColor(255, 255, 239));
    p.drawRoundedRect(QRectF(2.5, 4.5, 27, 25), 3, 3);
    p.setBrush(QColor(40, 140, 70));
    p.drawRect(QRectF(2.5, 4.5, 27, 6));
    p.setPen(Qt::NoPen);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 4; ++col) {
            p.setBrush(col == 0 ? QColor(220, 40, 40) : QColor(0, 64, 0));
            p.drawRect(QRectF(5 + col * 6, 13 + row * 5.3, 4, 3.6));
        }
    }
    p.end();
    return pm;
}

} // namespace

QIcon nenrinIcon()
{
    // Drawn once and kept until the process ends, as pixmaps must not outlive the application object in a
    // destructor of their own.
    static const QIcon *const icon = [] {
        auto *i = new QIcon;
        for (const int size : { 16, 24, 32, 48, 64 })
            i->addPixmap(yearPage(size));
        return i;
    }();
    return *icon;
}
