/*
 * Builds and runs the record list dialog: the constructor lays out the list, hint, keyword box and
 * buttons in dialog units and wires their signals, and DoModal resets the choice, the search and
 * the column widths before exec. The rows come from m_rows, and rowAt maps each list position to a
 * row index, so fill, chooseItem and the search all agree on which row a position shows. Choosing
 * a row, by selection, double-click or a search hit, sets m_selYear and m_selMonth from the row's
 * leading numbers. The keyword search walks the articles in shown order from m_searchFrom, which
 * typing in the keyword box or moving into it resets to 0. A header click flips m_upward, writes
 * it to the settings file and refills the list.
 */
#include "dialogs/CDlgIchiran.h"

#include "platform/Cp932.h"
#include "platform/DialogUnits.h"
#include "platform/HelpViewer.h"
#include "platform/MessageBox.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramInfo.h"
#include "platform/SortArrow.h"
#include "records/KeywordSearch.h"
#include "records/RecordOps.h"
#include "records/Words.h"

#include <QDir>
#include <QEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>

namespace {

// True for the month-column words of weekly and n-th weekday records, whose day column then holds
// a weekday code rather than a day of the month.
bool isWeekdayKind(std::string_view month)
{
    return month == words::kEveryWeek || month == words::kNth1 || month == words::kNth2
        || month == words::kNth3 || month == words::kNth4;
}

QFont dialogFont()
{
    QFont f;
    // DialogUnits measures from the font set with this, so setFont must come before any geometry
    // below.
    f.setPointSize(9);
    return f;
}

} // namespace

CDlgIchiran::CDlgIchiran(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral(u"データ一覧表"));
    setFont(dialogFont());
    // Every box below is given in dialog units scaled from this font, so the layout follows the
    // font's size.
    const DialogUnits du(font());
    setFixedSize(du.x(309), du.y(224));

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("list"));
    m_list->setGeometry(du.rect(5, 4, 300, 174));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setColumnCount(4);
    m_list->setHeaderLabels(
        { QStringLiteral(u"年"), QStringLiteral(u"月"), QStringLiteral(u"日"), QStringLiteral(u"記　　事") });
    m_list->header()->setSectionsClickable(true);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSortIndicatorShown(true);

    auto *hint = new QLabel(QStringLiteral(u"列見出し「年」クリックで、並び順が逆になります。"), this);
    hint->setGeometry(du.rect(5, 181, 300, 9));
    auto *label = new QLabel(QStringLiteral(u"キーワード"), this);
    label->setGeometry(du.rect(5, 202, 40, 9));
    m_keywordEdit = new QLineEdit(this);
    m_keywordEdit->setObjectName(QStringLiteral("keyword"));
    m_keywordEdit->setGeometry(du.rect(47, 199, 140, 14));
    m_search = new QPushButton(QStringLiteral(u"記事の検索"), this);
    m_search->setGeometry(du.rect(192, 198, 56, 16));
    m_search->setDefault(true);
    m_help = new QPushButton(QStringLiteral(u"ヘルプ(&H)"), this);
    m_help->setGeometry(du.rect(254, 198, 50, 16));
    m_help->setAutoDefault(false);

    // Any header section turns the order round: the index of the clicked column is ignored.
    connect(m_list->header(), &QHeaderView::sectionClicked, this, [this](int) { OnColumnClick(); });
    // Three signals lead to one handler, so keyboard moves, selection changes and a click on the
    // row already current all choose it; chooseItem only sets two numbers, so repeated calls for
    // one row give the same result.
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this] { OnSelectItem(); });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { OnSelectItem(); });
    connect(m_list, &QTreeWidget::itemClicked, this, [this] { OnSelectItem(); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { OnDoubleClickItem(); });
    // Editing the keyword makes the next search start again from the top.
    connect(m_keywordEdit, &QLineEdit::textChanged, this, [this] { OnKeywordChange(); });
    connect(m_search, &QPushButton::clicked, this, &CDlgIchiran::SearchKeyword);
    connect(m_help, &QPushButton::clicked, this, &CDlgIchiran::OnHelp);
    m_keywordEdit->installEventFilter(this);
}

int CDlgIchiran::DoModal()
{
    // The members the main window sets (m_rows, m_upward, m_appFolder) must be in place before
    // DoModal, since this fills the list from them.
    OnInitDialog();
    return exec();
}

void CDlgIchiran::OnInitDialog()
{
    m_selYear = m_selMonth = 0;
    m_searchFrom = 0;
    m_keyword.clear();
    // The box is cleared with its signals blocked, so the clear does not go through
    // OnKeywordChange.
    m_keywordEdit->blockSignals(true);
    m_keywordEdit->clear();
    m_keywordEdit->blockSignals(false);
    // Widths in average characters; our fonts' average is narrower than the digits and kana the columns
    // hold, so a column is never narrower than its widest text.
    const QFontMetrics fm(font());
    const int average = fm.averageCharWidth();
    // Example: with an average of 6 px, a 4 px space and "毎年" 24 px wide, pad is 16 and column 0
    // gets max(36, 40) = 40 px.
    const int pad = 2 * fm.horizontalAdvance(QLatin1Char(' ')) + 8;
    const int widest[3] = { fm.horizontalAdvance(QStringLiteral(u"毎年")),
        fm.horizontalAdvance(QStringLiteral(u"毎月")), fm.horizontalAdvance(QStringLiteral(u"月末")) };
    const int units[3] = { 6, 5, 5 };
    for (int c = 0; c < 3; ++c)
        m_list->setColumnWidth(c, std::max(units[c] * average, widest[c] + pad));
    // The article column is 256 average characters wide and the last section does not stretch, so
    // long articles are not cut to the list's width.
    m_list->setColumnWidth(3, 256 * average);
    // Only the first fill of the reversed order names the weekdays in full.
    fill(m_upward == 0);
}

QString CDlgIchiran::dayText(std::string_view month, std::string_view day, bool longNames)
{
    // Day 32 stands for the month's last day in any kind of record.
    if (day == "32")
        return QStringLiteral(u"月末");
    // Only a two-character code "00" to "06" of a weekday-kind record is a weekday: day "03" gives
    // "火曜" with long names and "火" with short ones.
    if (isWeekdayKind(month) && day.size() == 2 && day[0] == '0' && day[1] >= '0' && day[1] <= '6') {
        static const char16_t *const kLong[]
            = { u"日曜", u"月曜", u"火曜", u"水曜", u"木曜", u"金曜", u"土曜" };
        static const char16_t *const kShort[] = { u"日", u"月", u"火", u"水", u"木", u"金", u"土" };
        const int w = day[1] - '0';
        return QString::fromUtf16(longNames ? kLong[w] : kShort[w]);
    }
    // Any other day is shown as stored, decoded from CP932.
    return cp932::decode(day);
}

int CDlgIchiran::rowAt(int pos) const
{
    // With m_upward 0 the table is shown reversed: of 5 rows, position 0 shows row 4 and position
    // 4 shows row 0.
    return m_upward == 1 ? pos : static_cast<int>(m_rows.size()) - 1 - pos;
}

void CDlgIchiran::showArrow()
{
    // The arrow on the year column shows which of the two orders is in use.
    sortarrow::show(m_list->header(), 0, m_upward == 0);
}

void CDlgIchiran::fill(bool longNames)
{
    showArrow();
    m_list->clear();
    QList<QTreeWidgetItem *> items;
    items.reserve(static_cast<qsizetype>(m_rows.size()));
    for (int pos = 0; pos < static_cast<int>(m_rows.size()); ++pos) {
        // Each row's month text also decides how its day is written.
        const Row &r = m_rows[static_cast<std::size_t>(rowAt(pos))];
        items.append(new QTreeWidgetItem(QStringList {
            cp932::decode(r[0]), cp932::decode(r[1]), dayText(r[1], r[2], longNames), cp932::decode(r[3]) }));
    }
    m_list->addTopLevelItems(items);
}

void CDlgIchiran::OnColumnClick()
{
    m_upward = m_upward == 0 ? 1 : 0;
    // The working folder becomes the program folder before the settings file is opened, as in
    // OnHelp before the help opens.
    QDir::setCurrent(m_appFolder);
    ProfileFile ini(programinfo::settingsFilePath());
    ini.writeInt("Settings", "IchiranUpward", m_upward);
    // Every refill after the first uses the short weekday names.
    fill(false);
}

void CDlgIchiran::chooseItem(QTreeWidgetItem *item)
{
    // Recurring records have words, not numbers, in these columns: they choose no month.
    const int pos = m_list->indexOfTopLevelItem(item);
    // The list position maps back through rowAt to the stored row.
    const Row &r = m_rows[static_cast<std::size_t>(rowAt(pos))];
    m_selYear = leadingNumber(r[0]);
    m_selMonth = leadingNumber(r[1]);
}

QTreeWidgetItem *CDlgIchiran::markedItem() const
{
    // The list makes its first row current, unselected, when it gets the focus: that row was not chosen.
    QTreeWidgetItem *item = m_list->currentItem();
    return item && item->isSelected() ? item : nullptr;
}

void CDlgIchiran::OnSelectItem()
{
    // Only a row the user has selected counts as chosen.
    if (QTreeWidgetItem *item = markedItem())
        chooseItem(item);
}

void CDlgIchiran::OnDoubleClickItem()
{
    QTreeWidgetItem *item = markedItem();
    // A double-click with no selected current row neither chooses nor closes; otherwise the dialog
    // is accepted even for a recurring row, which leaves year and month 0.
    if (!item)
        return;
    chooseItem(item);
    accept();
}

void CDlgIchiran::OnKeywordChange()
{
    // The row the last search marked sits at m_searchFrom - 1; it is unselected and the choice
    // dropped, since the changed keyword no longer led to it.
    if (m_searchFrom > 0)
        if (QTreeWidgetItem *last = m_list->topLevelItem(m_searchFrom - 1))
            last->setSelected(false);
    m_list->scrollToTop();
    m_searchFrom = 0;
    m_selYear = m_selMonth = 0;
}

void CDlgIchiran::OnKeywordFocus()
{
    // The search restarts and the choice is dropped, but the row a search marked stays selected.
    m_searchFrom = 0;
    m_selYear = m_selMonth = 0;
}

bool CDlgIchiran::eventFilter(QObject *watched, QEvent *event)
{
    // The user moving into the keyword box starts the search afresh. The focus coming back to it with the
    // window (after the no-more-hits message, or from another window) is no such move: the row the search
    // marked again stays the chosen one.
    if (watched == m_keywordEdit && event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            OnKeywordFocus();
    }
    return QDialog::eventFilter(watched, event);
}

void CDlgIchiran::SearchKeyword()
{
    // Every search first unselects all rows, so only the new hit is marked; an empty keyword ends
    // here with nothing marked.
    m_list->clearSelection();
    const std::string typed = cp932::encode(m_keywordEdit->text());
    if (typed.empty())
        return;
    m_keyword = keywordsearch::normaliseKeyword(typed);
    const std::vector<std::string> words = keywordsearch::splitWords(m_keyword);

    // Articles are gathered in shown order, so a hit index is also a list position.
    std::vector<std::string_view> articles;
    articles.reserve(m_rows.size());
    for (int pos = 0; pos < static_cast<int>(m_rows.size()); ++pos)
        articles.emplace_back(m_rows[static_cast<std::size_t>(rowAt(pos))][3]);

    // The keyboard focus stays where it is (Enter in the keyword box searches on); only the row is marked.
    auto mark = [this](int pos) {
        QTreeWidgetItem *item = m_list->topLevelItem(pos);
        if (!item)
            return;
        m_list->setCurrentItem(item);
        item->setSelected(true);
        m_list->scrollToItem(item);
        chooseItem(item);
    };
    // The search starts at m_searchFrom and a hit moves the start just past it, so each press of
    // the button or Enter finds the next hit.
    const int hit = keywordsearch::findNext(articles, words, m_searchFrom);
    if (hit >= 0) {
        mark(hit);
        m_searchFrom = hit + 1;
        return;
    }
    msgbox::show(QStringLiteral(u"（これ以上）一致する記事はありません"), {}, msgbox::Buttons::Ok,
        msgbox::Icon::None, this);
    // The clearSelection above unmarked the last hit, so it is marked again. Example: with hits at
    // 2 and 7, searches mark 2, then 7, then show the message and re-mark 7, then mark 2 again.
    if (m_searchFrom > 0)
        mark(m_searchFrom - 1);
    m_searchFrom = 0;
}

void CDlgIchiran::OnHelp()
{
    QDir::setCurrent(m_appFolder);
    helpviewer::showHelpTopic(QStringLiteral("Ichiran.htm"));
}
