/*
 * Edits one specific day's application period, up to 20 exclusion dates and its excluded months.
 * Each non-spontaneous show runs OnInitDialog, which refills every combo box and reads the period
 * string, the ';'-separated exclusion tokens and the month flags from members. The selection
 * handlers keep the start, end and exclusion day members in step with the boxes, clamping each day
 * to its month. Each add or delete edits the exclusion rows and rebuilds the m_jogaibi string from
 * them. OnOK turns the boxes back into period and month strings and, when the day's key is found,
 * writes them into it.
 */
#include "tokuteibi/CDlgTekiyoJogai.h"

#include "calendar/HolidayRules.h"
#include "platform/Cp932.h"
#include "platform/HelpViewer.h"
#include "platform/MessageBox.h"
#include "platform/ProfileFile.h"
#include "platform/SortArrow.h"
#include "records/RecordOps.h"
#include "records/Words.h"
#include "tokuteibi/TemplateLayout.h"
#include "tokuteibi/TokuteibiSection.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTreeWidget>

#include <algorithm>

namespace {

// These are the years listed in the year boxes, besides their 最初, 最後 or なし entries.
constexpr int kFirstYear = 2013;
constexpr int kLastYear = 2035;
// Room for the header's margins and sort arrow beside a column's text.
constexpr int kColumnPadding = 14;

// Pads to at least two digits: 7 gives "07", 12 stays "12", and 2015 keeps all four digits.
QString two(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

std::string twoDigits(int n)
{
    return two(n).toStdString();
}

// Years (100 and up) are listed as they are, while months and days are padded, so "05" is the text
// that findText later looks for.
void fillNumbers(QComboBox *box, int from, int to)
{
    for (int i = from; i <= to; ++i)
        box->addItem(i >= 100 ? QString::number(i) : two(i));
}

// Signals are blocked so that a selection set by code does not reach the handlers connected to the
// box.
void selectQuietly(QComboBox *box, int index)
{
    const QSignalBlocker block(box);
    box->setCurrentIndex(index);
}

// An empty folder falls back to the program's own settings; otherwise Hiyomi.INI in that folder is
// used, both to read and to write the list order.
ProfileFile settingsIn(const QString &appFolder)
{
    return appFolder.isEmpty() ? ProfileFile::programSettings()
                               : ProfileFile(appFolder + QStringLiteral("/Hiyomi.INI"));
}

// An empty view counts as not numeric, so a missing field never passes.
bool isDigits(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

CDlgTekiyoJogai::CDlgTekiyoJogai(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral(u"特定日の適用期間・除外日・除外月"));
    const TemplateLayout layout(this, 283, 230);

    auto *periodGroup = new QGroupBox(QStringLiteral(u"【適用期間】(&A)"), this);
    layout.place(periodGroup, 5, 26, 275, 60);
    auto *jogaiGroup = new QGroupBox(QStringLiteral(u"【除外する年月日】(&J)"), this);
    layout.place(jogaiGroup, 5, 90, 170, 136);
    auto *monthGroup = new QGroupBox(QStringLiteral(u"【除外する月】(&M)"), this);
    layout.place(monthGroup, 180, 90, 100, 98);

    m_ok = new QPushButton(QStringLiteral(u"ＯＫ"), this);
    layout.place(m_ok, 160, 4, 55, 16);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral(u"キャンセル"), this);
    layout.place(m_cancel, 220, 4, 55, 16);
    layout.label(QStringLiteral(u"対象の特定日"), 15, 8, 50);
    m_target = new QLineEdit(this);
    m_target->setReadOnly(true);
    m_target->setAlignment(Qt::AlignCenter);
    layout.place(m_target, 70, 6, 70, 12);

    // The start and end rows are packed closely: at our fonts the captions of the two dates are as wide as a
    // year box, and nothing may lie over them.
    layout.label(QStringLiteral(u"【始　め】"), 8, 52, 35);
    layout.label(QStringLiteral(u"～"), 135, 52, 7);
    layout.label(QStringLiteral(u"【終わり】"), 143, 52, 35);
    // Each year caption sits 12 units right of its year box's left edge, just as the month and day
    // captions sit 8 units right of theirs.
    for (int x : { 44, 179 })
        layout.label(QStringLiteral(u"年"), x + 12, 42, 10);
    for (int x : { 81, 108, 216, 243 })
        layout.label(x == 81 || x == 216 ? QStringLiteral(u"月") : QStringLiteral(u"日"), x + 8, 42, 10);

    auto makeBox = [&](int x, int y, int w) {
        auto *b = new QComboBox(this);
        layout.place(b, x, y, w, 12);
        return b;
    };
    m_startYearBox = makeBox(44, 50, 35);
    m_startMonthBox = makeBox(81, 50, 25);
    m_startDayBox = makeBox(108, 50, 25);
    m_endYearBox = makeBox(179, 50, 35);
    m_endMonthBox = makeBox(216, 50, 25);
    m_endDayBox = makeBox(243, 50, 25);
    m_removePeriod = new QPushButton(QStringLiteral(u"解除(&K)"), this);
    layout.place(m_removePeriod, 125, 66, 40, 16);

    layout.label(QStringLiteral(u"年"), 27, 108, 10);
    layout.label(QStringLiteral(u"月"), 63, 108, 10);
    layout.label(QStringLiteral(u"日"), 93, 108, 10);
    m_jogaiYearBox = makeBox(15, 116, 35);
    m_jogaiMonthBox = makeBox(55, 116, 25);
    m_jogaiDayBox = makeBox(85, 116, 25);
    m_add = new QPushButton(QStringLiteral(u"追加(&T)"), this);
    layout.place(m_add, 125, 108, 45, 18);
    m_delete = new QPushButton(QStringLiteral(u"削除(&D)"), this);
    layout.place(m_delete, 125, 128, 45, 18);
    QLabel *listLabel = layout.label(QStringLiteral(u"除外日一覧(&L)"), 15, 132, 60);
    m_list = new QTreeWidget(this);
    listLabel->setBuddy(m_list);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setHeaderLabels({ QStringLiteral(u"年"), QStringLiteral(u"月"), QStringLiteral(u"日") });
    m_list->header()->setSectionsClickable(true);
    m_list->header()->setSortIndicatorShown(true);
    m_list->header()->setStretchLastSection(false);
    layout.place(m_list, 15, 140, 105, 64);
    // At our fonts the hint is wider than its group box: it goes onto a second line inside the box, the
    // list above giving up the room for it, and breaks between its phrases.
    layout.phrasedLabel({ QStringLiteral(u"「年」を"), QStringLiteral(u"クリックすると"),
                            QStringLiteral(u"昇順・降順が"), QStringLiteral(u"入れ替わります") },
        15, 207, 155, 17);

    for (int m = 1; m <= 12; ++m) {
        static const char16_t *const kMonths[12] = { u"１月", u"２月", u"３月", u"４月", u"５月", u"６月",
            u"７月", u"８月", u"９月", u"１０月", u"１１月", u"１２月" };
        auto *box = new QCheckBox(QString::fromUtf16(kMonths[m - 1]), this);
        // Months 1 to 6 fill the left column and 7 to 12 the right, each row 12 units lower. For
        // example, month 8 goes to x 235, y 108 + 1 × 12 = 120.
        layout.place(box, m <= 6 ? 190 : 235, 108 + ((m - 1) % 6) * 12, 30, 8);
        m_monthBoxes[m - 1] = box;
    }
    layout.label(QStringLiteral(u"「ＯＫ」ボタンで反映！"), 200, 198, 65);
    m_help = new QPushButton(QStringLiteral(u"ヘルプ(&H)"), this);
    layout.place(m_help, 235, 214, 40, 12);

    connect(m_ok, &QPushButton::clicked, this, &CDlgTekiyoJogai::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CDlgTekiyoJogai::reject);
    // activated is emitted only for a user's choice, so boxes set by code do not run these
    // handlers even when their signals are not blocked.
    connect(m_startYearBox, &QComboBox::activated, this, &CDlgTekiyoJogai::OnSelchangeStartYear);
    connect(m_startMonthBox, &QComboBox::activated, this, &CDlgTekiyoJogai::OnSelchangeStartMonth);
    connect(m_startDayBox, &QComboBox::activated, this, &CDlgTekiyoJogai::OnSelchangeStartDay);
    connect(m_endYearBox, &QComboBox::activated, this, &CDlgTekiyoJogai::OnSelchangeEndYear);
    connect(m_endMonthBox, &QComboBox::activated, this, &CDlgTekiyoJogai::OnSelchangeEndMonth);
    connect(m_endDayBox, &QComboBox::activated, this, &CDlgTekiyoJogai::OnSelchangeEndDay);
    connect(m_removePeriod, &QPushButton::clicked, this, &CDlgTekiyoJogai::OnRemovePeriod);
    connect(m_jogaiYearBox, &QComboBox::activated, this, &CDlgTekiyoJogai::OnSelchangeJogaiYear);
    connect(m_jogaiMonthBox, &QComboBox::activated, this, &CDlgTekiyoJogai::OnSelchangeJogaiMonth);
    connect(m_jogaiDayBox, &QComboBox::activated, this, &CDlgTekiyoJogai::OnSelchangeJogaiDay);
    connect(m_add, &QPushButton::clicked, this, &CDlgTekiyoJogai::OnAddJogaibi);
    connect(m_delete, &QPushButton::clicked, this, &CDlgTekiyoJogai::OnDeleteJogaibi);
    connect(m_list->header(), &QHeaderView::sectionClicked, this, &CDlgTekiyoJogai::OnColumnClick);
    // Both signals are wired so that clicking a row that is already selected still shows its date
    // in the boxes.
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CDlgTekiyoJogai::OnItemchangedJogaibiList);
    connect(m_list, &QTreeWidget::itemClicked, this, &CDlgTekiyoJogai::OnItemchangedJogaibiList);
    connect(m_help, &QPushButton::clicked, this, &CDlgTekiyoJogai::OnHelpButton);
}

CDlgTekiyoJogai::~CDlgTekiyoJogai() = default;

// Maps a control id to its widget. Ids 1 and 2 are the OK and cancel buttons, and twelve
// consecutive ids from IDC_FIRST_MONTH_BOX are the month boxes. The rest go to combo, which
// returns null for an unknown id.
QWidget *CDlgTekiyoJogai::control(int id) const
{
    switch (id) {
    case 1:
        return m_ok;
    case 2:
        return m_cancel;
    case IDC_TARGET:
        return m_target;
    case IDC_REMOVE_PERIOD:
        return m_removePeriod;
    case IDC_ADD:
        return m_add;
    case IDC_DELETE:
        return m_delete;
    case IDC_JOGAI_LIST:
        return m_list;
    case IDC_HELP:
        return m_help;
    default:
        break;
    }
    if (id >= IDC_FIRST_MONTH_BOX && id < IDC_FIRST_MONTH_BOX + 12)
        return m_monthBoxes[id - IDC_FIRST_MONTH_BOX];
    return combo(id);
}

QComboBox *CDlgTekiyoJogai::combo(int id) const
{
    switch (id) {
    case IDC_START_YEAR:
        return m_startYearBox;
    case IDC_START_MONTH:
        return m_startMonthBox;
    case IDC_START_DAY:
        return m_startDayBox;
    case IDC_END_YEAR:
        return m_endYearBox;
    case IDC_END_MONTH:
        return m_endMonthBox;
    case IDC_END_DAY:
        return m_endDayBox;
    case IDC_JOGAI_YEAR:
        return m_jogaiYearBox;
    case IDC_JOGAI_MONTH:
        return m_jogaiMonthBox;
    case IDC_JOGAI_DAY:
        return m_jogaiDayBox;
    default:
        return nullptr;
    }
}

void CDlgTekiyoJogai::showEvent(QShowEvent *event)
{
    // Only a show requested by the program reloads the dialog; a spontaneous one from the window
    // system, such as a restore, keeps the user's edits.
    if (!event->spontaneous())
        OnInitDialog();
    QDialog::showEvent(event);
}

void CDlgTekiyoJogai::keyPressEvent(QKeyEvent *event)
{
    // F1 opens the help topic instead of reaching the dialog's default key handling.
    if (event->key() == Qt::Key_F1) {
        OnHelpButton();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Trims or extends the list to exactly count days. Going from 31 to 28 drops 29 to 31, and going
// back appends "29", "30" and "31". Signals are blocked while the current item may shift.
void CDlgTekiyoJogai::setDayItems(QComboBox *box, int count)
{
    const QSignalBlocker block(box);
    while (box->count() > count)
        box->removeItem(box->count() - 1);
    while (box->count() < count)
        box->addItem(two(box->count() + 1));
}

void CDlgTekiyoJogai::OnInitDialog()
{
    // Every run starts from the template's full lists.
    for (QComboBox *b : { m_startYearBox, m_startMonthBox, m_startDayBox, m_endYearBox, m_endMonthBox,
             m_endDayBox, m_jogaiYearBox, m_jogaiMonthBox, m_jogaiDayBox }) {
        const QSignalBlocker block(b);
        b->clear();
        b->setEnabled(true);
    }
    // Only the start year list gets a leading 最初 and only the end list a trailing 最後, so for the
    // same year the start box's index is one higher than the end box's.
    m_startYearBox->addItem(QStringLiteral(u"最初"));
    fillNumbers(m_startYearBox, kFirstYear, kLastYear);
    fillNumbers(m_endYearBox, kFirstYear, kLastYear);
    m_endYearBox->addItem(QStringLiteral(u"最後"));
    // なし at index 0 names no exclusion date, and OnAddJogaibi refuses to add while it is current.
    m_jogaiYearBox->addItem(QStringLiteral(u"なし"));
    fillNumbers(m_jogaiYearBox, kFirstYear, kLastYear);
    for (QComboBox *b : { m_startMonthBox, m_endMonthBox, m_jogaiMonthBox })
        fillNumbers(b, 1, 12);
    for (QComboBox *b : { m_startDayBox, m_endDayBox, m_jogaiDayBox })
        fillNumbers(b, 1, 31);
    for (int m = 0; m < 12; ++m) {
        // Check states come from m_jogaiTsukiFlags, where any non-zero entry marks the month as
        // excluded.
        m_monthBoxes[m]->setChecked(m_jogaiTsukiFlags[m] != 0);
        m_monthBoxes[m]->setEnabled(true);
    }
    m_add->setEnabled(true);
    m_delete->setEnabled(true);
    m_removePeriod->setEnabled(true);

    m_target->setText(cp932::decode(m_targetLabel));

    // The period, read by position ("#YYYYMMDD-YYYYMMDD").
    const std::string_view p = m_period;
    // Anything other than exactly 18 characters, with '#' at 0, '-' at 9 and digits elsewhere,
    // counts as no period. "#20150401-20161231" passes; "#2015041-20161231" does not.
    const bool wellFormed = p.size() == 18 && p[0] == '#' && p[9] == '-' && isDigits(p.substr(1, 8))
        && isDigits(p.substr(10, 8));
    // A date of the period in its three boxes, found by the texts they show.
    const auto showDate = [](QComboBox *years, QComboBox *months, QComboBox *days, int y, int m, int d) {
        // findText returns -1 for a value the list lacks, such as a year outside 2013 to 2035, and
        // the box is then left with no current item.
        selectQuietly(years, years->findText(QString::number(y)));
        selectQuietly(months, months->findText(two(m)));
        selectQuietly(days, days->findText(two(d)));
    };
    if (m_hasPeriod && wellFormed) {
        m_startYear = leadingNumber(p.substr(1, 4));
        m_startMonth = leadingNumber(p.substr(5, 2));
        m_startDay = leadingNumber(p.substr(7, 2));
        m_endYear = leadingNumber(p.substr(10, 4));
        m_endMonth = leadingNumber(p.substr(14, 2));
        m_endDay = leadingNumber(p.substr(16, 2));
        // 1988-01-01 is the stored start for 最初, so the start shows index 0 and its month and day
        // boxes are disabled.
        if (m_startYear == 1988 && m_startMonth == 1 && m_startDay == 1) {
            selectQuietly(m_startYearBox, 0);
            selectQuietly(m_startMonthBox, 0);
            selectQuietly(m_startDayBox, 0);
            m_startMonthBox->setEnabled(false);
            m_startDayBox->setEnabled(false);
        } else {
            showDate(m_startYearBox, m_startMonthBox, m_startDayBox, m_startYear, m_startMonth, m_startDay);
        }
        // 2118-12-31 is the stored end for 最後: the last year entry, month index 11 and day index
        // 30.
        if (m_endYear == 2118 && m_endMonth == 12 && m_endDay == 31) {
            selectQuietly(m_endYearBox, m_endYearBox->count() - 1);
            selectQuietly(m_endMonthBox, 11);
            selectQuietly(m_endDayBox, 30);
            m_endMonthBox->setEnabled(false);
            m_endDayBox->setEnabled(false);
        } else {
            showDate(m_endYearBox, m_endMonthBox, m_endDayBox, m_endYear, m_endMonth, m_endDay);
        }
    } else {
        // Without a valid period, both ends go to their open values and there is nothing to
        // remove.
        resetPeriodBoxes();
        m_removePeriod->setEnabled(false);
    }

    // The exclusion days, read from the front.
    m_jogaibiCount = 0;
    for (auto &row : m_jogaibiRows)
        row[0].clear(), row[1].clear(), row[2].clear();
    std::string kept;
    for (std::size_t pos = m_jogaibi.find(';'); pos != std::string::npos;
         pos = m_jogaibi.find(';', pos + 1)) {
        // Each token is the eight characters after a ';'. For example, ";20150505;x;20160101"
        // yields two rows: the middle token reads "x;201601", which is not all digits. m_jogaibi
        // then becomes ";20150505;20160101".
        const std::string_view token = std::string_view(m_jogaibi).substr(pos + 1, 8);
        if (token.size() != 8 || !isDigits(token))
            continue; // a damaged token is dropped, not half read
        m_jogaibiRows[m_jogaibiCount][0] = std::string(token.substr(0, 4));
        m_jogaibiRows[m_jogaibiCount][1] = std::string(token.substr(4, 2));
        m_jogaibiRows[m_jogaibiCount][2] = std::string(token.substr(6, 2));
        kept += ";" + std::string(token);
        // Reading stops at 20 rows, the same limit OnAddJogaibi enforces, and any later tokens are
        // not kept.
        if (++m_jogaibiCount == 20)
            break;
    }
    // Rewriting m_jogaibi from the kept tokens makes it a run of 9-character tokens, which the
    // fixed stride in updateDeleteButton relies on.
    m_jogaibi = kept;
    if (m_jogaibiCount > 0) {
        const auto &last = m_jogaibiRows[m_jogaibiCount - 1];
        // The boxes show the last row read, and delete is enabled because that date is in the
        // list.
        showJogaiDate(leadingNumber(last[0]), leadingNumber(last[1]), leadingNumber(last[2]));
        m_delete->setEnabled(true);
    } else {
        showNoJogaiDate();
    }

    // Column widths follow the dialog's font: about six average characters for the year and five
    // each for month and day, plus kColumnPadding.
    const int avg = fontMetrics().averageCharWidth();
    m_list->setColumnWidth(0, avg * 6 + kColumnPadding);
    m_list->setColumnWidth(1, avg * 5 + kColumnPadding);
    m_list->setColumnWidth(2, avg * 5 + kColumnPadding);
    // The list order is kept in the settings file across runs; 0, the default, lists the newest
    // day first.
    m_jogaibiUpward = settingsIn(m_appFolder).readInt("Settings", "JogaibiUpward", 0);
    showListOrder();
    fillList();

    // Month exclusion is enabled only for weekday entries and for targets whose label contains the
    // every-month word. Otherwise the boxes are disabled but keep their checked state.
    const bool monthly = cp932::find(m_targetLabel, words::kEveryMonth) != std::string::npos;
    for (QCheckBox *box : m_monthBoxes)
        box->setEnabled(m_isWeekdayEntry || monthly);

    // A list that is already full at opening disables adding and warns at once.
    if (m_jogaibiCount == 20) {
        m_add->setEnabled(false);
        msgbox::show(QStringLiteral(u"除外日の数が上限に達しました"), {}, msgbox::Buttons::Ok,
            msgbox::Icon::Warning, this);
    }
    m_ok->setFocus();
}

// Sets both ends to their open values, 最初 and 最後, and puts the matching dates 1988-01-01 and
// 2118-12-31 in the members. OnOK turns that pair into an empty period.
void CDlgTekiyoJogai::resetPeriodBoxes()
{
    selectQuietly(m_startYearBox, 0);
    selectQuietly(m_startMonthBox, 0);
    selectQuietly(m_startDayBox, 0);
    // The end day list is refilled to 31 first, since an earlier month choice may have shortened
    // it and index 30 must exist.
    setDayItems(m_endDayBox, 31);
    selectQuietly(m_endYearBox, m_endYearBox->count() - 1);
    selectQuietly(m_endMonthBox, 11);
    selectQuietly(m_endDayBox, 30);
    for (QComboBox *b : { m_startMonthBox, m_startDayBox, m_endMonthBox, m_endDayBox })
        b->setEnabled(false);
    m_startYear = 1988, m_startMonth = 1, m_startDay = 1;
    m_endYear = 2118, m_endMonth = 12, m_endDay = 31;
}

// Fits the day list to the month and clamps day into it. Day 31 in February 2015 (28 days) becomes
// 28, the list is cut to 28 entries, and index 27 is selected. A length of 0 from daysInMonth
// leaves both the box and day untouched.
void CDlgTekiyoJogai::fitDayList(QComboBox *box, int year, int month, int &day)
{
    const int length = HolidayRules::daysInMonth(year, month);
    if (length == 0)
        return;
    if (day > length)
        day = length;
    setDayItems(box, length);
    selectQuietly(box, day - 1);
}

// Takes the chosen index as the day, pulling it back to the month's last day when the list is
// longer than the month. Index 30 in April gives 31, which is clamped to 30 and reselected as
// index 29.
void CDlgTekiyoJogai::chooseDay(QComboBox *box, int index, int year, int month, int &day)
{
    day = index + 1;
    const int length = HolidayRules::daysInMonth(year, month);
    if (length > 0 && day > length) {
        day = length;
        selectQuietly(box, day - 1);
    }
}

void CDlgTekiyoJogai::OnSelchangeStartYear(int index)
{
    m_removePeriod->setEnabled(true);
    // Index 0 is 最初, and anything below it is treated the same way.
    if (index <= 0) {
        m_startYear = 1988, m_startMonth = 1, m_startDay = 1;
        selectQuietly(m_startMonthBox, 0);
        selectQuietly(m_startDayBox, 0);
        m_startMonthBox->setEnabled(false);
        m_startDayBox->setEnabled(false);
        return;
    }
    m_startMonthBox->setEnabled(true);
    m_startDayBox->setEnabled(true);
    // The start box has 最初 at index 0, so index 1 is the first listed year.
    m_startYear = m_yearBase + index;
    fitDayList(m_startDayBox, m_startYear, m_startMonth, m_startDay);
}

void CDlgTekiyoJogai::OnSelchangeEndYear(int index)
{
    m_removePeriod->setEnabled(true);
    // The last entry is 最後, the open end.
    if (index == m_endYearBox->count() - 1) {
        m_endYear = 2118, m_endMonth = 12, m_endDay = 31;
        selectQuietly(m_endMonthBox, 11);
        // The day list may have been cut for a short month, so it is refilled before index 30 is
        // selected.
        setDayItems(m_endDayBox, 31);
        selectQuietly(m_endDayBox, 30);
        m_endMonthBox->setEnabled(false);
        m_endDayBox->setEnabled(false);
        return;
    }
    m_endMonthBox->setEnabled(true);
    m_endDayBox->setEnabled(true);
    // Having no leading entry, the end box is one index behind the start box for the same year,
    // hence the extra 1.
    m_endYear = m_yearBase + 1 + index;
    fitDayList(m_endDayBox, m_endYear, m_endMonth, m_endDay);
}

void CDlgTekiyoJogai::OnSelchangeStartMonth(int index)
{
    // Month index 0 is January. The day list is refitted for the year already chosen, so changing
    // from March 31 to April leaves day 30.
    m_startMonth = index + 1;
    fitDayList(m_startDayBox, m_startYear, m_startMonth, m_startDay);
}

void CDlgTekiyoJogai::OnSelchangeEndMonth(int index)
{
    m_endMonth = index + 1;
    fitDayList(m_endDayBox, m_endYear, m_endMonth, m_endDay);
}

void CDlgTekiyoJogai::OnSelchangeStartDay(int index)
{
    chooseDay(m_startDayBox, index, m_startYear, m_startMonth, m_startDay);
}

void CDlgTekiyoJogai::OnSelchangeEndDay(int index)
{
    chooseDay(m_endDayBox, index, m_endYear, m_endMonth, m_endDay);
}

void CDlgTekiyoJogai::OnRemovePeriod()
{
    resetPeriodBoxes();
}

// Builds the ';YYYYMMDD' token the boxes show, in the same form as the stored tokens. The year
// index is floored at 0, and the day comes from m_jogaiDay, which the handlers keep clamped. For
// example, month index 4 and day 5 give "0505" after the year.
std::string CDlgTekiyoJogai::shownToken() const
{
    const int year = m_yearBase + std::max(0, m_jogaiYearBox->currentIndex());
    return ";" + std::to_string(year) + twoDigits(m_jogaiMonthBox->currentIndex() + 1)
        + twoDigits(m_jogaiDay);
}

void CDlgTekiyoJogai::updateDeleteButton()
{
    const std::string token = shownToken();
    bool held = false;
    // Steps through m_jogaibi 9 characters at a time (one ';' plus eight digits), so each
    // comparison starts at a token's ';'.
    for (std::size_t pos = 0; pos + 9 <= m_jogaibi.size(); pos += 9)
        held = held || m_jogaibi.compare(pos, 9, token) == 0;
    m_delete->setEnabled(held);
}

void CDlgTekiyoJogai::showJogaiDate(int year, int month, int day)
{
    // The year index is year minus m_yearBase when that is at least 1 (index 0 being なし) and the
    // year is at most kLastYear; otherwise the box gets no current item.
    selectQuietly(m_jogaiYearBox, year - m_yearBase >= 1 && year <= kLastYear ? year - m_yearBase : -1);
    selectQuietly(m_jogaiMonthBox, month - 1);
    m_jogaiDay = day;
    // m_jogaiDay is set before fitting so that a day past the month's end is clamped.
    fitDayList(m_jogaiDayBox, year, month, m_jogaiDay);
    m_jogaiMonthBox->setEnabled(true);
    m_jogaiDayBox->setEnabled(true);
}

void CDlgTekiyoJogai::showNoJogaiDate()
{
    // Returns to なし with January, day 1 and a full 31-day list. Month, day and delete are
    // disabled, as there is no date to act on.
    selectQuietly(m_jogaiYearBox, 0);
    selectQuietly(m_jogaiMonthBox, 0);
    m_jogaiDay = 1;
    setDayItems(m_jogaiDayBox, 31);
    selectQuietly(m_jogaiDayBox, 0);
    m_jogaiMonthBox->setEnabled(false);
    m_jogaiDayBox->setEnabled(false);
    m_delete->setEnabled(false);
}

void CDlgTekiyoJogai::OnSelchangeJogaiYear(int)
{
    // The year is recomputed from the box, so なし reads as m_yearBase + 0, and choosing any entry
    // unlocks the month and day boxes.
    const int year = m_yearBase + std::max(0, m_jogaiYearBox->currentIndex());
    fitDayList(m_jogaiDayBox, year, m_jogaiMonthBox->currentIndex() + 1, m_jogaiDay);
    m_jogaiMonthBox->setEnabled(true);
    m_jogaiDayBox->setEnabled(true);
    updateDeleteButton();
}

void CDlgTekiyoJogai::OnSelchangeJogaiMonth(int index)
{
    const int year = m_yearBase + std::max(0, m_jogaiYearBox->currentIndex());
    fitDayList(m_jogaiDayBox, year, index + 1, m_jogaiDay);
    updateDeleteButton();
}

void CDlgTekiyoJogai::OnSelchangeJogaiDay(int index)
{
    const int year = m_yearBase + std::max(0, m_jogaiYearBox->currentIndex());
    chooseDay(m_jogaiDayBox, index, year, m_jogaiMonthBox->currentIndex() + 1, m_jogaiDay);
    updateDeleteButton();
}

// Concatenates the rows in their stored order, so after each add and delete m_jogaibi mirrors
// m_jogaibiRows.
void CDlgTekiyoJogai::rebuildJogaibi()
{
    m_jogaibi.clear();
    for (int i = 0; i < m_jogaibiCount; ++i)
        m_jogaibi += ";" + m_jogaibiRows[i][0] + m_jogaibiRows[i][1] + m_jogaibiRows[i][2];
}

void CDlgTekiyoJogai::fillList()
{
    // Blocked signals keep the clear and refill from running the selection handler, which would
    // otherwise reload the boxes.
    const QSignalBlocker block(m_list);
    m_list->clear();
    for (int k = 0; k < m_jogaibiCount; ++k) {
        // With m_jogaibiUpward set, row 0 comes first; otherwise the last row does, so rows 0, 1,
        // 2 are listed as 2, 1, 0.
        const int i = m_jogaibiUpward ? k : m_jogaibiCount - 1 - k;
        auto *item = new QTreeWidgetItem(m_list);
        for (int c = 0; c < 3; ++c)
            item->setText(c, QString::fromLatin1(m_jogaibiRows[i][c].c_str()));
    }
}

void CDlgTekiyoJogai::OnAddJogaibi()
{
    // "なし" names no date: there is nothing to add until a year is chosen.
    if (m_jogaiYearBox->currentIndex() <= 0 || m_jogaibiCount >= 20)
        return;
    const std::string token = shownToken();
    // A date already present is refused with a warning, and nothing changes.
    for (int i = 0; i < m_jogaibiCount; ++i) {
        if (";" + m_jogaibiRows[i][0] + m_jogaibiRows[i][1] + m_jogaibiRows[i][2] == token) {
            msgbox::show(QStringLiteral(u"この年月日はすでに設定されています"), {}, msgbox::Buttons::Ok,
                msgbox::Icon::Warning, this);
            return;
        }
    }
    // The row gets the token without its ';': four year, two month and two day characters.
    auto &row = m_jogaibiRows[m_jogaibiCount++];
    row[0] = token.substr(1, 4);
    row[1] = token.substr(5, 2);
    row[2] = token.substr(7, 2);
    // Keep the rows in ascending date order: the new row sinks to its place.
    const auto text
        = [this](int i) { return m_jogaibiRows[i][0] + m_jogaibiRows[i][1] + m_jogaibiRows[i][2]; };
    // Fixed-width YYYYMMDD strings compare like dates. For example, adding 20151103 after 20150505
    // and 20160101 swaps once and ends up in the middle.
    for (int i = m_jogaibiCount - 1; i > 0 && text(i) < text(i - 1); --i)
        for (int c = 0; c < 3; ++c)
            std::swap(m_jogaibiRows[i][c], m_jogaibiRows[i - 1][c]);
    rebuildJogaibi();
    m_delete->setEnabled(true);
    fillList();
    // Reaching 20 disables add; a later delete re-enables it.
    if (m_jogaibiCount == 20) {
        msgbox::show(QStringLiteral(u"除外日の設定数上限２０個に達しました"), {}, msgbox::Buttons::Ok,
            msgbox::Icon::Warning, this);
        m_add->setEnabled(false);
    }
}

void CDlgTekiyoJogai::OnDeleteJogaibi()
{
    const std::string token = shownToken();
    int found = -1;
    // Only the first matching row is removed. The rows after it shift up one place, and the freed
    // last slot is emptied.
    for (int i = 0; i < m_jogaibiCount && found < 0; ++i)
        if (";" + m_jogaibiRows[i][0] + m_jogaibiRows[i][1] + m_jogaibiRows[i][2] == token)
            found = i;
    if (found < 0)
        return;
    for (int i = found; i + 1 < m_jogaibiCount; ++i)
        for (int c = 0; c < 3; ++c)
            m_jogaibiRows[i][c] = m_jogaibiRows[i + 1][c];
    --m_jogaibiCount;
    for (auto &cell : m_jogaibiRows[m_jogaibiCount])
        cell.clear();
    rebuildJogaibi();
    fillList();
    m_add->setEnabled(true);
    // With no rows left, the boxes return to なし; otherwise they show the new last row.
    if (m_jogaibiCount == 0) {
        showNoJogaiDate();
        return;
    }
    const auto &last = m_jogaibiRows[m_jogaibiCount - 1];
    showJogaiDate(leadingNumber(last[0]), leadingNumber(last[1]), leadingNumber(last[2]));
    m_delete->setEnabled(true);
}

void CDlgTekiyoJogai::showListOrder()
{
    // The arrow points down while the newest day is listed first (0) and up while the oldest is (1).
    sortarrow::show(m_list->header(), 0, !m_jogaibiUpward);
}

void CDlgTekiyoJogai::OnColumnClick(int)
{
    // Any header section toggles the order, and the choice is written to the settings file at once
    // rather than on OK.
    m_jogaibiUpward = m_jogaibiUpward ? 0 : 1;
    ProfileFile settings = settingsIn(m_appFolder);
    settings.writeString("Settings", "JogaibiUpward", m_jogaibiUpward ? "1" : "0");
    showListOrder();
    fillList();
}

void CDlgTekiyoJogai::OnItemchangedJogaibiList()
{
    QTreeWidgetItem *item = m_list->currentItem();
    // Only a selected current item is shown, so a cleared selection does nothing.
    if (!item || !item->isSelected())
        return;
    // Row texts such as "2015", "05" and "03" convert to 2015, 5 and 3.
    showJogaiDate(item->text(0).toInt(), item->text(1).toInt(), item->text(2).toInt());
    m_delete->setEnabled(true);
}

void CDlgTekiyoJogai::OnHelpButton()
{
    helpviewer::showHelpTopic(QStringLiteral("Tekiyokikan.htm"));
}

bool CDlgTekiyoJogai::OnOK()
{
    m_jogaiTsuki.clear();
    // Each checked month adds "*MM", so January and December give "*01*12".
    for (int m = 0; m < 12; ++m) {
        m_jogaiTsukiFlags[m] = m_monthBoxes[m]->isChecked() ? 1 : 0;
        if (m_jogaiTsukiFlags[m])
            m_jogaiTsuki += "*" + twoDigits(m + 1);
    }
    // Four-digit years with two-digit months and days make string comparison follow date order.
    const std::string start = std::to_string(m_startYear) + twoDigits(m_startMonth) + twoDigits(m_startDay);
    const std::string end = std::to_string(m_endYear) + twoDigits(m_endMonth) + twoDigits(m_endDay);
    // An end before the start shows a warning and returns false, which keeps the dialog open.
    if (end < start) {
        msgbox::show(
            QStringLiteral(u"適用期間の終わりが始めより若い年月日になっています。\n修正してください。"),
            QStringLiteral(u"ご注意"), msgbox::Buttons::Ok, msgbox::Icon::Warning, this);
        return false;
    }
    m_period = "#" + start + "-" + end;
    // The full open range from 最初 to 最後 is stored as an empty period.
    if (m_period == "#19880101-21181231")
        m_period.clear();

    // A negative m_keyIndex skips the profile write, though the members above still hold the
    // result.
    if (m_keyIndex >= 0) {
        // The entry is built to find the day's key: every-year for the year, and month and day
        // from the weekday or date selection.
        TokuteibiEntry e;
        e[TokuteibiEntry::Year] = words::kEveryYear;
        if (m_isWeekdayEntry) {
            e[TokuteibiEntry::Month] = m_weekText;
            // A weekday entry's day is "0" plus m_weekdayIndex, so 3 gives "03".
            e[TokuteibiEntry::Day] = "0" + std::to_string(m_weekdayIndex);
        } else {
            e[TokuteibiEntry::Month]
                = m_monthIndex < 0 ? std::string(words::kEveryMonth) : twoDigits(m_monthIndex + 1);
            e[TokuteibiEntry::Day] = twoDigits(m_dayIndex + 1);
            // Shift radio 1 is written as "u", 2 as "d", and anything else as empty.
            e[TokuteibiEntry::Shift] = m_shiftRadio == 1 ? "u" : m_shiftRadio == 2 ? "d" : "";
        }
        e[TokuteibiEntry::Colour] = m_colour;
        ProfileFile settings = settingsIn(m_appFolder);
        // The day's key as the section holds it now: another program may have put days before it or taken
        // it away since the dialog opened, and another day's key is never written over.
        const int keyIndex = tokuteibi::keyIndexOf(settings, m_FilePath, e);
        // A day that is no longer in the section is not written, but the dialog still closes.
        if (keyIndex < 0)
            return true;
        // The key keeps the colour and shift it stores: the panel may show values not yet registered.
        const std::string stored = settings.readString(
            tokuteibi::sectionName(m_FilePath), tokuteibi::keyName(keyIndex), {}, tokuteibi::kValueReadLimit);
        // A stored value that parses and sorts equal to the built entry is taken as the same day,
        // and its month and day text also replace the built ones.
        if (const auto old = tokuteibi::parseValue(stored);
            old && tokuteibi::compareTableOrder(*old, e) == 0) {
            e[TokuteibiEntry::Colour] = (*old)[TokuteibiEntry::Colour];
            e[TokuteibiEntry::Shift] = (*old)[TokuteibiEntry::Shift];
            e[TokuteibiEntry::Month] = (*old)[TokuteibiEntry::Month];
            e[TokuteibiEntry::Day] = (*old)[TokuteibiEntry::Day];
        }
        // Only the period, the exclusion dates and the excluded months come from this dialog.
        e[TokuteibiEntry::Period] = m_period;
        e[TokuteibiEntry::Exclusions] = m_jogaibi;
        e[TokuteibiEntry::ExcludedMonths] = m_jogaiTsuki;
        tokuteibi::writeEntryKey(settings, m_FilePath, keyIndex, e);
    }
    return true;
}

void CDlgTekiyoJogai::accept()
{
    // When OnOK returns false because the end is before the start, the dialog stays open.
    if (OnOK())
        QDialog::accept();
}
