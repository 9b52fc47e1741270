#pragma once

#include <QIcon>

// The annual calendar's icon: a year page of twelve small months, drawn here rather than shipped as a file.
// Its window and the application as a whole show it, so the window manager never falls back to a generic one.
QIcon nenrinIcon();
