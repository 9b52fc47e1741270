#include "mainwnd/MainSettings.h"

#include "page/ColourKeys.h"
#include "platform/Cp932.h"
#include "platform/ProfileFile.h"

ColourSettings ColourSettings::defaults(bool dark)
{
    ColourSettings s;
    s.months = colourkeys::defaultSets(dark).sets;
    s.today = colourkeys::defaultToday(dark);
    return s;
}

const ColourSet &ColourSettings::forOffset(int monthOffset) const
{
    return months[static_cast<std::size_t>(ColourSets::indexFor(monthOffset))];
}

std::string defaultFaceName()
{
    static const std::string face = cp932::encode(u"ＭＳ Ｐゴシック");
    return face;
}

std::string colourKey(const char *prefix, int relative, bool dark)
{
    for (int k = 0; k < colourkeys::KindCount; ++k)
        if (std::string_view(prefix) == colourkeys::prefix(colourkeys::Kind(k)))
            return colourkeys::key(colourkeys::Kind(k), relative, dark);
    return {};
}

MainSettings::MainSettings()
    : Font(defaultFaceName())
    , KijiFont(defaultFaceName())
    , MemoFont(defaultFaceName())
    , FontName(defaultFaceName())
{ }

std::string MainSettings::defaultFilePath(const std::string &appFolder, int richMode)
{
    return appFolder + (richMode == 0 ? "/Hiyomi.CSV" : "/Hiyomi.hyrc");
}

void MainSettings::read(const ProfileFile &ini, const std::string &appFolder)
{
    const std::string face = defaultFaceName();

    RichMode = ini.readInt("Settings", "RichMode", 0);
    FilePath = ini.readString("Settings", "FilePath", defaultFilePath(appFolder, RichMode), 260);
    TitleBar = ini.readInt("Settings", "TitleBar", 0);
    TrayIcon = ini.readInt("Settings", "TrayIcon", 0);
    Nenkan = ini.readInt("Settings", "Nenkan", 0);
    NenkanMin = ini.readInt("Settings", "NenkanMin", 0);
    NenkanToumei = ini.readInt("Settings", "NenkanToumei", 0);
    TsukiUpward = ini.readInt("Settings", "TsukiUpward", 0);
    KijiOrikaeshi = ini.readInt("Settings", "KijiOrikaeshi", 0);
    Hatabi = ini.readInt("Settings", "Hatabi", 0);
    MarkGazo = ini.readInt("Settings", "MarkGazo", 0);
    Yokugetsu = ini.readInt("Settings", "Yokugetsu", 0);
    FileBackup = ini.readInt("Settings", "FileBackup", 0);
    IchiranUpward = ini.readInt("Settings", "IchiranUpward", 0);
    AlbumTitleBar = ini.readInt("Settings", "AlbumTitleBar", 0);
    AlbumToumeido = ini.readInt("Settings", "AlbumToumeido", 0);
    ThumbnailHeight = ini.readInt("Settings", "ThumbnailHeight", 80);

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

    const bool dark = DarkColors != 0;
    colours.today = colourkeys::readToday(ini, dark);
    colours.months = colourkeys::readSets(ini, dark).sets;
    Toumeido = ini.readInt("Hyouji", "Toumeido", 0);
    Jikoku = ini.readInt("Hyouji", "Jikoku", 2);

    Popup = ini.readInt("Popup", "Popup", 1);
    MojiSize = ini.readInt("Popup", "MojiSize", 16);

    Monday = ini.readInt("Monday", "Monday", 0);

    HaishokuBango = ini.readInt("Insatsu", "HaishokuBango", 3);
    FontSize = ini.readInt("Insatsu", "FontSize", 12);
    FontName = ini.readString("Insatsu", "FontName", face, 256);
    InsatsuCharSet = ini.readInt("Insatsu", "CharSet", 128);
}

void MainSettings::writePrintKeys(ProfileFile &ini) const
{
    ini.writeInt("Insatsu", "HaishokuBango", HaishokuBango);
    ini.writeInt("Insatsu", "FontSize", FontSize);
    ini.writeString("Insatsu", "FontName", FontName);
    ini.writeInt("Insatsu", "CharSet", InsatsuCharSet);
}
