#pragma once

#include <string>

class ProfileFile;

// The keys of sections Settings, Hyouji, Popup and Monday that the style dialog offers and the main window
// runs on, with the defaults of a missing key. Strings are the file's CP932 bytes. The colours are left to
// each holder: they come from the set DarkColors names, and each holder keeps them in its own shape.
struct StyleSettings
{
    // Settings
    int RichMode = 0;
    int TsukiUpward = 0;
    int KijiOrikaeshi = 0;
    int TitleBar = 0;
    int TrayIcon = 0;
    int Hatabi = 0;
    int MarkGazo = 0;
    int Nenkan = 0;
    int NenkanMin = 0;
    int NenkanToumei = 0;
    int Yokugetsu = 0;
    int FileBackup = 0;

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
    int Toumeido = 0;
    int Jikoku = 2;

    // Popup
    int Popup = 1;
    int MojiSize = 16;

    // Monday
    int Monday = 0;

    StyleSettings();

    // Reads every key above; a missing key gives its default.
    void readStyleKeys(const ProfileFile &ini);

    bool operator==(const StyleSettings &) const = default;
};

// The face every font key falls back on.
std::string defaultFaceName(); // "ＭＳ Ｐゴシック"
