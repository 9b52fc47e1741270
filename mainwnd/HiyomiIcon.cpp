#include "mainwnd/HiyomiIcon.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

namespace {

// One page drawn on a 32-pixel grid, scaled to the size asked for.
QPixmap page(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.scale(size / 32.0, size / 32.0);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(QColor(239, 255, 239));
    p.drawRoundedRect(QRectF(2.5, 4.5, 27, 25), 3, 3);
    p.setBrush(QColor(220, 40, 40));
    p.drawRect(QRectF(2.5, 4.5, 27, 7));
    p.setPen(QColor(0, 64, 0));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(14);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(2, 12, 28, 17), Qt::AlignCenter, QStringLiteral("31"));
    p.end();
    return pm;
}

} // namespace

QIcon hiyomiIcon()
{
    // Drawn once: every window shares the same icon. Kept until the process ends, as pixmaps must not outlive
    // the application object in a destructor of their own.
    static const QIcon *const icon = [] {
        auto *i = new QIcon;
        for (const int size : { 16, 24, 32, 48, 64 })
            i->addPixmap(page(size));
        return i;
    }();
    return *icon;
}
