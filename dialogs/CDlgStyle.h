#pragma once

#include "dialogs/StyleValues.h"

#include "dialogs/ShowInitDialog.h"

#include <QFont>
#include <QString>
#include <map>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSlider;
class QSpinBox;

// "スタイル設定": the look and behaviour of the main window. It opens on the values of the settings file
// and writes nothing: the style command reads m_values after OK and writes them.
//
// The caller sets the colour-set tab, the wide flag, the display scale and the program folder, runs DoModal
// and on IDOK takes m_values (m_values.RichMode is the mode asked for).
class CDlgStyle : public ShowInitDialog
{
    Q_OBJECT

public:
    enum ControlId {
        IDC_NENGETSU_FIRST = 4360, // 4360-4367
        IDC_YOUBI_FIRST = 4390, // 4390-4392
        IDC_HONJITSU_FIRST = 4344, // 4344-4349
        IDC_TAB_SENGETSU = 4328,
        IDC_TAB_KONGETSU = 4323,
        IDC_TAB_RAIGETSU = 4326,
        IDC_TAB_SARAIGETSU = 4327,
        IDC_RAISED = 3226,
        IDC_TOUMEIDO = 4571,
        IDC_NENKAN_TOUMEI = 3237,
        IDC_TSUKI_PAGEUP = 4385,
        IDC_TSUKI_PAGEDOWN = 4384,
        IDC_DARK = 3218,
        IDC_ORIKAESHI = 3245,
        IDC_POPUP = 3241,
        IDC_MONDAY = 3232,
        IDC_TITLEBAR = 3251,
        IDC_TRAYICON = 3252,
        IDC_HATABI = 3225,
        IDC_NENKAN = 3235,
        IDC_MOJISIZE = 3561, // the edit and its spin in one
        IDC_MOJISIZE_LABEL = 4761,
        IDC_NENKAN_MIN = 3236,
        IDC_JIKOKU_HMS = 4343,
        IDC_JIKOKU_HM = 4342,
        IDC_JIKOKU_NONE = 4368,
        IDC_MARKGAZO = 3231,
        IDC_YOKUGETSU = 3271,
        IDC_FILEBACKUP = 3221,
        IDC_FONT_NENGETSU = 3133,
        IDC_FONT_KIJI = 3131,
        IDC_FONT_MEMO = 3132,
        IDC_TODAY_COLOUR = 3138,
        IDC_COLOUR_BG = 3111,
        IDC_COLOUR_TEXT = 3155,
        IDC_COLOUR_SUNDAY = 3173,
        IDC_COLOUR_SATURDAY = 3171,
        IDC_COLOUR_TOKUTEIBI = 3185,
        IDC_COLOUR_KIJI = 3148,
        IDC_MODE_LABEL = 4750,
        IDC_MODE_BUTTON = 3152,
        IDC_PENDING_LABEL = 4751,
        IDC_PENDING_CANCEL = 3153,
        IDC_HELP = 3136,
    };

    // Grey of the today swatch while the today mark has no colour.
    static constexpr COLORREF kNoColour = 14671839;

    explicit CDlgStyle(QWidget *parent = nullptr);
    ~CDlgStyle() override;

    // Set before DoModal.
    int m_tab = 1; // colour set shown: 0 past, 1 this, 2 next, 3 later months
    int m_wide = 1; // 0: the main window is 700 pixels wide or less, no room for the clock
    double m_scale = 1.0;
    QString m_appFolder;

    // The values the dialog opens on (read by OnInitDialog) and hands back after OK.
    StyleValues m_values;

    // A control by its id, for the style command's tests and the swatch painter.
    QWidget *control(int id) const;
    template <typename T> T *control(int id) const { return qobject_cast<T *>(control(id)); }
    // The colour a swatch is painted in: row 0..5 (background .. article), column 0..3; row -1 is the today
    // swatch. In rich mode the article row is one swatch of the current month's article colour.
    COLORREF swatchColour(int row, int column) const;
    // The swatch area, where swatchColour paints; for tests that look at the pixels.
    QWidget *swatchArea() const { return m_swatches; }
    QWidget *todaySwatch() const { return m_todaySwatch; }

    void accept() override;

protected:
    void OnInitDialog() override;
    // Moves the control values into m_values (radios that none is checked of keep their value).
    void UpdateData();
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildControls();
    void fillControls();
    void couple();
    void showMode();
    void OnModeButton();
    void OnPendingCancel();
    void OnFontButton(int id);
    void OnTodayRadio();
    void OnTodayColour();
    void OnColourButton(int id);
    void OnDarkColours();
    void OnHelp();
    void repaintSwatches();
    void fitToScreen();

    QScrollArea *m_content = nullptr;
    std::map<int, QWidget *> m_controls;
    QButtonGroup *m_nengetsu = nullptr;
    QButtonGroup *m_youbi = nullptr;
    QButtonGroup *m_honjitsu = nullptr;
    QButtonGroup *m_tabs = nullptr;
    QButtonGroup *m_tsuki = nullptr;
    QButtonGroup *m_jikoku = nullptr;
    QWidget *m_swatches = nullptr;
    QWidget *m_todaySwatch = nullptr;
    QFont m_boldFont;
    int m_modeShown = 0; // the mode the dialog opened on
};
