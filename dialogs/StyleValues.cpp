#include "dialogs/StyleValues.h"

#include "page/ColourKeys.h"
#include "platform/Cp932.h"
#include "platform/ProfileFile.h"

#include <algorithm>

namespace {

const std::string &defaultFace()
{
    static const std::string face = cp932::encode(u"ＭＳ Ｐゴシック");
    return face;
}

} // namespace

StyleValues::StyleValues()
    : Font(defaultFace())
    , KijiFont(defaultFace())
    , MemoFont(defaultFace())
    , Color(colourkeys::defaultToday(false))
    , colours(colourkeys::defaultSets(false))
{ }

void StyleValues::read(const ProfileFile &ini)
{
    const std::string &face = defaultFace();
    RichMode = ini.readInt("Settings", "RichMode", 0);
    TsukiUpward = ini.readInt("Settings", "TsukiUpward", 0);
    Nengetsu = ini.readInt("Hyouji", "Nengetsu", 0);
    Youbi = ini.readInt("Hyouji", "Youbi", 0);
    Font = ini.readString("Hyouji", "Font", face, 256);
    CharSet = ini.readInt("Hyouji", "CharSet", 128);
    KijiFont = ini.readString("Hyouji", "KijiFont", face, 256);
    KijiCharSet = ini.readInt("Hyouji", "KijiCharSet", 128);
    KijiFontSize = ini.readInt("Hyouji", "KijiFontSize", 12);
    MemoFont = ini.readString("Hyouji", "MemoFont", face, 256);
    MemoCharSet = ini.readInt("Hyouji", "MemoCharSet", 128);
    MemoFontSize = ini.readInt("Hyouji", "MemoFontSize", 12);
    Honjitsu = ini.readInt("Hyouji", "Honjitsu", 2);
    Raised = ini.readInt("Hyouji", "Raised", 1);
    DarkColors = ini.readInt("Hyouji", "DarkColors", 0);
    readColours(ini);
    Toumeido = ini.readInt("Hyouji", "Toumeido", 0);
    Jikoku = ini.readInt("Hyouji", "Jikoku", 2);
    KijiOrikaeshi = ini.readInt("Settings", "KijiOrikaeshi", 0);
    Popup = ini.readInt("Popup", "Popup", 1);
    MojiSize = ini.readInt("Popup", "MojiSize", 16);
    Monday = ini.readInt("Monday", "Monday", 0);
    TitleBar = ini.readInt("Settings", "TitleBar", 0);
    TrayIcon = ini.readInt("Settings", "TrayIcon", 0);
    Hatabi = ini.readInt("Settings", "Hatabi", 0);
    MarkGazo = ini.readInt("Settings", "MarkGazo", 0);
    Nenkan = ini.readInt("Settings", "Nenkan", 0);
    NenkanMin = ini.readInt("Settings", "NenkanMin", 0);
    NenkanToumei = ini.readInt("Settings", "NenkanToumei", 0);
    Yokugetsu = ini.readInt("Settings", "Yokugetsu", 0);
    FileBackup = ini.readInt("Settings", "FileBackup", 0);
}

void StyleValues::readColours(const ProfileFile &ini)
{
    const bool dark = DarkColors != 0;
    Color = colourkeys::readToday(ini, dark);
    colours = colourkeys::readSets(ini, dark);
}

void StyleValues::bound()
{
    MojiSize = std::clamp(MojiSize, kMojiSizeMin, kMojiSizeMax);
    Toumeido = std::clamp(Toumeido, 0, kToumeidoMax);
}

bool StyleValues::write(ProfileFile &ini) const
{
    bool ok = true;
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
