#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where windows may go on the desktop the program runs on.
namespace screenarea {

// The primary screen's work area. A display that reports no usable screen (an X server whose screen lists
// no monitor gives 0 x 0) counts as a 1280 x 1024 one at the origin, so windows are not placed by nothing.
QRect primaryWorkArea();

// Where a window of this size whose frame's top-left corner is stored at topLeft may open: there when part
// of its title bar lies on some screen, as a place left or right of the screen's edge may; otherwise (a
// monitor that is gone, a stored number far off) moved onto the primary work area.
QPoint withinReach(QPoint topLeft, QSize size);

} // namespace screenarea
