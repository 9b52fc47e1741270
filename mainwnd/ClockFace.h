#pragma once

#include <QFont>
#include <QRect>
#include <QString>

// The clock at the right of the title band: its font, and the part of the window a new reading repaints.
namespace clockface {

QFont font();

// The box the clock is drawn in, widened to the left to the longest of the two readings: a reading drawn
// wider than the box ("23:59:59" in a wide font) would otherwise leave its first figures behind when a
// shorter one ("0:00:00") follows.
QRect repaintRect(int clientWidth, const QString &was, const QString &now);

} // namespace clockface
