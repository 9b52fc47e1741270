#pragma once

#include "page/ColourSet.h"
#include "platform/Colorref.h"

#include <string>

class ProfileFile;

// The colour keys of section Hyouji and the colour each stands for when it is missing. The page, the annual
// calendar and the style dialog all read through this one table, so a colour the user never set looks the
// same everywhere and saving the style dialog never turns one program's default into another's.
//
// A set is the today colour and the six colours of each of the four relative months; the light and the dark
// set live side by side in the file ("BGCKongetsu" and "BGCKongetsu-d"), DarkColors choosing between them.
namespace colourkeys {

inline constexpr char kSection[] = "Hyouji";

enum Kind { Background = 0, Text, Sunday, Saturday, SpecificDay, Article, KindCount };

// "BGC", "MojiC", "SundayC", "SaturdayC", "TokuteibiC", "KijiC".
const char *prefix(Kind kind);
// prefix + "Sengetsu" / "Kongetsu" / "Raigetsu" / "Saraigetsu" (ColourSets::Relative), + "-d" when dark.
std::string key(Kind kind, int relative, bool dark);
// "Color" / "Color-d".
std::string todayKey(bool dark);

COLORREF defaultColour(Kind kind, int relative, bool dark);
COLORREF defaultToday(bool dark);
ColourSets defaultSets(bool dark);

COLORREF &colourOf(ColourSet &set, Kind kind);
COLORREF colourOf(const ColourSet &set, Kind kind);

// One colour key, with its default when missing.
COLORREF read(const ProfileFile &ini, Kind kind, int relative, bool dark);
COLORREF readToday(const ProfileFile &ini, bool dark);
// The 24 month colours of the light or the dark set.
ColourSets readSets(const ProfileFile &ini, bool dark);

// Writes the today colour, then the six colours of each month from Sengetsu to Saraigetsu, all with the
// suffix of the chosen set; the other set's keys stay as they are. False when a write failed.
bool writeSets(ProfileFile &ini, const ColourSets &sets, COLORREF today, bool dark);

} // namespace colourkeys
