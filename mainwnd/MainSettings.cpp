/*
 * Reads the main window's settings from the profile file and derives the default paths and colour
 * key names. read fills the style keys first, then its own Settings, Hyouji and Insatsu keys;
 * writePrintKeys puts only the Insatsu ones back.
 */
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

std::string colourKey(const char *prefix, int relative, bool dark)
{
    // Linear search over the colour kinds; a prefix that matches none gives an empty key name.
    for (int k = 0; k < colourkeys::KindCount; ++k)
        if (std::string_view(prefix) == colourkeys::prefix(colourkeys::Kind(k)))
            return colourkeys::key(colourkeys::Kind(k), relative, dark);
    return {};
}

MainSettings::MainSettings()
    : FontName(defaultFaceName())
{ }

std::string MainSettings::defaultFilePath(const std::string &appFolder, int richMode)
{
    // Any non-zero mode gives the rich name: folder "C:/x" with mode 2 gives "C:/x/Hiyomi.hyrc".
    return appFolder + (richMode == 0 ? "/Hiyomi.CSV" : "/Hiyomi.hyrc");
}

std::string MainSettings::dataFolderFor(const QString &programFolder)
{
    return cp932::canHold(programFolder) ? cp932::encode(programFolder) : std::string(".");
}

void MainSettings::read(const ProfileFile &ini, const std::string &appFolder)
{
    // Must come first: RichMode and DarkColors are used below as this call leaves them.
    readStyleKeys(ini);

    // The path whole, however long: cut short it would name another file.
    FilePath
        = ini.readString("Settings", "FilePath", defaultFilePath(appFolder, RichMode), std::string::npos);
    IchiranUpward = ini.readInt("Settings", "IchiranUpward", 0);
    AlbumTitleBar = ini.readInt("Settings", "AlbumTitleBar", 0);
    AlbumToumeido = ini.readInt("Settings", "AlbumToumeido", 0);
    ThumbnailHeight = ini.readInt("Settings", "ThumbnailHeight", 80);

    const bool dark = DarkColors != 0;
    // Only the set DarkColors picks is read; the other keeps no value here.
    colours.today = colourkeys::readToday(ini, dark);
    colours.months = colourkeys::readSets(ini, dark).sets;

    HaishokuBango = ini.readInt("Insatsu", "HaishokuBango", 3);
    FontSize = ini.readInt("Insatsu", "FontSize", 12);
    // The face name is cut at 256 characters, unlike FilePath.
    FontName = ini.readString("Insatsu", "FontName", defaultFaceName(), 256);
    InsatsuCharSet = ini.readInt("Insatsu", "CharSet", 128);
}

void MainSettings::writePrintKeys(ProfileFile &ini) const
{
    // Same section and key names as read uses, so the next start reads these values back.
    ini.writeInt("Insatsu", "HaishokuBango", HaishokuBango);
    ini.writeInt("Insatsu", "FontSize", FontSize);
    ini.writeString("Insatsu", "FontName", FontName);
    ini.writeInt("Insatsu", "CharSet", InsatsuCharSet);
}
