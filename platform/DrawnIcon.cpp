/*
 * Builds the icon from one transparent pixmap per size, each with the same outlined page and then
 * the caller's drawing.
 */
#include "platform/DrawnIcon.h"

#include <QPainter>
#include <QPixmap>

QIcon drawnPageIcon(const QColor &paper, const std::function<void(QPainter &)> &draw)
{
    QIcon icon;
    for (const int size : { 16, 24, 32, 48, 64 }) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        // Scaling maps the 32-unit grid onto each size: at 16 px one unit is half a pixel.
        p.scale(size / 32.0, size / 32.0);
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.setBrush(paper);
        p.drawRoundedRect(QRectF(2.5, 4.5, 27, 25), 3, 3);
        draw(p);
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}
