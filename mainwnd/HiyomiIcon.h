#pragma once

#include <QIcon>

// The program's icon: a small wall calendar page, drawn here rather than shipped as a file. The window, the
// tray, the version box and the application as a whole show it.
QIcon hiyomiIcon();

// Makes the program's icon the application's, for every window without one of its own. Drawing it costs a
// font of its own, so a start does it once the first page is painted, or earlier when a box shows first.
void useHiyomiIcon();
