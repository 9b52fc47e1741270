#pragma once

#include "page/ColourSet.h"
#include "platform/Colorref.h"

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

// Every key of sections Settings, Hyouji, Popup, Monday and Insatsu that the main window reads at start.
// Strings are the file's CP932 bytes. The window placement is read separately (it needs the display scale
// and the work area): see WindowPlacement.
struct MainSettings
{
    // Settings
    int RichMode = 0;
    std::string FilePath;
    int TitleBar = 0;
    int TrayIcon = 0;
    int Nenkan = 0;
    int NenkanMin = 0;
    int NenkanToumei = 0;
    int TsukiUpward = 0;
    int KijiOrikaeshi = 0;
    int Hatabi = 0;
    int MarkGazo = 0;
    int Yokugetsu = 0;
    int FileBackup = 0;
    int IchiranUpward = 0;
    int AlbumTitleBar = 0;
    int AlbumToumeido = 0;
    int ThumbnailHeight = 80;

    // Hyouji
    int Nengetsu = 0;
    int Youbi = 0;
    std::string Font;
    int CharSet = 128;
    std::string KijiFont;
    int KijiCharSet = 128;
    int KijiFontSize = 12;
    std::string MemoFont;
    int MemoCharSet = 128;
    int MemoFontSize = 12;
    int Honjitsu = 2;
    int Raised = 1;
    int DarkColors = 0;
    ColourSettings colours = ColourSettings::defaults(false);
    int Toumeido = 0;
    int Jikoku = 2;

    // Popup
    int Popup = 1;
    int MojiSize = 16;

    // Monday
    int Monday = 0;

    // Insatsu
    int HaishokuBango = 3;
    int FontSize = 12;
    std::string FontName;
    int InsatsuCharSet = 128;

    MainSettings();

    // The data file path used when FilePath is absent: the program folder's Hiyomi.CSV or Hiyomi.hyrc.
    static std::string defaultFilePath(const std::string &appFolder, int richMode);

    // Reads every key above; missing keys give their defaults (FilePath the default of the mode).
    void read(const ProfileFile &ini, const std::string &appFolder);

    // The four print keys, written when the main window ends.
    void writePrintKeys(ProfileFile &ini) const;
};

// The face every font key falls back on.
std::string defaultFaceName(); // "ＭＳ Ｐゴシック"

// Key names of the colour set: prefix + relative-month suffix (+ "-d" for the dark set).
std::string colourKey(const char *prefix, int relative, bool dark);
