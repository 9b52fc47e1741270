/*
 * Measures one font once, then scales dialog units by that measure, rounding to the nearest pixel.
 */
#include "platform/DialogUnits.h"

#include <QFontMetrics>

DialogUnits::DialogUnits(const QFont &dialogFont)
{
    const QFontMetrics fm(dialogFont);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The 52 letters' advance over 26 is twice the average width: 312 px gives 12, and (12+1)/2
    // rounds it to 6.
    m_baseX = qMax(1, (fm.horizontalAdvance(letters) / 26 + 1) / 2);
    m_baseY = qMax(1, fm.height());
}

int DialogUnits::x(int units) const
{
    return (units * m_baseX + 2) / 4;
}

int DialogUnits::y(int units) const
{
    return (units * m_baseY + 4) / 8;
}

QRect DialogUnits::rect(int x, int y, int width, int height) const
{
    const int left = this->x(x);
    const int top = this->y(y);
    return QRect(left, top, this->x(x + width) - left, this->y(y + height) - top);
}
