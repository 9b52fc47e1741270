#pragma once

#include "dialogs/StyleSettings.h"
#include "page/ColourSet.h"
#include "platform/Colorref.h"

#include <QString>
#include <array>
#include <string>

class ProfileFile;

// The active colour set: four relative months and today's colour. DarkColors picks which keys it comes
// from; the other set is never read or written, so switching back finds it as it was.
struct ColourSettings
{
    enum Relative { Sengetsu = 0, Kongetsu = 1, Raigetsu = 2, Saraigetsu = 3 };
    std::array<ColourSet, 4> months;
    COLORREF today = 0; // Color / Color-d

    static ColourSettings defaults(bool dark);
    // The set a month shows in, from its distance to today's month.
    const ColourSet &forOffset(int monthOffset) const;
    bool operator==(const ColourSettings &) const = default;
};

// Every key of sections Settings, Hyouji, Popup, Monday and Insatsu that the main window reads at start:
// the style keys it shares with the style dialog, and its own. Strings are the file's CP932 bytes. The window placement is read separately (it needs the display scale
// and the work area): see WindowPlacement.
struct MainSettings : StyleSettings
{
    // Settings
    std::string FilePath;
    int IchiranUpward = 0;
    int AlbumTitleBar = 0;
    int AlbumToumeido = 0;
    int ThumbnailHeight = 80;

    // Hyouji
    ColourSettings colours = ColourSettings::defaults(false);

    // Insatsu
    int HaishokuBango = 3;
    int FontSize = 12;
    std::string FontName;
    int InsatsuCharSet = 128;

    MainSettings();

    // The data file path used when FilePath is absent: the program folder's Hiyomi.CSV or Hiyomi.hyrc.
    static std::string defaultFilePath(const std::string &appFolder, int richMode);
    // The program folder as data-file paths name it: its CP932 bytes, or "." when its name holds a character
    // CP932 lacks (the settings file cannot store such a name, and the program folder is the current folder
    // for the whole run of both programs, so a path relative to it reaches the same file).
    static std::string dataFolderFor(const QString &programFolder);

    // Reads every key above; missing keys give their defaults (FilePath the default of the mode).
    void read(const ProfileFile &ini, const std::string &appFolder);

    // The four print keys, written when the main window ends.
    void writePrintKeys(ProfileFile &ini) const;
};

// Key names of the colour set: prefix + relative-month suffix (+ "-d" for the dark set).
std::string colourKey(const char *prefix, int relative, bool dark);
