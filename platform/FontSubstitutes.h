#pragma once

#include <QString>

// The settings and the painters name the fonts of the desktop the programs come from ("ＭＳ Ｐゴシック",
// "ＭＳ 明朝", "Arial", "Impact", ...). The names are kept as stored and mapped here to families that Debian
// installs, so the pages look alike wherever they run. Call once at program start (and in tests) after the
// application object exists; calling it again does no harm.
void installFontSubstitutes();

// The installed family a stored name lands on: the name itself where a family of that name is installed,
// else the first installed family of its substitutes, else the name unchanged. A font built on the installed
// family draws with the same face, and Qt skips what it does for a name it cannot find (a fallback search
// of the whole font list for each such name, style and size), which was a good part of a start's cost.
QString installedFamily(const QString &stored);
