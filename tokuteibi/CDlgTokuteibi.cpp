/*
 * Runs the specific-day registration dialog, which has two panels: one for days chosen by year,
 * month and day and one for days chosen by week and weekday. Each time the dialog is shown,
 * OnInitDialog resets the selections and the pending period limits, then fills both panels and
 * both lists from m_model. After that, a choice in a combo box or a list row writes the m_*Index
 * fields, and ShowDateEntry or ShowWeekdayEntry looks that selection up and fills the article, the
 * colour swatch, the shift radios and the button states. m_tokuteibiTable holds the date entries
 * at indexes 0 to m_dateEntryCount-1, followed by the weekday entries up to m_entryCount. The
 * Panel bundle lets showEntryIn and chooseColourFor work on either side, and m_filling stops the
 * article-change handlers from reacting while code fills a field.
 */
#include "tokuteibi/CDlgTokuteibi.h"

#include "platform/ArticleSizes.h"
#include "platform/CellGuard.h"
#include "platform/Choosers.h"
#include "platform/Cp932.h"
#include "platform/HelpViewer.h"
#include "platform/InertTextEdit.h"
#include "platform/ProfileFile.h"
#include "platform/RtfCodec.h"
#include "platform/SortArrow.h"
#include "records/DataFileFormat.h"
#include "records/DataFileLoader.h"
#include "records/RecordOps.h"
#include "records/StorableText.h"
#include "records/Words.h"
#include "tokuteibi/ListColumns.h"
#include "tokuteibi/TemplateLayout.h"
#include "tokuteibi/TokuteibiSection.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTextEdit>
#include <QTreeWidget>

#include <utility>

namespace {

using E = TokuteibiEntry;

// After its every-year item, the year list offers these years in order, so list index 1 is 2013
// and index 23 is 2035.
constexpr int kFirstYear = 2013;
constexpr int kLastYear = 2035;

// Indexed 0 for Sunday through 6 for Saturday; the weekday combo is filled in this order, and
// FillWeekdayList uses a stored weekday number as the index.
const char16_t *const kWeekdayNames[7]
    = { u"日曜日", u"月曜日", u"火曜日", u"水曜日", u"木曜日", u"金曜日", u"土曜日" };

// Zero-pads to two digits, so 7 becomes "07" and 12 stays "12"; month and day items are written
// this way.
QString two(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Turns CP932 bytes from the records into display text.
QString text(const std::string &bytes)
{
    return cp932::decode(bytes);
}


// "#YYYYMMDD-YYYYMMDD" as the lists show it: YYYY/MM/DD-YYYY/MM/DD.
QString periodText(const std::string &p)
{
    // Only a string of at least 18 bytes is reformatted: "#20130101-20351231" becomes
    // "2013/01/01-2035/12/31", while anything shorter is shown as it stands.
    if (p.size() < 18)
        return QString::fromLatin1(p.c_str());
    const QString s = QString::fromLatin1(p.c_str());
    return s.mid(1, 4) + u'/' + s.mid(5, 2) + u'/' + s.mid(7, 2) + u'-' + s.mid(10, 4) + u'/' + s.mid(14, 2)
        + u'/' + s.mid(16, 2);
}

// Only an enabled swatch shows the panel's colour. A disabled one looks like any disabled field: the panel
// keeps its last colour while no day is shown, and that colour under the "!" of "no colour" would read as
// a colour the day has.
void setSwatchLook(QLineEdit *swatch, COLORREF colour)
{
    // The colour is set for the active and inactive groups only.
    QPalette p = swatch->palette();
    for (auto group : { QPalette::Active, QPalette::Inactive }) {
        p.setColor(group, QPalette::Base, toQColor(colour));
        // The "!" stands on white whatever the desktop's colours: a dark theme's light text would vanish.
        p.setColor(group, QPalette::Text, Qt::black);
    }
    // The disabled group takes the application palette's own disabled base for this widget, so a
    // disabled swatch drops the panel colour.
    p.setColor(QPalette::Disabled, QPalette::Base,
        QApplication::palette(swatch).color(QPalette::Disabled, QPalette::Base));
    swatch->setPalette(p);
}

} // namespace

// The period dialog is a member whose parent is this dialog. Only the widgets are built here;
// their contents are filled on each show by OnInitDialog.
CDlgTokuteibi::CDlgTokuteibi(QWidget *parent)
    : QDialog(parent)
    , m_dlgTekiyoJogai(this)
{
    buildControls();
}

CDlgTokuteibi::~CDlgTokuteibi() = default;

void CDlgTokuteibi::buildControls()
{
    setWindowTitle(QStringLiteral(u"特定日登録"));
    // Every place call below uses this layout's template coordinates and scales them into the
    // dialog.
    const TemplateLayout layout(this, 562, 231);
    auto button = [&](const QString &t, int x, int y, int w, int h) {
        auto *b = new QPushButton(t, this);
        layout.place(b, x, y, w, h);
        // Buttons never become the default on focus, so Enter keeps going to the Close button that
        // is made default below.
        b->setAutoDefault(false);
        return b;
    };
    auto combo = [&](int x, int y, int w) {
        auto *c = new QComboBox(this);
        layout.place(c, x, y, w, 12);
        return c;
    };
    auto article = [&](int x, int y) {
        auto *t = new InertTextEdit(this);
        // Pasting is capped at the data file's byte limit.
        t->setPasteLimit(kMaxDataFileBytes);
        t->setAcceptRichText(false);
        t->setTabChangesFocus(true);
        layout.place(t, x, y, 110, 28);
        // The filter on the field and on its viewport feeds eventFilter, which handles the edit
        // target, the context menu, Enter and F1. Mouse tracking makes moves without a pressed
        // button reach the filter.
        t->installEventFilter(this);
        t->viewport()->installEventFilter(this);
        t->viewport()->setMouseTracking(true);
        return t;
    };
    auto swatch = [&](int x, int y) {
        auto *s = new QLineEdit(QStringLiteral("!"), this);
        s->setReadOnly(true);
        s->setAlignment(Qt::AlignCenter);
        s->setFocusPolicy(Qt::NoFocus);
        s->setAutoFillBackground(true);
        layout.place(s, x, y, 8, 12);
        return s;
    };
    auto list = [&](int x, int y, int w, int h) {
        auto *l = new QTreeWidget(this);
        l->setRootIsDecorated(false);
        l->setSelectionBehavior(QAbstractItemView::SelectRows);
        l->setSelectionMode(QAbstractItemView::SingleSelection);
        l->setUniformRowHeights(true);
        l->header()->setSectionsClickable(true);
        l->header()->setStretchLastSection(false);
        // The viewport filter lets eventFilter see clicks that land on no row.
        l->viewport()->installEventFilter(this);
        layout.place(l, x, y, w, h);
        return l;
    };

    auto *dateGroup = new QGroupBox(QStringLiteral(u"【年月日指定】"), this);
    dateGroup->setAlignment(Qt::AlignHCenter);
    layout.place(dateGroup, 5, 2, 280, 196);
    auto *weekdayGroup = new QGroupBox(QStringLiteral(u"【曜日指定】"), this);
    weekdayGroup->setAlignment(Qt::AlignHCenter);
    layout.place(weekdayGroup, 295, 2, 260, 196);

    m_closeButton = new QPushButton(QStringLiteral(u"閉じる"), this);
    layout.place(m_closeButton, 300, 206, 120, 18);
    m_closeButton->setDefault(true);

    // The year list is wider than the template's: a four-digit year needs it at our fonts.
    layout.label(QStringLiteral(u"年"), 20, 18, 15);
    // Index 0 means every year, and a year index of 0 is what ShowDateEntry treats as a recurring
    // day.
    m_yearList = combo(10, 26, 35);
    m_yearList->addItem(text(words::kEveryYear));
    for (int y = kFirstYear; y <= kLastYear; ++y)
        m_yearList->addItem(QString::number(y));
    layout.label(QStringLiteral(u"月"), 57, 18, 15);
    // Index 0 means every month, so m_monthIndex is the list index minus one, and -1 means every
    // month.
    m_monthList = combo(47, 26, 32);
    m_monthList->addItem(text(words::kEveryMonth));
    for (int m = 1; m <= 12; ++m)
        m_monthList->addItem(two(m));
    layout.label(QStringLiteral(u"日"), 92, 18, 15);
    // Indexes 0 to 30 are days 1 to 31. Index 31 is month-end and is present only while the month
    // is every month; RebuildDayItems trims or extends the items past day 28.
    m_dayList = combo(82, 26, 32);
    for (int d = 1; d <= 31; ++d)
        m_dayList->addItem(two(d));
    m_dayList->addItem(QStringLiteral(u"月末"));
    layout.label(QStringLiteral(u"記事"), 130, 18, 25);
    m_dateArticle = article(120, 26);
    m_dateColourButton = button(QStringLiteral(u"日にちの文字色(&C)"), 10, 42, 95, 14);
    m_dateSwatch = swatch(105, 42);
    // The radio ids 0, 1 and 2 match m_shiftRadio and the stored shift values "", "u" and "d".
    m_shiftLabel = layout.label(QStringLiteral(u"平日に自動シフト(&S)"), 15, 60, 66);
    m_shiftNone = new QRadioButton(QStringLiteral(u"しない"), this);
    layout.place(m_shiftNone, 85, 60, 31, 8);
    m_shiftLabel->setBuddy(m_shiftNone);
    m_shiftUp = new QRadioButton(QStringLiteral(u"繰上げ"), this);
    layout.place(m_shiftUp, 125, 60, 36, 8);
    m_shiftDown = new QRadioButton(QStringLiteral(u"繰下げ"), this);
    layout.place(m_shiftDown, 170, 60, 36, 8);
    m_shiftGroup = new QButtonGroup(this);
    m_shiftGroup->addButton(m_shiftNone, 0);
    m_shiftGroup->addButton(m_shiftUp, 1);
    m_shiftGroup->addButton(m_shiftDown, 2);
    m_shiftNone->setChecked(true);
    m_dateRegister = button(QStringLiteral(u"登録(&T)"), 235, 18, 40, 20);
    m_dateRelease = button(QStringLiteral(u"解除(&K)"), 235, 40, 40, 20);
    m_datePeriod = button(QStringLiteral(u"適用期間・除外日・除外月の設定(&A)"), 15, 74, 260, 14);
    QLabel *dateListLabel = layout.label(QStringLiteral(u"一覧(&L)"), 10, 92, 35);
    m_dateList = list(10, 102, 265, 92);
    dateListLabel->setBuddy(m_dateList);
    m_dateList->setHeaderLabels(
        { QString(), QStringLiteral(u"年"), QStringLiteral(u"月"), QStringLiteral(u"日"),
            QStringLiteral(u"記　　事"), QStringLiteral(u"除外"), QStringLiteral(u"適用期間") });
    // Only the date list shows a sort arrow; the weekday list always lists entries in table order.
    m_dateList->header()->setSortIndicatorShown(true);

    layout.label(QStringLiteral(u"週"), 300, 18, 15);
    m_weekList = combo(300, 26, 40);
    // Five week items, from tokuteibi::weekWord(0) to weekWord(4). FillWeekdayList's rows are
    // matched back to these items by their text.
    for (int w = 0; w < 5; ++w)
        m_weekList->addItem(text(tokuteibi::weekWord(w)));
    layout.label(QStringLiteral(u"曜日"), 345, 18, 18);
    m_weekdayList = combo(345, 26, 40);
    for (const char16_t *name : kWeekdayNames)
        m_weekdayList->addItem(QString::fromUtf16(name));
    layout.label(QStringLiteral(u"記事"), 395, 18, 25);
    m_weekdayArticle = article(390, 26);
    m_weekdayColourButton = button(QStringLiteral(u"日にちの文字色(&D)"), 300, 42, 75, 14);
    m_weekdaySwatch = swatch(375, 42);
    m_weekdayRegister = button(QStringLiteral(u"登録(&U)"), 505, 18, 40, 20);
    m_weekdayRelease = button(QStringLiteral(u"解除(&M)"), 505, 40, 40, 20);
    m_weekdayPeriod = button(QStringLiteral(u"適用期間・除外日・除外月の設定(&B)"), 305, 74, 240, 14);
    QLabel *weekdayListLabel = layout.label(QStringLiteral(u"一覧(&N)"), 300, 92, 35);
    m_weekdayEntryList = list(300, 102, 245, 91);
    weekdayListLabel->setBuddy(m_weekdayEntryList);
    m_weekdayEntryList->setHeaderLabels({ QString(), QStringLiteral(u"週"), QStringLiteral(u"曜日"),
        QStringLiteral(u"記　　事"), QStringLiteral(u"除外"), QStringLiteral(u"適用期間") });

    m_helpButton = button(QStringLiteral(u"ヘルプ(&H)"), 515, 212, 40, 14);
    m_helpButton->setFlat(true);
    layout.label(
        QStringLiteral(u"列見出し（年・月・日・記事）のどれかをクリックすると、並び順が逆になります"), 10,
        202, 250);
    layout.label(QStringLiteral(u"記事欄内の改行は、Ctrl + Enter"), 10, 214, 150);

    // Only the user's choices run the selection handlers; code that selects an item blocks the signals.
    connect(m_yearList, &QComboBox::activated, this, &CDlgTokuteibi::OnYearChange);
    connect(m_monthList, &QComboBox::activated, this, &CDlgTokuteibi::OnMonthChange);
    connect(m_dayList, &QComboBox::activated, this, &CDlgTokuteibi::OnDayChange);
    connect(m_weekList, &QComboBox::activated, this, &CDlgTokuteibi::OnWeekChange);
    connect(m_weekdayList, &QComboBox::activated, this, &CDlgTokuteibi::OnWeekdayChange);
    // The article fields take typing as the day cells do: a change counts once it is committed, never while
    // an input method is still composing.
    CellGuard::Hooks articleHooks;
    articleHooks.accepted = [this](int field) {
        if (field == 0)
            OnDateArticleChange();
        else
            OnWeekdayArticleChange();
    };
    // Field id 0 stands for the date article and 1 for the weekday article; the accepted hook
    // dispatches on this id.
    auto *articleGuard = new CellGuard(this, std::move(articleHooks), this);
    articleGuard->watch(m_dateArticle, 0);
    articleGuard->watch(m_weekdayArticle, 1);
    connect(m_dateColourButton, &QPushButton::clicked, this, &CDlgTokuteibi::OnDateColour);
    connect(m_weekdayColourButton, &QPushButton::clicked, this, &CDlgTokuteibi::OnWeekdayColour);
    connect(m_shiftNone, &QRadioButton::clicked, this, &CDlgTokuteibi::OnShiftNone);
    connect(m_shiftUp, &QRadioButton::clicked, this, &CDlgTokuteibi::OnShiftUp);
    connect(m_shiftDown, &QRadioButton::clicked, this, &CDlgTokuteibi::OnShiftDown);
    connect(m_dateRegister, &QPushButton::clicked, this, &CDlgTokuteibi::OnRegisterDate);
    connect(m_dateRelease, &QPushButton::clicked, this, &CDlgTokuteibi::OnUnregisterDate);
    connect(m_datePeriod, &QPushButton::clicked, this, &CDlgTokuteibi::OnDatePeriod);
    connect(m_weekdayRegister, &QPushButton::clicked, this, &CDlgTokuteibi::OnRegisterWeekday);
    connect(m_weekdayRelease, &QPushButton::clicked, this, &CDlgTokuteibi::OnUnregisterWeekday);
    connect(m_weekdayPeriod, &QPushButton::clicked, this, &CDlgTokuteibi::OnWeekdayPeriod);
    connect(m_dateList->header(), &QHeaderView::sectionClicked, this, &CDlgTokuteibi::OnDateListColumnClick);
    connect(m_dateList, &QTreeWidget::itemSelectionChanged, this, &CDlgTokuteibi::OnDateListItemChanged);
    connect(m_dateList, &QTreeWidget::itemClicked, this, &CDlgTokuteibi::OnDateListClick);
    connect(m_dateList, &QTreeWidget::itemDoubleClicked, this, &CDlgTokuteibi::OnDateListDblClk);
    connect(m_weekdayEntryList, &QTreeWidget::itemSelectionChanged, this,
        &CDlgTokuteibi::OnWeekdayListItemChanged);
    connect(m_weekdayEntryList, &QTreeWidget::itemClicked, this, &CDlgTokuteibi::OnWeekdayListItemChanged);
    connect(m_weekdayEntryList, &QTreeWidget::itemDoubleClicked, this, &CDlgTokuteibi::OnWeekdayListDblClk);
    connect(m_helpButton, &QPushButton::clicked, this, &CDlgTokuteibi::OnHelpButton);
    // Closing goes through accept, which records the checked shift radio.
    connect(m_closeButton, &QPushButton::clicked, this, &CDlgTokuteibi::accept);
}

// Maps a control id to its widget and returns nullptr for any id not listed.
QWidget *CDlgTokuteibi::control(int id) const
{
    switch (id) {
    case IDC_CLOSE:
        return m_closeButton;
    case IDC_YEAR:
        return m_yearList;
    case IDC_MONTH:
        return m_monthList;
    case IDC_DAY:
        return m_dayList;
    case IDC_DATE_ARTICLE:
        return m_dateArticle;
    case IDC_DATE_COLOUR:
        return m_dateColourButton;
    case IDC_DATE_SWATCH:
        return m_dateSwatch;
    case IDC_SHIFT_LABEL:
        return m_shiftLabel;
    case IDC_SHIFT_NONE:
        return m_shiftNone;
    case IDC_SHIFT_UP:
        return m_shiftUp;
    case IDC_SHIFT_DOWN:
        return m_shiftDown;
    case IDC_DATE_REGISTER:
        return m_dateRegister;
    case IDC_DATE_RELEASE:
        return m_dateRelease;
    case IDC_DATE_PERIOD:
        return m_datePeriod;
    case IDC_DATE_LIST:
        return m_dateList;
    case IDC_WEEK:
        return m_weekList;
    case IDC_WEEKDAY:
        return m_weekdayList;
    case IDC_WEEKDAY_ARTICLE:
        return m_weekdayArticle;
    case IDC_WEEKDAY_COLOUR:
        return m_weekdayColourButton;
    case IDC_WEEKDAY_SWATCH:
        return m_weekdaySwatch;
    case IDC_WEEKDAY_REGISTER:
        return m_weekdayRegister;
    case IDC_WEEKDAY_RELEASE:
        return m_weekdayRelease;
    case IDC_WEEKDAY_PERIOD:
        return m_weekdayPeriod;
    case IDC_HELP:
        return m_helpButton;
    default:
        return nullptr;
    }
}

void CDlgTokuteibi::showEvent(QShowEvent *event)
{
    // Only a show requested by code re-initialises the dialog. A spontaneous show, such as one
    // from the window system, keeps the current selections and any text being typed.
    if (!event->spontaneous())
        OnInitDialog();
    QDialog::showEvent(event);
}

// Blocking the list's signals keeps this programmatic change from reaching any of the list's
// signal connections.
void CDlgTokuteibi::selectQuietly(QComboBox *list, int index)
{
    const QSignalBlocker block(list);
    list->setCurrentIndex(index);
}

DateSelection CDlgTokuteibi::dateSelection() const
{
    return DateSelection { m_yearIndex, m_monthIndex, m_dayIndex };
}

WeekdaySelection CDlgTokuteibi::weekdaySelection() const
{
    return WeekdaySelection { m_weekIndex, m_weekdayIndex };
}

void CDlgTokuteibi::OnInitDialog()
{
    // Message boxes raised by the model use this dialog as their parent.
    m_model.m_messageParent = this;
    m_yearIndex = 0;
    m_yearBase = TokuteibiRegistry::kYearBase;
    m_monthIndex = -1;
    m_dayIndex = 0;
    m_weekdayIndex = 0;
    m_weekIndex = 0;
    for (QComboBox *l : { m_yearList, m_monthList, m_weekList, m_weekdayList })
        selectQuietly(l, 0);
    // With m_monthIndex at -1, the day list is rebuilt to 32 items, with month-end last, before
    // day 1 is selected.
    RebuildDayItems();
    selectQuietly(m_dayList, 0);
    m_dateColour.clear();
    m_weekdayColour.clear();
    // Limits chosen for a day before the last close belong to that day, not to the one shown now.
    m_pendingDatePeriod.clear();
    m_pendingWeekdayPeriod.clear();
    m_pendingJogaibi.clear();
    m_pendingJogaiTsuki.clear();
    m_pendingOwner.clear();
    m_datePeriod->setEnabled(false);
    m_weekdayPeriod->setEnabled(false);

    ApplyArticleFormat(m_dateArticle);
    ApplyArticleFormat(m_weekdayArticle);
    // The model is recounted before the panels and lists are filled from its entries.
    m_model.recount();
    ShowDateEntry();
    ShowWeekdayEntry();

    // One width per column: seven for the date list and six for the weekday list, matching their
    // header labels.
    const int dateWidths[] = { 2, 5, 5, 5, 15, 5, 19 };
    listcolumns::fitToTexts(m_dateList, dateWidths, 4);
    const int weekdayWidths[] = { 2, 5, 6, 15, 5, 19 };
    listcolumns::fitToTexts(m_weekdayEntryList, weekdayWidths, 3);

    // The order is read from the Settings section and defaults to 0, which lists the last entry
    // first; it must be set before FillDateList, because dateEntryAt depends on it.
    m_TokuteibiUpward = m_model.settings().readInt("Settings", "TokuteibiUpward", 0);
    showDateListOrder();
    FillDateList();
    FillWeekdayList();
    // With focus on Close, which is the default button, Enter closes the dialog at once.
    m_closeButton->setFocus();
}

void CDlgTokuteibi::ApplyArticleFormat(QTextEdit *field)
{
    // In rich mode the stored article colour and background are used; otherwise the field is black
    // on white.
    const QColor ink = m_RichMode ? toQColor(m_kijiColour) : QColor(Qt::black);
    QPalette p = field->palette();
    p.setColor(QPalette::Base, m_RichMode ? toQColor(m_bgColour) : QColor(Qt::white));
    // Text typed into an emptied field has no colour of its own and takes the palette's: on this fixed
    // background a dark desktop theme's light text would not be seen.
    for (auto group : { QPalette::Active, QPalette::Inactive })
        p.setColor(group, QPalette::Text, ink);
    field->setPalette(p);
    QFont font(text(m_KijiFont));
    // An empty stored font name falls back to the application font, and a stored size of zero or
    // less counts as 12.
    if (m_KijiFont.empty())
        font = QApplication::font();
    // The same size the page's cells use: the stored size becomes twips = trunc(size * 15.1 + 0.5), so a
    // registered article and the text typed on the page come out the same size.
    font.setPointSizeF(articlesizes::cellPointSize(m_KijiFontSize > 0 ? m_KijiFontSize : 12));
    field->document()->setDefaultFont(font);
    QTextCharFormat fmt;
    fmt.setFont(font);
    fmt.setFontWeight(QFont::Normal);
    fmt.setFontItalic(false);
    fmt.setFontUnderline(false);
    fmt.setFontStrikeOut(false);
    fmt.setForeground(ink);
    // Weight, italics, underline and strike-out are cleared, so text typed next starts plain in
    // the article font and colour.
    field->setCurrentCharFormat(fmt);
}

void CDlgTokuteibi::RebuildDayItems()
{
    // Example: every month gives 32 items. February of a chosen year with 28 days gives count 28,
    // so nothing is added past item 28, and a day index of 30 is clamped to 27, which is day 28. A
    // length of 0 or less keeps 31.
    int count = 31;
    if (m_monthIndex == -1) {
        count = 32;
    } else {
        const int length = TokuteibiRegistry::daysInSelectedMonth(
            m_yearIndex > 0 ? m_yearBase + m_yearIndex : 0, m_monthIndex + 1);
        if (length > 0)
            count = length;
    }
    const QSignalBlocker block(m_dayList);
    while (m_dayList->count() > 28)
        m_dayList->removeItem(28);
    for (int d = 29; d <= std::min(count, 31); ++d)
        m_dayList->addItem(two(d));
    if (count == 32)
        m_dayList->addItem(QStringLiteral(u"月末"));
    // A day the month lacks is never left selected: it becomes the month's last day.
    if (m_dayIndex >= count)
        m_dayIndex = count - 1;
    // This also runs while signals are blocked, so no day handler fires for the clamped selection.
    m_dayList->setCurrentIndex(m_dayIndex);
}

void CDlgTokuteibi::setArticle(QTextEdit *field, const TokuteibiEntry &e)
{
    // A stored rich article is streamed in as RTF after its stored line-break markers are turned
    // back into CR/LF.
    if (m_RichMode && !e[E::Rich].empty()) {
        std::string cookie = datafile::markersToCrLf(e[E::Rich]);
        RtfStreamInCallback(*field->document(), cookie);
    } else {
        // In rich mode an entry without a rich article shows its plain one rather than the last day's text.
        if (m_RichMode)
            ApplyArticleFormat(field);
        field->setPlainText(text(datafile::markersToCrLf(e[E::Plain])));
    }
}

void CDlgTokuteibi::clearArticle(QTextEdit *field)
{
    // After clearing, rich mode re-applies the article format, so the next text typed uses the
    // article font and colour.
    field->selectAll();
    field->textCursor().removeSelectedText();
    field->clear();
    if (m_RichMode)
        ApplyArticleFormat(field);
}

std::string CDlgTokuteibi::plainArticle(QTextEdit *field) const
{
    // Reverses setArticle's plain path: widget text becomes CP932, is made storable, and its CR/LF
    // pairs become the stored markers.
    return datafile::crLfToMarkers(storable::plainText(cp932::fromWidgetText(field->toPlainText())));
}

std::string CDlgTokuteibi::richArticle(QTextEdit *field) const
{
    // Same as plainArticle, but streams the document out as RTF first.
    std::string cookie;
    RtfStreamOutCallback(*field->document(), cookie);
    return datafile::crLfToMarkers(storable::richText(std::move(cookie)));
}

void CDlgTokuteibi::setSwatch(QLineEdit *swatch, COLORREF &swatchColour, const std::string &colour)
{
    // No colour shows the "!" and sets the stored swatch colour to white. Otherwise the leading
    // number of the text is taken as the colour, so "255" gives 255.
    if (colour.empty()) {
        swatch->setText(QStringLiteral("!"));
        swatchColour = 0xFFFFFF;
    } else {
        swatch->setText(QString());
        swatchColour = static_cast<COLORREF>(leadingNumber(colour));
    }
    setSwatchLook(swatch, swatchColour);
}

// Records the radio as well as checking it; 1 checks "up", 2 checks "down", and any other value
// checks "none".
void CDlgTokuteibi::setShiftRadios(int radio)
{
    m_shiftRadio = radio;
    (radio == 1 ? m_shiftUp : radio == 2 ? m_shiftDown : m_shiftNone)->setChecked(true);
}

// The colour button follows only the article. The shift controls also need a recurring day, so a
// day in a specific year never offers a shift.
void CDlgTokuteibi::enableDateControls(bool articleControls, bool recurringControls)
{
    m_dateColourButton->setEnabled(articleControls);
    for (QWidget *w : { static_cast<QWidget *>(m_shiftLabel), static_cast<QWidget *>(m_shiftNone),
             static_cast<QWidget *>(m_shiftUp), static_cast<QWidget *>(m_shiftDown) })
        w->setEnabled(articleControls && recurringControls);
}

void CDlgTokuteibi::ShowDateEntry()
{
    // A stored text that findText could not match leaves an index at -1, and then no lookup is
    // made.
    const bool selectable = m_yearIndex >= 0 && m_monthIndex >= -1 && m_dayIndex >= 0;
    const int found = selectable ? m_model.findDateEntry(dateSelection()) : -1;
    m_filling = true;
    // An entry whose plain article is empty counts as no entry: the panel is blanked and every
    // date button is disabled.
    if (found < 0 || m_tokuteibiTable[found][E::Plain].empty()) {
        clearArticle(m_dateArticle);
        enableDateControls(false, false);
        // A day without a colour of its own: the "!" alone, not over the colour of the day shown before.
        m_dateColour.clear();
        setSwatch(m_dateSwatch, m_dateSwatchColour, m_dateColour);
        m_dateSwatch->setEnabled(false);
        setShiftRadios(0);
        m_shift.clear();
        m_datePeriod->setEnabled(false);
        m_dateRegister->setEnabled(false);
        m_dateRelease->setEnabled(false);
        m_hasDatePeriod = 0;
        m_filling = false;
        return;
    }
    const E &e = m_tokuteibiTable[found];
    // Only the every-year selection is recurring. For it, the stored period is loaded and the
    // period button and shift radios are offered.
    const bool recurring = m_yearIndex == 0;
    showEntryIn(datePanel(), e, recurring);
    enableDateControls(true, recurring);
    m_datePeriod->setEnabled(recurring);
    m_dateRegister->setEnabled(true);
    m_dateRelease->setEnabled(true);
    m_dateSwatch->setEnabled(true);
    if (recurring) {
        m_shift = e[E::Shift];
        // "u" selects "up", "d" selects "down", and anything else selects "none".
        setShiftRadios(m_shift == "u" ? 1 : m_shift == "d" ? 2 : 0);
    } else {
        setShiftRadios(0);
        m_shift.clear();
    }
    m_filling = false;
}

void CDlgTokuteibi::ShowWeekdayEntry()
{
    // Weekday entries are always recurring, so a stored period is always loaded for them.
    const int found = m_model.findWeekdayEntry(weekdaySelection());
    m_filling = true;
    if (found < 0 || m_tokuteibiTable[found][E::Plain].empty()) {
        clearArticle(m_weekdayArticle);
        m_weekdayColourButton->setEnabled(false);
        m_weekdayColour.clear();
        setSwatch(m_weekdaySwatch, m_weekdaySwatchColour, m_weekdayColour);
        m_weekdaySwatch->setEnabled(false);
        m_weekdayRegister->setEnabled(false);
        m_weekdayRelease->setEnabled(false);
        m_weekdayPeriod->setEnabled(false);
        m_hasWeekdayPeriod = 0;
        m_filling = false;
        return;
    }
    showEntryIn(weekdayPanel(), m_tokuteibiTable[found], true);
    for (QWidget *w : { static_cast<QWidget *>(m_weekdayColourButton),
             static_cast<QWidget *>(m_weekdayRegister), static_cast<QWidget *>(m_weekdayRelease),
             static_cast<QWidget *>(m_weekdayPeriod), static_cast<QWidget *>(m_weekdaySwatch) })
        w->setEnabled(true);
    m_filling = false;
}

// Bundles references to the date side's fields, so showEntryIn and chooseColourFor write straight
// into this dialog's members.
CDlgTokuteibi::Panel CDlgTokuteibi::datePanel()
{
    return { m_dateArticle, m_dateSwatch, m_dateSwatchColour, m_dateColour, m_pendingDatePeriod,
        m_hasDatePeriod };
}

CDlgTokuteibi::Panel CDlgTokuteibi::weekdayPanel()
{
    return { m_weekdayArticle, m_weekdaySwatch, m_weekdaySwatchColour, m_weekdayColour,
        m_pendingWeekdayPeriod, m_hasWeekdayPeriod };
}

// The panel's colour text is set from the entry as well as its swatch, so that colour stays
// current until the user chooses another.
void CDlgTokuteibi::showEntryIn(const Panel &panel, const TokuteibiEntry &e, bool periodApplies)
{
    setArticle(panel.article, e);
    setSwatch(panel.swatch, panel.swatchColour, e[E::Colour]);
    panel.colour = e[E::Colour];
    // A stored period becomes the pending one, so the period dialog opens on it; pending limits of the
    // panel that no stored period replaces stay as they were.
    if (periodApplies && !e[E::Period].empty()) {
        panel.hasPeriod = 1;
        panel.pendingPeriod = e[E::Period];
    } else {
        panel.hasPeriod = 0;
    }
}

// Any move to another selection drops the limits pending for that side, because they were chosen
// for the previous day.
void CDlgTokuteibi::selectionMoved(QTextEdit *article, bool weekday)
{
    if (m_RichMode)
        ApplyArticleFormat(article);
    dropPendingLimits(weekday);
}

void CDlgTokuteibi::OnYearChange(int index)
{
    selectionMoved(m_dateArticle, false);
    m_hasDatePeriod = 0;
    m_yearIndex = index;
    // A specific year cannot stay on every month: January is selected instead, then the day list
    // is rebuilt for that year's month.
    if (m_monthIndex == -1 && m_yearIndex > 0) {
        selectQuietly(m_monthList, 1);
        m_monthIndex = 0;
    }
    RebuildDayItems();
    m_shift.clear();
    ShowDateEntry();
}

void CDlgTokuteibi::OnMonthChange(int index)
{
    selectionMoved(m_dateArticle, false);
    m_hasDatePeriod = 0;
    m_monthIndex = index - 1;
    // Every month cannot go with a specific year, so the year falls back to every year.
    if (m_monthIndex == -1) {
        selectQuietly(m_yearList, 0);
        m_yearIndex = 0;
    }
    RebuildDayItems();
    m_shift.clear();
    ShowDateEntry();
}

void CDlgTokuteibi::OnDayChange(int index)
{
    selectionMoved(m_dateArticle, false);
    m_hasDatePeriod = 0;
    m_dayIndex = index;
    // Index 31 is month-end, which is kept only for every month and every year, so both are
    // re-selected here.
    if (index == 31) {
        selectQuietly(m_monthList, 0);
        m_monthIndex = -1;
        if (m_yearIndex != 0) {
            selectQuietly(m_yearList, 0);
            m_yearIndex = 0;
        }
    }
    m_shift.clear();
    ShowDateEntry();
}

void CDlgTokuteibi::OnWeekChange(int index)
{
    selectionMoved(m_weekdayArticle, true);
    m_weekIndex = index;
    ShowWeekdayEntry();
}

void CDlgTokuteibi::OnWeekdayChange(int index)
{
    selectionMoved(m_weekdayArticle, true);
    m_weekdayIndex = index;
    ShowWeekdayEntry();
}

void CDlgTokuteibi::OnDateArticleChange()
{
    // Skips changes made while ShowDateEntry or ShowWeekdayEntry fills the field.
    if (m_filling)
        return;
    const bool empty = m_dateArticle->document()->isEmpty();
    const bool recurring = m_yearIndex == 0;
    enableDateControls(!empty, recurring);
    m_dateSwatch->setEnabled(!empty);
    m_dateRegister->setEnabled(!empty);
    // Releasing needs a registered day: a day that merely has text typed for it has nothing to release.
    m_dateRelease->setEnabled(!empty && m_model.findDateEntry(dateSelection()) >= 0);
    // The period button is only switched on here and is never switched off; an empty article
    // leaves its state as it was.
    if (!empty && recurring)
        m_datePeriod->setEnabled(true);
}

void CDlgTokuteibi::OnWeekdayArticleChange()
{
    if (m_filling)
        return;
    const bool empty = m_weekdayArticle->document()->isEmpty();
    m_weekdayColourButton->setEnabled(!empty);
    m_weekdaySwatch->setEnabled(!empty);
    m_weekdayRegister->setEnabled(!empty);
    m_weekdayRelease->setEnabled(!empty && m_model.findWeekdayEntry(weekdaySelection()) >= 0);
    if (!empty)
        m_weekdayPeriod->setEnabled(true);
}

void CDlgTokuteibi::chooseColourFor(const Panel &panel, bool cancelDisablesSwatch)
{
    // A chosen colour is stored as the decimal text of its COLORREF value. Cancelling clears the
    // colour, which sets the swatch back to the "!".
    const auto chosen = choosers::chooseColour(this);
    if (chosen) {
        panel.swatch->setEnabled(true);
        panel.colour = std::to_string(fromQColor(*chosen));
    } else {
        panel.colour.clear();
    }
    setSwatch(panel.swatch, panel.swatchColour, panel.colour);
    // Only the weekday side disables its swatch on cancel; the date swatch keeps its enabled
    // state.
    if (!chosen && cancelDisablesSwatch)
        panel.swatch->setEnabled(false);
    update();
}

void CDlgTokuteibi::OnDateColour()
{
    chooseColourFor(datePanel(), false);
}

void CDlgTokuteibi::OnWeekdayColour()
{
    chooseColourFor(weekdayPanel(), true);
}

void CDlgTokuteibi::OnShiftNone()
{
    m_shiftRadio = 0;
    m_shift.clear();
}

void CDlgTokuteibi::OnShiftUp()
{
    m_shiftRadio = 1;
    // These values are what ShowDateEntry reads back from a stored entry's shift field.
    m_shift = "u";
}

void CDlgTokuteibi::OnShiftDown()
{
    m_shiftRadio = 2;
    m_shift = "d";
}

int CDlgTokuteibi::dateEntryAt(int position) const
{
    // Maps a list row to a table index. Listing upward uses the row as it stands; listing downward
    // reverses it, so with 5 entries row 0 is index 4.
    return m_TokuteibiUpward ? position : m_dateEntryCount - 1 - position;
}

void CDlgTokuteibi::FillDateList()
{
    // Blocked so that clearing and refilling the list never runs OnDateListItemChanged.
    const QSignalBlocker block(m_dateList);
    m_dateList->clear();
    for (int k = 0; k < m_dateEntryCount; ++k) {
        const E &e = m_tokuteibiTable[dateEntryAt(k)];
        auto *item = new QTreeWidgetItem(m_dateList);
        if (e[E::Colour].empty())
            item->setText(0, QStringLiteral("!"));
        else
            item->setBackground(0, toQColor(static_cast<COLORREF>(leadingNumber(e[E::Colour]))));
        item->setText(1, text(e[E::Year]));
        item->setText(2, text(e[E::Month]));
        // Stored day "32" shows as month-end, and the shift letter is appended, so day 15 with "u"
        // reads "15u".
        item->setText(3, (e[E::Day] == "32" ? QStringLiteral(u"月末") : text(e[E::Day])) + text(e[E::Shift]));
        item->setText(4, text(e[E::Plain]));
        // "有" marks an entry that has exclusion days or excluded months.
        if (!e[E::Exclusions].empty() || !e[E::ExcludedMonths].empty())
            item->setText(5, QStringLiteral(u"有"));
        if (!e[E::Period].empty())
            item->setText(6, periodText(e[E::Period]));
    }
    m_dateList->setCurrentItem(nullptr);
}

void CDlgTokuteibi::FillWeekdayList()
{
    const QSignalBlocker block(m_weekdayEntryList);
    m_weekdayEntryList->clear();
    // Weekday entries follow the date entries in the table. Their month field holds the week text
    // and their day field holds the weekday number 0 to 6; any other number leaves the weekday
    // cell blank.
    for (int i = m_dateEntryCount; i < m_entryCount; ++i) {
        const E &e = m_tokuteibiTable[i];
        auto *item = new QTreeWidgetItem(m_weekdayEntryList);
        if (e[E::Colour].empty())
            item->setText(0, QStringLiteral("!"));
        else
            item->setBackground(0, toQColor(static_cast<COLORREF>(leadingNumber(e[E::Colour]))));
        item->setText(1, text(e[E::Month]));
        const int wd = leadingNumber(e[E::Day]);
        item->setText(2, wd >= 0 && wd < 7 ? QString::fromUtf16(kWeekdayNames[wd]) : QString());
        item->setText(3, text(e[E::Plain]));
        if (!e[E::Exclusions].empty() || !e[E::ExcludedMonths].empty())
            item->setText(4, QStringLiteral(u"有"));
        if (!e[E::Period].empty())
            item->setText(5, periodText(e[E::Period]));
    }
    m_weekdayEntryList->setCurrentItem(nullptr);
}

void CDlgTokuteibi::showDateListOrder()
{
    // The header's arrow points down while the last entry is listed first (0) and up while the first is (1).
    sortarrow::show(m_dateList->header(), 1, !m_TokuteibiUpward);
}

void CDlgTokuteibi::OnDateListColumnClick(int)
{
    // A click on any column header toggles the order. The new order is written to the settings at
    // once and the list is refilled.
    m_TokuteibiUpward = m_TokuteibiUpward ? 0 : 1;
    ProfileFile settings = m_model.settings();
    settings.writeString("Settings", "TokuteibiUpward", m_TokuteibiUpward ? "1" : "0");
    showDateListOrder();
    FillDateList();
}

void CDlgTokuteibi::OnDateListItemChanged()
{
    QTreeWidgetItem *item = m_dateList->currentItem();
    // Only a row that is current and selected counts, so a cleared selection does nothing.
    const int sel = item && item->isSelected() ? m_dateList->indexOfTopLevelItem(item) : -1;
    if (sel < 0)
        return;
    m_datePeriod->setEnabled(true);
    const int i = dateEntryAt(sel);
    if (i < 0 || i >= m_dateEntryCount)
        return;
    const E &e = m_tokuteibiTable[i];
    dropPendingLimits(false);
    m_yearIndex = m_yearList->findText(text(e[E::Year]));
    selectQuietly(m_yearList, m_yearIndex);
    // A specific-year day gets no period, so the button enabled above is switched off again.
    if (m_yearIndex > 0)
        m_datePeriod->setEnabled(false);
    m_monthIndex = m_monthList->findText(text(e[E::Month])) - 1;
    selectQuietly(m_monthList, m_monthIndex + 1);
    // Month-end goes straight to index 31. Any other day first sets the index from its number, so
    // RebuildDayItems clamps it for the month, and then the stored day text is looked up in the
    // rebuilt list.
    if (leadingNumber(e[E::Day]) == 32) {
        m_dayIndex = 31;
        RebuildDayItems();
    } else {
        m_dayIndex = std::max(0, leadingNumber(e[E::Day]) - 1);
        RebuildDayItems();
        m_dayIndex = m_dayList->findText(text(e[E::Day]));
        selectQuietly(m_dayList, m_dayIndex);
    }
    ShowDateEntry();
}

void CDlgTokuteibi::OnDateListClick()
{
    // A click on the row that is already selected emits no selection change, so the click runs the
    // handler again; this re-enables the period button after a click on empty space.
    OnDateListItemChanged();
}

void CDlgTokuteibi::OnDateListDblClk()
{
    QTreeWidgetItem *item = m_dateList->currentItem();
    // Unlike a single click, a double click does not require the current row to be selected.
    const int sel = item ? m_dateList->indexOfTopLevelItem(item) : -1;
    if (sel < 0)
        return;
    const int i = dateEntryAt(sel);
    if (i >= 0 && i < m_dateEntryCount) {
        m_yearIndex = m_yearList->findText(text(m_tokuteibiTable[i][E::Year]));
        m_monthIndex = m_monthList->findText(text(m_tokuteibiTable[i][E::Month])) - 1;
    }
    // A double click closes the dialog on the entry's year and month indexes.
    accept();
}

void CDlgTokuteibi::OnWeekdayListItemChanged()
{
    QTreeWidgetItem *item = m_weekdayEntryList->currentItem();
    if (!item || !item->isSelected())
        return;
    m_weekdayPeriod->setEnabled(true);
    // The row is matched to the combos by its displayed week and weekday text; a row that matches
    // neither item is ignored.
    const int week = m_weekList->findText(item->text(1));
    if (week < 0)
        return;
    const int weekday = m_weekdayList->findText(item->text(2));
    if (weekday < 0)
        return;
    dropPendingLimits(true);
    m_weekIndex = week;
    m_weekdayIndex = weekday;
    selectQuietly(m_weekList, week);
    selectQuietly(m_weekdayList, weekday);
    ShowWeekdayEntry();
}

void CDlgTokuteibi::OnWeekdayListDblClk()
{
    if (m_weekdayEntryList->currentItem())
        accept();
}

void CDlgTokuteibi::OnHelpButton()
{
    helpviewer::showHelpTopic(QStringLiteral("Tokuteibi.htm"));
}

bool CDlgTokuteibi::eventFilter(QObject *watched, QEvent *event)
{
    const bool dateField = watched == m_dateArticle || watched == m_dateArticle->viewport();
    const bool weekdayField = watched == m_weekdayArticle || watched == m_weekdayArticle->viewport();
    if (dateField || weekdayField) {
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::ContextMenu:
            // The edit commands act on the field the mouse was last over.
            m_editTarget = dateField ? 1 : 2;
            break;
        default:
            break;
        }
        if (event->type() == QEvent::ContextMenu) {
            const auto *e = static_cast<QContextMenuEvent *>(event);
            // The menu is built for each use and deleted afterwards. Returning true keeps the
            // field's own context menu from opening.
            QMenu *menu = buildEditMenu();
            if (QAction *chosen = menu->exec(e->globalPos()))
                OnEditCommand(chosen->data().toInt());
            delete menu;
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const auto *k = static_cast<QKeyEvent *>(event);
            // Plain Enter presses Close; Ctrl+Enter starts a new paragraph in the field under the
            // event.
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                auto *field = dateField ? m_dateArticle : m_weekdayArticle;
                if (k->modifiers() & Qt::ControlModifier)
                    field->textCursor().insertBlock();
                else
                    m_closeButton->click();
                return true;
            }
            // F1 is caught here because the field receives the key before the dialog's
            // keyPressEvent could.
            if (k->key() == Qt::Key_F1) {
                OnHelpButton();
                return true;
            }
        }
        return QDialog::eventFilter(watched, event);
    }
    if (event->type() == QEvent::MouseButtonRelease
        && (watched == m_dateList->viewport() || watched == m_weekdayEntryList->viewport())) {
        // A click that hits no item leaves no day for the period command.
        const auto *m = static_cast<QMouseEvent *>(event);
        auto *list = watched == m_dateList->viewport() ? m_dateList : m_weekdayEntryList;
        if (!list->itemAt(m->position().toPoint()))
            (list == m_dateList ? m_datePeriod : m_weekdayPeriod)->setEnabled(false);
    }
    return QDialog::eventFilter(watched, event);
}

void CDlgTokuteibi::keyPressEvent(QKeyEvent *event)
{
    // F1 opens the help topic from anywhere else in the dialog.
    if (event->key() == Qt::Key_F1) {
        OnHelpButton();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CDlgTokuteibi::accept()
{
    // No checked radio is recorded as 0, the "none" shift.
    m_shiftRadio = m_shiftGroup->checkedId() < 0 ? 0 : m_shiftGroup->checkedId();
    QDialog::accept();
}
