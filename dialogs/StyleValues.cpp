/*
 * Adds today's colour and the month colours to the style keys. Reading takes the keys before the
 * colours, because DarkColors picks which colour set is read. bound and write keep the popup size
 * and the transparency inside their ranges, and write reports whether every key was stored.
 */
#include "dialogs/StyleValues.h"

#include "page/ColourKeys.h"
#include "platform/ProfileFile.h"

#include <algorithm>

StyleValues::StyleValues()
    : Color(colourkeys::defaultToday(false))
    , colours(colourkeys::defaultSets(false))
{ }

void StyleValues::read(const ProfileFile &ini)
{
    // This order is needed: readColours picks the light or dark keys by the DarkColors just read,
    // so reading colours first would use the old value.
    readStyleKeys(ini);
    readColours(ini);
}

void StyleValues::readColours(const ProfileFile &ini)
{
    const bool dark = DarkColors != 0;
    Color = colourkeys::readToday(ini, dark);
    colours = colourkeys::readSets(ini, dark);
}

void StyleValues::bound()
{
    // For example, a hand-edited MojiSize of 200 becomes 99 and 0 becomes 6, while a Toumeido of
    // -5 becomes 0.
    MojiSize = std::clamp(MojiSize, kMojiSizeMin, kMojiSizeMax);
    Toumeido = std::clamp(Toumeido, 0, kToumeidoMax);
}

bool StyleValues::write(ProfileFile &ini) const
{
    bool ok = true;
    // The write is evaluated before && ok, so a failure never stops a later write. ok ends false
    // if any one of them failed.
    auto put = [&ini, &ok](const char *section, const char *key, long long value) {
        ok = ini.writeInt(section, key, value) && ok;
    };
    auto putText = [&ini, &ok](const char *section, const char *key, const std::string &value) {
        ok = ini.writeString(section, key, value) && ok;
    };
    put("Settings", "TsukiUpward", TsukiUpward);
    put("Hyouji", "Nengetsu", Nengetsu);
    put("Hyouji", "Youbi", Youbi);
    putText("Hyouji", "Font", Font);
    put("Hyouji", "CharSet", CharSet);
    putText("Hyouji", "KijiFont", KijiFont);
    put("Hyouji", "KijiCharSet", KijiCharSet);
    put("Hyouji", "KijiFontSize", KijiFontSize);
    putText("Hyouji", "MemoFont", MemoFont);
    put("Hyouji", "MemoCharSet", MemoCharSet);
    put("Hyouji", "MemoFontSize", MemoFontSize);
    put("Hyouji", "Honjitsu", Honjitsu);
    put("Hyouji", "Raised", Raised);
    put("Hyouji", "DarkColors", DarkColors);
    ok = colourkeys::writeSets(ini, colours, Color, DarkColors != 0) && ok;
    // Clamped here as well, so values that never passed through bound still land in 0 to 100.
    put("Hyouji", "Toumeido", std::clamp(Toumeido, 0, kToumeidoMax));
    put("Hyouji", "Jikoku", Jikoku);
    put("Settings", "KijiOrikaeshi", KijiOrikaeshi);
    put("Popup", "Popup", Popup);
    // Never a popup size the spin could not have offered: the popups multiply it and would overflow.
    put("Popup", "MojiSize", std::clamp(MojiSize, kMojiSizeMin, kMojiSizeMax));
    put("Monday", "Monday", Monday);
    put("Settings", "TitleBar", TitleBar);
    put("Settings", "TrayIcon", TrayIcon);
    put("Settings", "Hatabi", Hatabi);
    put("Settings", "MarkGazo", MarkGazo);
    put("Settings", "Nenkan", Nenkan);
    put("Settings", "NenkanMin", NenkanMin);
    put("Settings", "NenkanToumei", NenkanToumei);
    put("Settings", "Yokugetsu", Yokugetsu);
    put("Settings", "FileBackup", FileBackup);
    return ok;
}
