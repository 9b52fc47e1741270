/*
 * Maps each colour kind and relative month to a profile key and to the colour used when that key
 * is missing, for the light and the dark set alike. key joins a prefix from one table to a month
 * name from another, and defaultColour indexes the light or dark table by the same clamped month
 * and kind, so read and readSets always pair a key with its own default. writeSets writes the
 * today key and all 24 month keys back under the chosen suffix.
 */
#include "page/ColourKeys.h"

#include "platform/ProfileFile.h"

namespace colourkeys {
namespace {

// Indexed by Kind, so the order must match the enum from Background to Article.
constexpr const char *kPrefixes[KindCount]
    = { "BGC", "MojiC", "SundayC", "SaturdayC", "TokuteibiC", "KijiC" };
// Indexed by the clamped relative month: 0 Sengetsu to 3 Saraigetsu.
constexpr const char *kMonths[4] = { "Sengetsu", "Kongetsu", "Raigetsu", "Saraigetsu" };

// Rows: Sengetsu, Kongetsu, Raigetsu, Saraigetsu; columns in the order of Kind.
constexpr COLORREF kLight[4][KindCount] = {
    { 15724527, 0, 255, 16711680, 16711935, 0 },
    { 15728623, 16384, 255, 16711680, 16711935, 16384 },
    { 15724543, 64, 255, 16711680, 16711935, 64 },
    { 16773103, 8388608, 255, 16711680, 16711935, 8388608 },
};
// The current month's specific-day colour of the dark set is the light pink the page has always drawn.
constexpr COLORREF kDark[4][KindCount] = {
    { 66, 16777215, 2631935, 16776960, 16711935, 65535 },
    { 5308416, 16777215, 2631935, 16776960, 16744703, 65535 },
    { 3355392, 16777215, 2631935, 16776960, 16711935, 65535 },
    { 13638, 16777215, 2631935, 16776960, 16711935, 65535 },
};
constexpr COLORREF kTodayLight = 4259584;
constexpr COLORREF kTodayDark = 8454016;

// Keeps table indexing in range: -2 gives 0, 5 gives 3, so any out-of-range month falls on the
// nearest end.
int clampRelative(int relative)
{
    return relative < 0 ? 0 : relative > 3 ? 3 : relative;
}

COLORREF readKey(const ProfileFile &ini, const std::string &key, COLORREF def)
{
    // Colours are stored as the decimal COLORREF; they never exceed 24 bits, so a signed read holds them.
    return static_cast<COLORREF>(ini.readInt(kSection, key, static_cast<int>(def)));
}

} // namespace

const char *prefix(Kind kind)
{
    return kPrefixes[kind];
}

// Example: key(Sunday, 1, true) gives "SundayCKongetsu-d"; key(Sunday, 9, false) gives
// "SundayCSaraigetsu".
std::string key(Kind kind, int relative, bool dark)
{
    std::string k = kPrefixes[kind];
    k += kMonths[clampRelative(relative)];
    if (dark)
        k += "-d";
    return k;
}

std::string todayKey(bool dark)
{
    return dark ? "Color-d" : "Color";
}

COLORREF defaultColour(Kind kind, int relative, bool dark)
{
    return (dark ? kDark : kLight)[clampRelative(relative)][kind];
}

COLORREF defaultToday(bool dark)
{
    return dark ? kTodayDark : kTodayLight;
}

// Article and KindCount both fall through to the article field, so every Kind value yields a
// reference.
COLORREF &colourOf(ColourSet &set, Kind kind)
{
    switch (kind) {
    case Background:
        return set.background;
    case Text:
        return set.text;
    case Sunday:
        return set.sunday;
    case Saturday:
        return set.saturday;
    case SpecificDay:
        return set.specificDay;
    case Article:
    case KindCount:
        break;
    }
    return set.article;
}

COLORREF colourOf(const ColourSet &set, Kind kind)
{
    // The const_cast only reuses the mutable overload's switch; the result is returned by value
    // and nothing is written.
    return colourOf(const_cast<ColourSet &>(set), kind);
}

ColourSets defaultSets(bool dark)
{
    ColourSets s;
    // m runs over the four relative months in the same order as the month names, so set m matches
    // key month m.
    for (int m = 0; m < 4; ++m)
        for (int k = 0; k < KindCount; ++k)
            colourOf(s[m], Kind(k)) = defaultColour(Kind(k), m, dark);
    return s;
}

COLORREF read(const ProfileFile &ini, Kind kind, int relative, bool dark)
{
    return readKey(ini, key(kind, relative, dark), defaultColour(kind, relative, dark));
}

COLORREF readToday(const ProfileFile &ini, bool dark)
{
    return readKey(ini, todayKey(dark), defaultToday(dark));
}

ColourSets readSets(const ProfileFile &ini, bool dark)
{
    ColourSets s;
    for (int m = 0; m < 4; ++m)
        for (int k = 0; k < KindCount; ++k)
            colourOf(s[m], Kind(k)) = read(ini, Kind(k), m, dark);
    return s;
}

bool writeSets(ProfileFile &ini, const ColourSets &sets, COLORREF today, bool dark)
{
    bool ok = ini.writeString(kSection, todayKey(dark), colorrefText(today));
    for (int m = 0; m < 4; ++m)
        for (int k = 0; k < KindCount; ++k)
            ok = ini.writeString(kSection, key(Kind(k), m, dark), colorrefText(colourOf(sets[m], Kind(k))))
                && ok;
    return ok;
}

} // namespace colourkeys
