/*
 * Runs the print preview: a band of page, year and month controls over a scrollable picture of one
 * calendar page, built by buildPrintPage and drawn by paintPreview. The caller fills the members
 * (start year and month, page limit, tables, settings, zoom) and calls DoModal, which sizes the
 * window, sets the controls and builds the first page. The three controls give one position three
 * ways, the page counted from the start month, the year and the month; each handler derives the
 * other two, writes them with signals blocked so the handlers do not run each other, and rebuilds
 * the page. OnPrint checks the typed values and accepts with m_page and m_pageYear set for the
 * caller.
 */
#include "dialogs/CDlgPrintPreview.h"

#include "page/PrintPagePainter.h"
#include "platform/Composition.h"
#include "platform/Cp932.h"
#include "platform/DialogFocus.h"
#include "platform/DialogUnits.h"
#include "platform/MessageBox.h"
#include "platform/NumberInput.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>
#include <optional>

namespace {

const QString kBeforeStart = QStringLiteral(u"カレンダー表示年月より以前のページは印刷できません。\n\n"
                                            u"カレンダー表示年月を変更して、やりなおしてください。");
const QString kAfterLast = QStringLiteral(u"2117年（令和99年）より先は印刷できません。");
const QString kNotInteger = QStringLiteral(u"整数を入力してください。");

// Typed numbers are bounded by their edit's length before any arithmetic.
constexpr int kPageDigits = 5;
constexpr int kYearDigits = 4;

// Scroll steps in pixels: line and page, across and down.
constexpr int kLineAcross = 13;
constexpr int kPageAcross = 390;
constexpr int kLineDown = 10;
constexpr int kPageDown = 300;

// The whole text as a number, or nothing when it is empty or holds anything but digits.
std::optional<int> wholeNumber(const QString &text)
{
    // More than 9 characters is refused, so v stays at most 999,999,999 and the loop cannot
    // overflow int.
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    int v = 0;
    for (QChar c : text) {
        // Any non-digit, a sign or a space included, makes the whole text fail.
        if (c < u'0' || c > u'9')
            return std::nullopt;
        v = v * 10 + (c.unicode() - u'0');
    }
    return v;
}

// The leading decimal number of a text; 0 when there is none.
int leadingNumber(const QString &text)
{
    int v = 0;
    // At most 9 digits are read, for the same bound: "12ab" gives 12, "ab" gives 0.
    for (int i = 0; i < text.size() && i < 9; ++i) {
        const QChar c = text[i];
        if (c < u'0' || c > u'9')
            break;
        v = v * 10 + (c.unicode() - u'0');
    }
    return v;
}

QToolButton *arrow(QWidget *parent, Qt::ArrowType type, const QRect &box)
{
    auto *b = new QToolButton(parent);
    b->setArrowType(type);
    b->setGeometry(box);
    // The arrows repeat while held and take no focus, so the keyboard focus stays in the number
    // box they step.
    b->setAutoRepeat(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

CDlgPrintPreview::CDlgPrintPreview(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral(u"ヒヨミ！ - 印刷プレビュー"));
    // paintEvent fills the whole widget itself, so the background need not be erased first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QFont f = font();
    f.setPointSize(8);
    setFont(f);
    const DialogUnits du(font());
    resize(du.x(492), du.y(130));

    auto label = [&](const char16_t *text, const QRect &box, Qt::Alignment align) {
        auto *l = new QLabel(QString::fromUtf16(text), this);
        l->setGeometry(box);
        l->setAlignment(align | Qt::AlignVCenter);
        // The band under the labels is always light grey: a dark desktop theme's light text would vanish.
        QPalette p = l->palette();
        for (auto group : { QPalette::Active, QPalette::Inactive })
            p.setColor(group, QPalette::WindowText, Qt::black);
        l->setPalette(p);
        return l;
    };

    m_prevButton = new QPushButton(QStringLiteral(u"前ページ(&B)"), this);
    m_prevButton->setGeometry(du.rect(5, 2, 50, 12));
    m_nextButton = new QPushButton(QStringLiteral(u"次ページ(&N)"), this);
    m_nextButton->setGeometry(du.rect(60, 2, 50, 12));
    QLabel *pageLabel = label(u"ページ指定(&P)", du.rect(115, 2, 55, 12), Qt::AlignRight);
    m_pageEdit = new QLineEdit(this);
    m_pageEdit->setGeometry(du.rect(170, 2, 25, 12));
    m_pageEdit->setAlignment(Qt::AlignRight);
    // The length caps keep every number read from these boxes within the digit counts above.
    m_pageEdit->setMaxLength(kPageDigits);
    m_pageEdit->setValidator(new DigitsValidator(-1, this));
    pageLabel->setBuddy(m_pageEdit);
    m_pageDown = arrow(this, Qt::LeftArrow, du.rect(195, 2, 10, 12));
    m_pageUp = arrow(this, Qt::RightArrow, du.rect(205, 2, 10, 12));

    QLabel *yearLabel = label(u"年月指定(&Y)", du.rect(220, 2, 50, 12), Qt::AlignRight);
    m_yearEdit = new QLineEdit(this);
    m_yearEdit->setGeometry(du.rect(270, 2, 25, 12));
    m_yearEdit->setAlignment(Qt::AlignRight);
    m_yearEdit->setMaxLength(kYearDigits);
    m_yearEdit->setValidator(new DigitsValidator(-1, this));
    yearLabel->setBuddy(m_yearEdit);
    m_yearDown = arrow(this, Qt::LeftArrow, du.rect(295, 2, 10, 12));
    m_yearUp = arrow(this, Qt::RightArrow, du.rect(305, 2, 10, 12));
    label(u"年", du.rect(315, 2, 8, 12), Qt::AlignLeft);
    m_monthCombo = new QComboBox(this);
    for (int m = 1; m <= 12; ++m)
        m_monthCombo->addItem(QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')));
    m_monthCombo->setGeometry(du.rect(325, 2, 25, 12));
    m_monthCombo->setMaxVisibleItems(12);
    label(u"月", du.rect(350, 2, 10, 12), Qt::AlignLeft);
    m_printButton = new QPushButton(QStringLiteral(u"印刷"), this);
    m_printButton->setGeometry(du.rect(385, 2, 40, 12));
    m_closeButton = new QPushButton(QStringLiteral(u"閉じる"), this);
    m_closeButton->setGeometry(du.rect(435, 2, 40, 12));
    // No button becomes the default when it has the focus, so Enter does not press a focused
    // button.
    for (QPushButton *b : { m_prevButton, m_nextButton, m_printButton, m_closeButton })
        b->setAutoDefault(false);

    m_hScroll = new QScrollBar(Qt::Horizontal, this);
    m_vScroll = new QScrollBar(Qt::Vertical, this);
    // Example: one page step down moves the picture 300 pixels.
    m_hScroll->setSingleStep(kLineAcross);
    m_hScroll->setPageStep(kPageAcross);
    m_vScroll->setSingleStep(kLineDown);
    m_vScroll->setPageStep(kPageDown);

    connect(m_prevButton, &QPushButton::clicked, this, &CDlgPrintPreview::OnPrevPage);
    connect(m_nextButton, &QPushButton::clicked, this, &CDlgPrintPreview::OnNextPage);
    // Every page text change acts at once, including those set from code unless the edit's signals
    // are blocked.
    connect(m_pageEdit, &QLineEdit::textChanged, this, &CDlgPrintPreview::OnChangePage);
    // A year acts once it has all its digits, or when the user leaves the field: acting on every keystroke
    // would take the first digit typed for a year before the start and throw the typing away.
    connect(m_yearEdit, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (text.size() == kYearDigits)
            OnChangeYear();
    });
    // Leaving the field acts only when the text differs from the shown year, so moving through it
    // does not rebuild the page.
    connect(m_yearEdit, &QLineEdit::editingFinished, this, [this] {
        if (m_yearEdit->text() != QString::number(m_pageYear))
            OnChangeYear();
    });
    // selectMonth blocks this signal, so only a month the user picks runs OnSelectMonth.
    connect(m_monthCombo, &QComboBox::currentIndexChanged, this, &CDlgPrintPreview::OnSelectMonth);
    connect(m_printButton, &QPushButton::clicked, this, &CDlgPrintPreview::OnPrint);
    connect(m_closeButton, &QPushButton::clicked, this, &CDlgPrintPreview::reject);
    // The arrow keys step each number field as its arrows do.
    m_pageEdit->installEventFilter(this);
    m_yearEdit->installEventFilter(this);
    connect(m_pageDown, &QToolButton::clicked, this, [this] { stepPageSpin(-1); });
    connect(m_pageUp, &QToolButton::clicked, this, [this] { stepPageSpin(1); });
    connect(m_yearDown, &QToolButton::clicked, this, [this] { stepYearSpin(-1); });
    connect(m_yearUp, &QToolButton::clicked, this, [this] { stepYearSpin(1); });
    // The picture is drawn at the scroll bars' own positions, so the two never drift apart, also at a
    // range end where a step moves less than its size.
    connect(m_hScroll, &QScrollBar::valueChanged, this, [this](int v) {
        m_scrollX = v;
        update(m_scrollArea);
    });
    connect(m_vScroll, &QScrollBar::valueChanged, this, [this](int v) {
        m_scrollY = v;
        update(m_scrollArea);
    });
}

int CDlgPrintPreview::DoModal()
{
    startOnFirstField(this);
    OnInitDialog();
    // Only OnPrint accepts; Close and the window's close button give IDCANCEL.
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CDlgPrintPreview::OnInitDialog()
{
    // The restored size and place are the main window's; the preview itself opens maximised.
    const double scale = m_zoom;
    if (m_restoredWidth > 0 && m_restoredHeight > 0)
        resize(m_restoredWidth, m_restoredHeight);
    if (QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr) {
        const QPoint centre = owner->frameGeometry().center();
        // The window is centred on the owner window, so its restored size lies over the main
        // window before it is maximised.
        move(centre.x() - width() / 2, centre.y() - height() / 2);
    }
    setWindowState(windowState() | Qt::WindowMaximized);

    // Each run starts at page 1, the start month; the fields are written without signals and the
    // page limit is at least 1.
    m_page = 1;
    m_pageYear = m_startYear;
    m_pageMonth = m_startMonth;
    m_pageLimit = std::max(1, m_pageLimit);
    setPageSpin(1, false);
    setYearSpin(m_startYear);
    selectMonth(m_startMonth);
    updatePrevButton();

    // The blockers keep the range and value changes from running the scroll handlers, whose
    // repaint needs m_scrollArea, set only by layoutScrollBars below; the offsets are reset by
    // hand instead.
    const QSignalBlocker bh(m_hScroll);
    const QSignalBlocker bv(m_vScroll);
    m_hScroll->setRange(0, static_cast<int>(660 * scale + 0.5));
    m_vScroll->setRange(0, static_cast<int>(480 * scale + 0.5));
    m_hScroll->setValue(0);
    m_vScroll->setValue(0);
    m_scrollX = 0;
    m_scrollY = 0;

    m_zoom = scale * 0.8;
    setMinimumSize(static_cast<int>(600 * m_zoom + 0.5), static_cast<int>(440 * m_zoom + 0.5));
    // The geometry must come before layoutScrollBars, which takes the band's height from it.
    m_geometry = previewGeometry(m_zoom);
    layoutScrollBars();
    BuildPrintPage();
    update();
}

int CDlgPrintPreview::relativeMonth() const
{
    // From the page's own year and month, so the colours always belong to the page shown.
    return (12 * m_pageYear + m_pageMonth) - (12 * m_startYear + m_startMonth) + m_monthOffset;
}

void CDlgPrintPreview::BuildPrintPage()
{
    PrintSettings s;
    s.m_Nengetsu = m_Nengetsu;
    s.m_Youbi = m_Youbi;
    s.m_Monday = m_Monday;
    s.m_Hatabi = m_Hatabi;
    s.m_HaishokuBango = m_HaishokuBango;
    s.m_colourSets = m_colourSets;
    const PageTables tables { &m_records, &m_tokuteibiTable, &m_jogaiTable };
    buildPrintPage(
        m_printPage, tables, s, m_pageYear, m_pageMonth, relativeMonth(), m_geometry.page.gridAnchors);
}

void CDlgPrintPreview::rebuildAndRepaint()
{
    BuildPrintPage();
    update();
}

void CDlgPrintPreview::setPageSpin(int page, bool notify)
{
    const QString text = QString::number(page);
    if (notify) {
        // Setting the same text again still counts as a change, as writing the position does.
        if (m_pageEdit->text() == text)
            OnChangePage();
        else
            m_pageEdit->setText(text);
        return;
    }
    // Without notify the text changes silently: callers that have set m_page themselves keep
    // OnChangePage from recomputing the year and month.
    const QSignalBlocker block(m_pageEdit);
    m_pageEdit->setText(text);
}

void CDlgPrintPreview::setYearSpin(int year)
{
    const QSignalBlocker block(m_yearEdit);
    m_yearEdit->setText(QString::number(year));
}

void CDlgPrintPreview::selectMonth(int month)
{
    const QSignalBlocker block(m_monthCombo);
    // Indices outside 0..11 are clamped to the combo's items.
    m_monthCombo->setCurrentIndex(std::clamp(month, 0, 11));
}

void CDlgPrintPreview::stepPageSpin(int delta)
{
    // The arrows take no focus: a number still being composed goes into the box before it is read.
    composition::commitPending();
    // A box holding no whole number steps from the current page; the result is kept to the allowed
    // range and written with notify, so OnChangePage moves year and month along.
    const int current = wholeNumber(m_pageEdit->text()).value_or(m_page);
    setPageSpin(std::clamp(current + delta, pageMin(), pageMax()), true);
}

void CDlgPrintPreview::stepYearSpin(int delta)
{
    composition::commitPending();
    // The year is written silently and OnChangeYear called directly, so the page follows the
    // stepped year.
    const int current = wholeNumber(m_yearEdit->text()).value_or(m_pageYear);
    setYearSpin(std::clamp(current + delta, yearMin(), yearMax()));
    OnChangeYear();
}

bool CDlgPrintPreview::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_pageEdit || watched == m_yearEdit) && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Up steps by 1 and Down by -1, only with no modifier but the keypad's; every other key
        // goes on to the edit.
        const int delta = key->key() == Qt::Key_Up ? 1 : key->key() == Qt::Key_Down ? -1 : 0;
        if (delta != 0 && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (watched == m_pageEdit)
                stepPageSpin(delta);
            else
                stepYearSpin(delta);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CDlgPrintPreview::updatePrevButton()
{
    // Only Previous is disabled at an end; at the page limit OnNextPage stays on the last page.
    m_prevButton->setEnabled(m_page != 1);
}

void CDlgPrintPreview::OnPrevPage()
{
    m_page = std::max(1, m_page - 1);
    setPageSpin(m_page, true);
    updatePrevButton();
}

void CDlgPrintPreview::OnNextPage()
{
    m_page = std::min(m_pageLimit, m_page + 1);
    setPageSpin(m_page, true);
    updatePrevButton();
}

void CDlgPrintPreview::OnChangePage()
{
    // An empty page number, or one outside 1..the last page, shows the last page: December 2117.
    const std::optional<int> typed = wholeNumber(m_pageEdit->text());
    // Example: start month 3 and page 10 give k = 12, the year after the start and month 0; page 1
    // gives k = 3, the start month itself. Past kLastYear the page is held at its December.
    m_page = (typed && *typed >= 1 && *typed <= m_pageLimit) ? *typed : m_pageLimit;
    const int k = m_startMonth - 1 + m_page;
    m_pageYear = m_startYear + k / 12;
    m_pageMonth = k % 12;
    if (m_pageYear > kLastYear) {
        m_pageYear = kLastYear;
        m_pageMonth = 11;
    }
    setYearSpin(m_pageYear);
    selectMonth(m_pageMonth);
    updatePrevButton();
    rebuildAndRepaint();
}

void CDlgPrintPreview::OnChangeYear()
{
    // An empty or non-numeric year reads as 0, which is before the start and resets year and month
    // to the start.
    m_pageYear = leadingNumber(m_yearEdit->text());
    if (m_pageYear < m_startYear || (m_pageYear == m_startYear && m_pageMonth < m_startMonth)) {
        m_pageYear = m_startYear;
        setYearSpin(m_pageYear);
        m_pageMonth = m_startMonth;
        selectMonth(m_pageMonth);
    }
    // A year after 2117 is shown; printing refuses it.
    m_page = (m_pageYear - m_startYear) * 12 - m_startMonth + m_pageMonth + 1;
    setPageSpin(m_page, false);
    updatePrevButton();
    rebuildAndRepaint();
}

void CDlgPrintPreview::OnSelectMonth()
{
    const int old = m_pageMonth;
    m_pageMonth = std::max(0, m_monthCombo->currentIndex());
    // A month before the start in the start year brings the message and a reset to page 1; notify
    // makes OnChangePage rebuild the page.
    if (m_pageYear == m_startYear && m_pageMonth < m_startMonth) {
        msgbox::show(kBeforeStart, {}, msgbox::Buttons::Ok, msgbox::Icon::None, this);
        m_page = 1;
        m_pageMonth = m_startMonth;
        selectMonth(m_startMonth);
        setPageSpin(1, true);
        return;
    }
    // The page moves by the change of month: page 5 going from month 6 to 8 becomes page 7.
    m_page += m_pageMonth - old;
    setPageSpin(m_page, false);
    updatePrevButton();
    rebuildAndRepaint();
}

void CDlgPrintPreview::OnPrint()
{
    composition::commitPending();
    const int year = leadingNumber(m_yearEdit->text());
    // The checks run in order: before the start, after kLastYear, then both boxes as whole
    // numbers, the page box first; a failed number check puts the focus in the failing box.
    if (year < m_startYear || (year == m_startYear && m_pageMonth < m_startMonth)) {
        msgbox::show(kBeforeStart, {}, msgbox::Buttons::Ok, msgbox::Icon::None, this);
        return;
    }
    if (year > kLastYear) {
        msgbox::show(kAfterLast, {}, msgbox::Buttons::Ok, msgbox::Icon::None, this);
        return;
    }
    const std::optional<int> page = wholeNumber(m_pageEdit->text());
    const std::optional<int> typedYear = wholeNumber(m_yearEdit->text());
    if (!page || !typedYear) {
        msgbox::show(kNotInteger, {}, msgbox::Buttons::Ok, msgbox::Icon::None, this);
        (page ? m_yearEdit : m_pageEdit)->setFocus();
        return;
    }
    // These two values are what the caller reads after an accepted run.
    m_page = *page;
    m_pageYear = *typedYear;
    accept();
}

void CDlgPrintPreview::layoutScrollBars()
{
    // The bars sit along the right and bottom edges; m_scrollArea is the client area below the
    // control band, the part a scroll repaints.
    const int across = m_vScroll->sizeHint().width();
    const int down = m_hScroll->sizeHint().height();
    m_vScroll->setGeometry(width() - across, 0, across, height() - down);
    m_hScroll->setGeometry(0, height() - down, width() - across, down);
    m_clientRect = QRect(0, 0, width() - across, height() - down);
    m_scrollArea = QRect(QPoint(0, m_geometry.band), m_clientRect.bottomRight());
}

void CDlgPrintPreview::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    layoutScrollBars();
    // The picture is laid out from the client size, and a window that grows while it opens (hidden at the
    // main window's size, then maximised) is not otherwise repainted outside its earlier size: there the
    // last opening's page would stay on the screen.
    update();
}

void CDlgPrintPreview::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    PrintPageStyle style;
    style.titleFace = cp932::decode(m_Font);
    style.cellFace = cp932::decode(m_FontName);
    style.cellFontSize = m_FontSize;
    style.haishokuBango = m_HaishokuBango;
    style.monday = m_Monday;
    // The clip keeps the picture from drawing under the scroll bars.
    p.setClipRect(m_clientRect);
    paintPreview(p, m_printPage, m_geometry, style, m_clientRect.size(), QPoint(m_scrollX, m_scrollY));
}
