#pragma once

#include <QIcon>

// The program's icon: a small wall calendar page, drawn here rather than shipped as a file. The window, the
// tray, the version box and the application as a whole show it.
QIcon hiyomiIcon();
