#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <optional>

class ProfileFile;

// Where album windows go and what size the screen offers them.
namespace albumplacement {

// The client area a maximised window would get on the primary screen: its work area less one caption.
QRect fullScreenClient();

// The available area of every screen of the desktop, the primary one first.
QList<QRect> desktopScreens();

// The stored rectangle of album window 1 or 2 (section Settings, keys AlbumWnd*1 / *2) with its defaults
// (the two windows side by side along the bottom of the primary screen `screen`). A stored rectangle that
// lies on any screen of the desktop is kept where it is; one that lies on none is brought inside the
// primary screen, so a window never opens out of reach.
QRect read(const ProfileFile &ini, int window, const QRect &screen);
QRect read(const ProfileFile &ini, int window, const QRect &screen, const QList<QRect> &desktop);

// The first screen on which enough of the rectangle lies for the user to see it and take hold of it, if any.
std::optional<QRect> screenMet(const QRect &rect, const QList<QRect> &desktop);
// Writes the window's normal rectangle, each value kept to the four characters the keys hold.
void write(ProfileFile &ini, int window, const QRect &rect);

// The thumbnail heights the album style offers: 3 up to the full-screen client height less a caption
// and 20 pixels, so a thumbnail always fits an album window on the screen.
int minThumbnailHeight();
int maxThumbnailHeight();
int clampThumbnailHeight(int height);

// Moves and shrinks a rectangle until it lies inside the screen.
QRect clampToScreen(const QRect &rect, const QRect &screen);

} // namespace albumplacement
