#pragma once

// The settings and the painters name the fonts of the desktop the programs come from ("ＭＳ Ｐゴシック",
// "ＭＳ 明朝", "Arial", "Impact", ...). The names are kept as stored and mapped here to families that Debian
// installs, so the pages look alike wherever they run. Call once at program start (and in tests) after the
// application object exists; calling it again does no harm.
void installFontSubstitutes();
