#include "mainwnd/HiyomiIcon.h"

#include "platform/DrawnIcon.h"

#include <QApplication>
#include <QFont>
#include <QPainter>

QIcon hiyomiIcon()
{
    // Drawn once: every window shares the same icon. Kept until the process ends, as pixmaps must not outlive
    // the application object in a destructor of their own.
    static const QIcon *const icon = new QIcon(drawnPageIcon(QColor(239, 255, 239), [](QPainter &p) {
        p.setBrush(QColor(220, 40, 40));
        p.drawRect(QRectF(2.5, 4.5, 27, 7));
        p.setPen(QColor(0, 64, 0));
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(14);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRect(2, 12, 28, 17), Qt::AlignCenter, QStringLiteral("31"));
    }));
    return *icon;
}

void useHiyomiIcon()
{
    if (QApplication::windowIcon().cacheKey() != hiyomiIcon().cacheKey())
        QApplication::setWindowIcon(hiyomiIcon());
}
