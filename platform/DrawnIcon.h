#pragma once

#include <QColor>
#include <QIcon>
#include <functional>

class QPainter;

// A program icon drawn in code rather than shipped as a file: a calendar page of the given paper colour on a
// 32-pixel grid, with what `draw` adds on it, at each size window managers and trays ask for.
QIcon drawnPageIcon(const QColor &paper, const std::function<void(QPainter &)> &draw);
