#include "mainwnd/MainSettings.h"

#include "platform/Cp932.h"
#include "platform/ProfileFile.h"

namespace {

constexpr const char *kSuffixes[4] = { "Sengetsu", "Kongetsu", "Raigetsu", "Saraigetsu" };

// Light and dark defaults, in the order background, text, Sunday, Saturday, specific day, article.
constexpr COLORREF kLight[4][6] = {
    { 0xEFEFEF, 0x000000, 0x0000FF, 0xFF0000, 0xFF00FF, 0x000000 },
    { 0xEFFFEF, 0x004000, 0x0000FF, 0xFF0000, 0xFF00FF, 0x004000 },
    { 0xEFEFFF, 0x000040, 0x0000FF, 0xFF0000, 0xFF00FF, 0x000040 },
    { 0xFFEFEF, 0x800000, 0x0000FF, 0xFF0000, 0xFF00FF, 0x800000 },
};
constexpr COLORREF kDark[4][6] = {
    { 0x000042, 0xFFFFFF, 0x2828FF, 0xFFFF00, 0xFF00FF, 0x00FFFF },
    { 0x510000, 0xFFFFFF, 0x2828FF, 0xFFFF00, 0xFF80FF, 0x00FFFF },
    { 0x333300, 0xFFFFFF, 0x2828FF, 0xFFFF00, 0xFF00FF, 0x00FFFF },
    { 0x003546, 0xFFFFFF, 0x2828FF, 0xFFFF00, 0xFF00FF, 0x00FFFF },
};

COLORREF readColour(const ProfileFile &ini, const std::string &key, COLORREF def)
{
    // The desktop's integer reader returns an unsigned value in a signed int; colours never exceed 24 bits.
    return static_cast<COLORREF>(ini.readInt("Hyouji", key, static_cast<int>(def)));
}

} // namespace

ColourSettings ColourSettings::defaults(bool dark)
{
    ColourSettings s;
    const auto &t = dark ? kDark : kLight;
    for (int i = 0; i < 4; ++i) {
        ColourSet &m = s.months[static_cast<std::size_t>(i)];
        m.background = t[i][0];
        m.text = t[i][1];
        m.sunday = t[i][2];
        m.saturday = t[i][3];
        m.specificDay = t[i][4];
        m.article = t[i][5];
    }
    s.today = dark ? 0x80FF80 : 0x40FF00;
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
    std::string key = prefix;
    key += kSuffixes[relative];
    if (dark)
        key += "-d";
    return key;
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
    const ColourSettings def = ColourSettings::defaults(dark);
    colours.today = readColour(ini, dark ? "Color-d" : "Color", def.today);
    for (int i = 0; i < 4; ++i) {
        const ColourSet &d = def.months[static_cast<std::size_t>(i)];
        ColourSet &m = colours.months[static_cast<std::size_t>(i)];
        m.background = readColour(ini, colourKey("BGC", i, dark), d.background);
        m.text = readColour(ini, colourKey("MojiC", i, dark), d.text);
        m.sunday = readColour(ini, colourKey("SundayC", i, dark), d.sunday);
        m.saturday = readColour(ini, colourKey("SaturdayC", i, dark), d.saturday);
        m.specificDay = readColour(ini, colourKey("TokuteibiC", i, dark), d.specificDay);
        m.article = readColour(ini, colourKey("KijiC", i, dark), d.article);
    }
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
