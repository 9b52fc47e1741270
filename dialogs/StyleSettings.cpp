#include "dialogs/StyleSettings.h"

#include "platform/Cp932.h"
#include "platform/ProfileFile.h"

std::string defaultFaceName()
{
    static const std::string face = cp932::encode(u"ＭＳ Ｐゴシック");
    return face;
}

StyleSettings::StyleSettings()
    : Font(defaultFaceName())
    , KijiFont(defaultFaceName())
    , MemoFont(defaultFaceName())
{ }

void StyleSettings::readStyleKeys(const ProfileFile &ini)
{
    const std::string face = defaultFaceName();

    // Three switches are read as on or off. Each drives several readers: a value other than 0 and 1 (a hand
    // edit) would load one data file format and write the other, draw the dark colours and then write them
    // over the light keys, or put a weekday name from outside the week over a grid that starts on Sunday.
    // Any value but 0 is on, as the loaders, the colour keys and the annual calendar take it.
    const auto onOff
        = [&ini](const char *section, const char *key) { return ini.readInt(section, key, 0) != 0 ? 1 : 0; };
    RichMode = onOff("Settings", "RichMode");
    TsukiUpward = ini.readInt("Settings", "TsukiUpward", 0);
    KijiOrikaeshi = ini.readInt("Settings", "KijiOrikaeshi", 0);
    TitleBar = ini.readInt("Settings", "TitleBar", 0);
    TrayIcon = ini.readInt("Settings", "TrayIcon", 0);
    Hatabi = ini.readInt("Settings", "Hatabi", 0);
    MarkGazo = ini.readInt("Settings", "MarkGazo", 0);
    Nenkan = ini.readInt("Settings", "Nenkan", 0);
    NenkanMin = ini.readInt("Settings", "NenkanMin", 0);
    NenkanToumei = ini.readInt("Settings", "NenkanToumei", 0);
    Yokugetsu = ini.readInt("Settings", "Yokugetsu", 0);
    FileBackup = ini.readInt("Settings", "FileBackup", 0);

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
    DarkColors = onOff("Hyouji", "DarkColors");
    Toumeido = ini.readInt("Hyouji", "Toumeido", 0);
    Jikoku = ini.readInt("Hyouji", "Jikoku", 2);

    Popup = ini.readInt("Popup", "Popup", 1);
    MojiSize = ini.readInt("Popup", "MojiSize", 16);

    Monday = onOff("Monday", "Monday");
}
