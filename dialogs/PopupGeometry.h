#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>

// Where the article popup goes and how large its font ends up, from the measured text and the screen.
struct PopupGeometry
{
    QRect rect; // screen rectangle of the popup
    int pointSize = 0; // tenths of a point, lowered when the text had to shrink to fit the screen
};

// measure: the extent of the text at a point size in tenths (longest line by all lines). screen: the
// full-screen client area. ownerTopLeft: the owner's client origin on the screen; cellX, cellY: the number
// box's right edge and top in the owner's client coordinates; cellHeight: the box's height.
// A text too large for the screen is measured again at each lowered size until it fits: its lines do not
// shrink by the factor its size does (a line keeps whole pixels), and a box shrunk by that factor alone
// cuts off the last lines of a long text.
PopupGeometry popupGeometry(const std::function<QSize(int pointSize)> &measure, int pointSize,
    const QRect &screen, QPoint ownerTopLeft, int cellX, int cellY, int cellHeight);

// The popup text size the settings give (MojiSize × 6 tenths of a point), MojiSize kept to its control's
// range 6 to 99.
int popupPointSize(int mojiSize);
