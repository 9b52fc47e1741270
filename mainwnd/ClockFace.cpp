#include "mainwnd/ClockFace.h"

#include "page/MonthPagePainter.h"

#include <QFontMetrics>

#include <algorithm>

namespace clockface {

QFont font()
{
    return pageFont(QStringLiteral("Arial"), 29, 800);
}

QRect repaintRect(int clientWidth, const QString &was, const QString &now)
{
    const QFontMetrics metrics(font());
    const int widest = std::max(metrics.horizontalAdvance(was), metrics.horizontalAdvance(now));
    // The text ends at 70 pixels from the right edge; a pixel or two more for the glyphs' overhang.
    const int left = std::min(clientWidth - 170, clientWidth - 70 - widest - 4);
    return QRect(QPoint(left, 3), QPoint(clientWidth - 63, 35));
}

} // namespace clockface
