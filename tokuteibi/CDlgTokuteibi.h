#pragma once

#include "platform/Colorref.h"
#include "records/RecordTable.h"
#include "tokuteibi/CDlgTekiyoJogai.h"
#include "tokuteibi/TokuteibiEntry.h"
#include "tokuteibi/TokuteibiRegistry.h"

#include <QDialog>
#include <string>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTextEdit;
class QTreeWidget;

// "特定日登録": registers, changes and releases specific days. The left panel (【年月日指定】) takes one-off
// days, yearly days, monthly days and month ends, the right one (【曜日指定】) weekly days and the first to
// fourth weekday of a month. Every registration and release writes the data file, the settings section and
// the main window's record mirror at once; the main window takes the tables back when the dialog closes.
//
// The main window sets the members of the first block before every run and reads the tables, m_yearIndex
// and m_monthIndex afterwards.
class CDlgTokuteibi : public QDialog
{
    Q_OBJECT

public:
    enum ControlId {
        IDC_YEAR = 3391,
        IDC_MONTH = 3361,
        IDC_DAY = 3321,
        IDC_DATE_ARTICLE = 4461,
        IDC_DATE_COLOUR = 3121,
        IDC_DATE_SWATCH = 3521,
        IDC_SHIFT_LABEL = 4772,
        IDC_SHIFT_NONE = 4383,
        IDC_SHIFT_UP = 4381,
        IDC_SHIFT_DOWN = 4382,
        IDC_DATE_REGISTER = 3186,
        IDC_DATE_RELEASE = 3145,
        IDC_DATE_PERIOD = 3181,
        IDC_DATE_LIST = 3913,
        IDC_WEEK = 3393,
        IDC_WEEKDAY = 3392,
        IDC_WEEKDAY_ARTICLE = 4462,
        IDC_WEEKDAY_COLOUR = 3122,
        IDC_WEEKDAY_SWATCH = 3522,
        IDC_WEEKDAY_REGISTER = 3187,
        IDC_WEEKDAY_RELEASE = 3146,
        IDC_WEEKDAY_PERIOD = 3182,
        IDC_HELP = 3136,
        IDC_CLOSE = 1
    };
    enum MenuCommand {
        ID_EDIT_UNDO = 1717,
        ID_EDIT_CUT = 1712,
        ID_EDIT_COPY = 1711,
        ID_EDIT_PASTE = 1715,
        ID_EDIT_SELECT_ALL = 1716,
        ID_EDIT_DECORATE_ALL = 1713,
        ID_EDIT_DECORATE_SELECTION = 1714
    };

    explicit CDlgTokuteibi(QWidget *parent = nullptr);
    ~CDlgTokuteibi() override;

    // The working state lives in the registry; these names are the ones the rest of the program uses.
    TokuteibiRegistry m_model;
    TokuteibiTable &m_tokuteibiTable = m_model.m_tokuteibiTable;
    JogaiTable &m_jogaiTable = m_model.m_jogaiTable;
    RecordTable &m_records = m_model.m_records;
    std::string &m_FilePath = m_model.m_FilePath;
    int &m_RichMode = m_model.m_RichMode;
    COLORREF &m_kijiColour = m_model.m_kijiColour;
    QString &m_appFolder = m_model.m_appFolder;
    RecordTable *&m_recordsMirror = m_model.m_recordsMirror; // the main window's m_recordsMirror
    int &m_dateEntryCount = m_model.m_dateEntryCount;
    int &m_weekdayEntryCount = m_model.m_weekdayEntryCount;
    int &m_entryCount = m_model.m_entryCount;
    double m_scale = 1.0;
    std::string m_KijiFont; // face as stored (CP932)
    int m_KijiCharSet = 128;
    int m_KijiFontSize = 12; // points
    COLORREF m_bgColour = 0xFFFFFF;
    int m_todayYear = 0; // today, as the main window knows it (0-based month)
    int m_todayMonth = 0;
    int m_todayDay = 0;

    // Selection and panel state (kept from one run to the next unless a step sets it).
    int m_yearIndex = 0;
    int m_yearBase = TokuteibiRegistry::kYearBase;
    int m_monthIndex = -1;
    int m_dayIndex = 0;
    int m_weekdayIndex = 0;
    int m_weekIndex = 0;
    std::string m_dateColour;
    std::string m_weekdayColour;
    int m_TokuteibiUpward = 0;
    COLORREF m_dateSwatchColour = 0xFFFFFF;
    COLORREF m_weekdaySwatchColour = 0xFFFFFF;
    std::string m_shift;
    int m_shiftRadio = 0;
    int m_hasDatePeriod = 0;
    std::string m_pendingDatePeriod;
    int m_hasWeekdayPeriod = 0;
    std::string m_pendingWeekdayPeriod;
    std::string m_pendingJogaibi;
    std::string m_pendingJogaiTsuki;
    // The day (its key fields) whose period dialog left the pending limits for its registration; empty
    // while none wait. Only that day's registration takes them.
    TokuteibiEntry m_pendingOwner;
    int m_jogaiTsukiFlags[12] = {};
    int m_periodKeyIndex = 0;
    int m_editTarget = 0;

    CDlgTekiyoJogai m_dlgTekiyoJogai;

    // Operations shared by the handlers.
    void FillDateList();
    void FillWeekdayList();
    void ShowDateEntry();
    void ShowWeekdayEntry();
    void RebuildDayItems();
    void ApplyArticleFormat(QTextEdit *field);

    // Handlers.
    void OnInitDialog();
    void OnYearChange(int index);
    void OnMonthChange(int index);
    void OnDayChange(int index);
    void OnWeekChange(int index);
    void OnWeekdayChange(int index);
    void OnDateArticleChange();
    void OnWeekdayArticleChange();
    void OnDateColour();
    void OnWeekdayColour();
    void OnShiftNone();
    void OnShiftUp();
    void OnShiftDown();
    void OnRegisterDate();
    void OnRegisterWeekday();
    void OnUnregisterDate();
    void OnUnregisterWeekday();
    void OnDatePeriod();
    void OnWeekdayPeriod();
    void OnDateListColumnClick(int column);
    void OnDateListItemChanged();
    void OnDateListClick();
    void OnDateListDblClk();
    void OnWeekdayListItemChanged();
    void OnWeekdayListDblClk();
    void OnHelpButton();
    void OnEditCommand(int id);

    // The controls by their ids (tests drive them).
    QWidget *control(int id) const;
    QComboBox *yearList() const { return m_yearList; }
    QComboBox *monthList() const { return m_monthList; }
    QComboBox *dayList() const { return m_dayList; }
    QComboBox *weekList() const { return m_weekList; }
    QComboBox *weekdayList() const { return m_weekdayList; }
    QTextEdit *dateArticle() const { return m_dateArticle; }
    QTextEdit *weekdayArticle() const { return m_weekdayArticle; }
    QTreeWidget *dateList() const { return m_dateList; }
    QTreeWidget *weekdayList2() const { return m_weekdayEntryList; }
    QLineEdit *dateSwatch() const { return m_dateSwatch; }
    QLineEdit *weekdaySwatch() const { return m_weekdaySwatch; }

    // The edit menu of an article field as it is shown on a right click (built anew each time).
    QMenu *buildEditMenu();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void accept() override;

private:
    void buildControls();
    void setArticle(QTextEdit *field, const TokuteibiEntry &e);
    void clearArticle(QTextEdit *field);
    std::string plainArticle(QTextEdit *field) const;
    std::string richArticle(QTextEdit *field) const;
    void setSwatch(QLineEdit *swatch, COLORREF &swatchColour, const std::string &colour);
    void setShiftRadios(int radio);
    void enableDateControls(bool articleControls, bool recurringControls);
    DateSelection dateSelection() const;
    WeekdaySelection weekdaySelection() const;
    int dateEntryAt(int position) const;
    void selectQuietly(QComboBox *list, int index);
    // The controls and state one of the two panels shows an entry in.
    struct Panel
    {
        QTextEdit *article;
        QLineEdit *swatch;
        COLORREF &swatchColour;
        std::string &colour;
        std::string &pendingPeriod;
        int &hasPeriod;
    };
    Panel datePanel();
    Panel weekdayPanel();
    // Shows an entry's article, colour and (where it applies) stored period in a panel.
    void showEntryIn(const Panel &panel, const TokuteibiEntry &e, bool periodApplies);
    // The colour button of a panel: a chosen colour, or none when the chooser is cancelled.
    void chooseColourFor(const Panel &panel, bool cancelDisablesSwatch);
    void showMonthlyFirstAfterRelease();
    void fillBothListsAfterOutsideDays();
    void showWeeklySundayAfterRelease();
    void decorate(bool all);
    QTextEdit *editTarget() const;
    void runPeriod(bool weekday);
    // The sort arrow of the date list's header for m_TokuteibiUpward.
    void showDateListOrder();
    // The key fields of the recurring day a panel's lists name ("毎年", month or week, day or weekday).
    TokuteibiEntry periodKey(bool weekday) const;
    // True when the pending limits were set for the day with these key fields.
    bool ownsPendingLimits(const TokuteibiEntry &key) const;
    // Forgets the limits waiting for a day's registration, and the period its panel kept for it.
    void forgetPendingLimits();
    // A panel moved to another day: its period goes, and the pending limits when they were that panel's.
    void dropPendingLimits(bool weekday);
    // A selection box of a panel moved to another day: the article takes the article format again (rich
    // mode) and the pending limits go.
    void selectionMoved(QTextEdit *article, bool weekday);
    // What the register buttons hand to the registry for the day with these key fields: the article and
    // colour of its panel, and the limits only when they wait for this day.
    RegisterValues takeRegisterValues(
        QTextEdit *article, const std::string &colour, const std::string &period, const TokuteibiEntry &key);
    // True when a registration added or changed an entry; then the panel's release button is enabled and
    // the limits that waited for that day are spent.
    bool registered(TokuteibiRegistry::Outcome outcome, QPushButton *release, const TokuteibiEntry &key);

    QComboBox *m_yearList = nullptr;
    QComboBox *m_monthList = nullptr;
    QComboBox *m_dayList = nullptr;
    QComboBox *m_weekList = nullptr;
    QComboBox *m_weekdayList = nullptr;
    QTextEdit *m_dateArticle = nullptr;
    QTextEdit *m_weekdayArticle = nullptr;
    QPushButton *m_dateColourButton = nullptr;
    QPushButton *m_weekdayColourButton = nullptr;
    QLineEdit *m_dateSwatch = nullptr;
    QLineEdit *m_weekdaySwatch = nullptr;
    QLabel *m_shiftLabel = nullptr;
    QRadioButton *m_shiftNone = nullptr;
    QRadioButton *m_shiftUp = nullptr;
    QRadioButton *m_shiftDown = nullptr;
    QButtonGroup *m_shiftGroup = nullptr;
    QPushButton *m_dateRegister = nullptr;
    QPushButton *m_dateRelease = nullptr;
    QPushButton *m_datePeriod = nullptr;
    QPushButton *m_weekdayRegister = nullptr;
    QPushButton *m_weekdayRelease = nullptr;
    QPushButton *m_weekdayPeriod = nullptr;
    QPushButton *m_closeButton = nullptr;
    QPushButton *m_helpButton = nullptr;
    QTreeWidget *m_dateList = nullptr;
    QTreeWidget *m_weekdayEntryList = nullptr;
    bool m_filling = false;
};
