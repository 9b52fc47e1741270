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

    RichMode = ini.readInt("Settings", "RichMode", 0);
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
    DarkColors = ini.readInt("Hyouji", "DarkColors", 0);
    Toumeido = ini.readInt("Hyouji", "Toumeido", 0);
    Jikoku = ini.readInt("Hyouji", "Jikoku", 2);

    Popup = ini.readInt("Popup", "Popup", 1);
    MojiSize = ini.readInt("Popup", "MojiSize", 16);

    Monday = ini.readInt("Monday", "Monday", 0);
}
