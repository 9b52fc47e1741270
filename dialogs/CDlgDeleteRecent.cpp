/*
 * Shows the recent-file history from the settings file as a list with a check box per entry, and
 * deletes either the checked entries or the whole history. DoModal calls OnCreate, which reads the
 * paths into m_paths and builds the list and buttons to fit the widest decoded path. It then calls
 * OnInitDialog, which fills the list and counts the entries into m_count. Each delete handler
 * writes the settings file and the main window's list through recentfiles and then closes with
 * accept, while Close rejects.
 */
#include "dialogs/CDlgDeleteRecent.h"

#include "platform/Cp932.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramInfo.h"

#include <QFontMetrics>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

CDlgDeleteRecent::CDlgDeleteRecent(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral(u"ファイル履歴の削除"));
    m_font = QFont(QStringLiteral(u"ＭＳ Ｐゴシック"));
    m_font.setPixelSize(16);
    m_font.setWeight(QFont::Normal);
}

void CDlgDeleteRecent::OnCreate()
{
    // OnCreate may run again on the same dialog, so the controls of an earlier run are deleted
    // before they are built again.
    delete m_pList;
    delete m_pClose;
    delete m_pDeleteChecked;
    delete m_pDeleteAll;

    const ProfileFile ini(programinfo::settingsFilePath());
    m_paths = recentfiles::read(ini);
    const QFontMetrics fm(font());
    int widest = 0;
    const int n = recentfiles::count(m_paths);
    for (int k = 0; k < n; ++k)
        widest = std::max(widest, fm.horizontalAdvance(cp932::decode(m_paths[static_cast<std::size_t>(k)])));
    const int W = std::max(widest, kMinWidth);
    // The list is a tenth higher than its lines, and never lower than 200 pixels.
    const int t = fm.height() * n * 11;
    // With a 16-pixel line height and 10 entries, t is 1760, under 2000, so the list is 200 high;
    // with 15 entries t is 2640 and the list is 264 high.
    const int H = t < 2000 ? kMinListHeight : t / 10;
    m_width = W;
    m_listHeight = H;

    m_pList = new QListWidget(this);
    m_pList->setObjectName(QStringLiteral("list%1").arg(IDC_LIST));
    // The list runs from (3,3) to 12 pixels short of the right edge, and the button row starts 7
    // pixels below it.
    m_pList->setGeometry(QRect(QPoint(3, 3), QPoint(W - 12 - 1, H - 1)));

    auto button = [this](const QString &text, int left, int right, int top) {
        auto *b = new QPushButton(text, this);
        b->setFont(m_font);
        b->setGeometry(QRect(QPoint(left, top), QPoint(right - 1, top + 28 - 1)));
        b->show();
        return b;
    };
    m_pDeleteChecked = button(QStringLiteral(u"選択削除(&D)"), 30, 150, H + 7);
    m_pDeleteAll = button(QStringLiteral(u"全削除(&A)"), 180, 300, H + 7);
    m_pClose = button(QStringLiteral(u"閉じる(&C)"), W - 150, W - 30, H + 7);
    // Close is the default button, so Enter closes the dialog without deleting anything.
    m_pClose->setDefault(true);
    connect(m_pDeleteChecked, &QPushButton::clicked, this, &CDlgDeleteRecent::OnDeleteChecked);
    connect(m_pDeleteAll, &QPushButton::clicked, this, &CDlgDeleteRecent::OnDeleteAll);
    connect(m_pClose, &QPushButton::clicked, this, &QDialog::reject);

    // The client area holds the list and the button row; the window sits under the top right of the main
    // window, 120 pixels down.
    setFixedSize(W, H + 45);
    if (QWidget *owner = parentWidget()) {
        const QRect frame = owner->frameGeometry();
        move(frame.right() + 1 - W - 12, frame.top() + 120);
    }
}

void CDlgDeleteRecent::OnInitDialog()
{
    m_pList->clear();
    m_count = 0;
    // The history ends at the first empty path, so m_count counts the leading non-empty entries,
    // at most kEntries.
    for (int k = 0; k < recentfiles::kEntries && !m_paths[static_cast<std::size_t>(k)].empty(); ++k) {
        auto *item = new QListWidgetItem(cp932::decode(m_paths[static_cast<std::size_t>(k)]), m_pList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        ++m_count;
    }
}

int CDlgDeleteRecent::DoModal()
{
    OnCreate();
    OnInitDialog();
    return exec();
}

void CDlgDeleteRecent::OnDeleteChecked()
{
    // Row k matches m_paths[k] because OnInitDialog added one row per entry in order; rows past
    // m_count are not read.
    std::array<bool, recentfiles::kEntries> checked {};
    for (int k = 0; k < m_count && k < m_pList->count(); ++k)
        checked[static_cast<std::size_t>(k)] = m_pList->item(k)->checkState() == Qt::Checked;
    ProfileFile ini(programinfo::settingsFilePath());
    m_paths = recentfiles::removeChecked(m_paths, m_count, checked, ini, m_mainList);
    m_pList->clear();
    for (int k = 0; k < m_count && !m_paths[static_cast<std::size_t>(k)].empty(); ++k)
        m_pList->addItem(cp932::decode(m_paths[static_cast<std::size_t>(k)]));
    accept();
}

void CDlgDeleteRecent::OnDeleteAll()
{
    // The history goes; the current data file stays the current one, so nothing typed on the page loses the
    // file it is saved into.
    m_pList->clear();
    ProfileFile ini(programinfo::settingsFilePath());
    recentfiles::removeAll(ini, m_mainList);
    for (std::string &p : m_paths)
        p.clear();
    accept();
}
