#pragma once

#include <QDialog>
#include <QString>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// "特定日の適用期間・除外日・除外月": limits one recurring specific day by an application period, up to
// twenty exclusion days and excluded months. The caller sets the "in" members before every run and reads
// m_period, m_jogaibi and m_jogaiTsuki after OK. When the day is registered (m_keyIndex >= 0) OK also
// rewrites the day's key in the settings section, keeping the colour and shift stored there.
class CDlgTekiyoJogai : public QDialog
{
    Q_OBJECT

public:
    enum ControlId {
        IDC_TARGET = 3572,
        IDC_START_YEAR = 3386,
        IDC_START_MONTH = 3384,
        IDC_START_DAY = 3382,
        IDC_END_YEAR = 3385,
        IDC_END_MONTH = 3383,
        IDC_END_DAY = 3381,
        IDC_REMOVE_PERIOD = 3183,
        IDC_JOGAI_YEAR = 3353,
        IDC_JOGAI_MONTH = 3352,
        IDC_JOGAI_DAY = 3351,
        IDC_ADD = 3142,
        IDC_DELETE = 3141,
        IDC_JOGAI_LIST = 3912,
        IDC_FIRST_MONTH_BOX = 3201,
        IDC_HELP = 3136
    };

    explicit CDlgTekiyoJogai(QWidget *parent = nullptr);
    ~CDlgTekiyoJogai() override;

    // In.
    QString m_appFolder;
    std::string m_FilePath;
    int m_keyIndex = -1;
    int m_isWeekdayEntry = 0;
    int m_hasPeriod = 0;
    int m_shiftRadio = 0;
    std::string m_colour;
    std::string m_targetLabel; // CP932
    int m_yearBase = 2012;
    int m_monthIndex = -1;
    int m_dayIndex = 0;
    int m_weekdayIndex = 0;
    std::string m_weekText;
    int m_jogaiTsukiFlags[12] = {};

    // Working state and results.
    int m_startYear = 1988, m_startMonth = 1, m_startDay = 1;
    int m_endYear = 2118, m_endMonth = 12, m_endDay = 31;
    std::string m_period;
    int m_jogaibiUpward = 0;
    std::string m_jogaibi;
    std::string m_jogaibiRows[20][3];
    int m_jogaibiCount = 0;
    std::string m_jogaiTsuki;

    void OnInitDialog();
    void OnSelchangeStartYear(int index);
    void OnSelchangeStartMonth(int index);
    void OnSelchangeStartDay(int index);
    void OnSelchangeEndYear(int index);
    void OnSelchangeEndMonth(int index);
    void OnSelchangeEndDay(int index);
    void OnRemovePeriod();
    void OnSelchangeJogaiYear(int index);
    void OnSelchangeJogaiMonth(int index);
    void OnSelchangeJogaiDay(int index);
    void OnAddJogaibi();
    void OnDeleteJogaibi();
    void OnColumnClick(int column);
    void OnItemchangedJogaibiList();
    void OnHelpButton();
    // False when the period is refused (the dialog stays open).
    bool OnOK();

    QWidget *control(int id) const;
    QComboBox *combo(int id) const;
    QTreeWidget *jogaiList() const { return m_list; }
    QCheckBox *monthBox(int month) const { return m_monthBoxes[month - 1]; }

protected:
    void showEvent(QShowEvent *event) override;
    void accept() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fitDayList(QComboBox *box, int year, int month, int &day);
    void chooseDay(QComboBox *box, int index, int year, int month, int &day);
    void resetPeriodBoxes();
    void showJogaiDate(int year, int month, int day);
    void showNoJogaiDate();
    void fillList();
    // The sort arrow of the list's header for m_jogaibiUpward.
    void showListOrder();
    std::string shownToken() const;
    void updateDeleteButton();
    void rebuildJogaibi();
    void setDayItems(QComboBox *box, int count);

    QLineEdit *m_target = nullptr;
    QComboBox *m_startYearBox = nullptr, *m_startMonthBox = nullptr, *m_startDayBox = nullptr;
    QComboBox *m_endYearBox = nullptr, *m_endMonthBox = nullptr, *m_endDayBox = nullptr;
    QComboBox *m_jogaiYearBox = nullptr, *m_jogaiMonthBox = nullptr, *m_jogaiDayBox = nullptr;
    QPushButton *m_removePeriod = nullptr, *m_add = nullptr, *m_delete = nullptr, *m_ok = nullptr,
                *m_cancel = nullptr, *m_help = nullptr;
    QTreeWidget *m_list = nullptr;
    QCheckBox *m_monthBoxes[12] = {};
    int m_jogaiDay = 1; // the day held for the exclusion day box
};
