#include "mainwnd/CDlgYokugetsu.h"

#include "mainwnd/CHiyomiDlg.h"
#include "mainwnd/MonthCells.h"
#include "mainwnd/MonthRange.h"
#include "mainwnd/WindowPageInputs.h"
#include "page/MonthPagePainter.h"
#include "platform/ArticleSizes.h"
#include "platform/CellGuard.h"
#include "platform/Cp932.h"
#include "platform/EdgeSizing.h"
#include "platform/InertTextEdit.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramInfo.h"
#include "platform/RtfCodec.h"
#include "records/DataFileLoader.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <cmath>

CDlgYokugetsu *g_pYokugetsu = nullptr;

namespace {

int rounded(double x)
{
    return static_cast<int>(x + 0.5);
}

} // namespace

QRect yokugetsuPlacement(const ProfileFile &ini, const QRect &workArea, double scale, const QMargins &frame)
{
    const int frameWidth = frame.left() + frame.right();
    const int frameHeight = frame.top() + frame.bottom();
    // The window is never smaller than 600 x 480 pixels, so a display scale below 1 must not place it that
    // much further right or down than it has room for.
    const int minWidth = std::max(rounded(600 * scale), 600);
    const int minHeight = std::max(rounded(480 * scale), 480);
    const int width = std::min(std::max(ini.readInt("Settings", "YokugetsuWndWidth", minWidth), minWidth),
        workArea.width() - frameWidth);
    const int height = std::min(std::max(ini.readInt("Settings", "YokugetsuWndHeight", minHeight), minHeight),
        workArea.height() - frameHeight);

    // The corner is kept where the window, at the size it gets and with its frame, ends inside the work area
    // (a pixel short of its right and lower edges, as the default top right corner has always been).
    const int maxLeft = workArea.x() + std::max(0, workArea.width() - (width + frameWidth) - 1);
    const int maxTop = workArea.y() + std::max(0, workArea.height() - (height + frameHeight) - 1);
    const int left = std::clamp(ini.readInt("Settings", "YokugetsuWndLeft", maxLeft), workArea.x(), maxLeft);
    const int top
        = std::clamp(ini.readInt("Settings", "YokugetsuWndTop", workArea.y()), workArea.y(), maxTop);
    return QRect(left, top, width, height);
}

CDlgYokugetsu::CDlgYokugetsu(CHiyomiDlg *owner)
    : QDialog(nullptr)
    , m_owner(owner)
{
    setWindowTitle(QStringLiteral(u"ヒヨミ！ - 翌月"));
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The window's own minimum, in pixels whatever the display scale.
    setMinimumSize(600, 480);
    // Without its caption the window keeps a border to size it by.
    new EdgeSizing(this);
    // Moves without a button pressed reach the window too: the day numbers show their popup.
    setMouseTracking(true);
    g_pYokugetsu = this;
    connect(&m_thumbnails, &Thumbnails::pictureArrived, this, [this] { update(); });

    // The cell fonts come from the file rather than from the main window, so a change the style dialog
    // has written shows the next time this window is built.
    const ProfileFile ini(programinfo::settingsFilePath());
    monthcells::readCellFonts(m_settings, ini);
}

CDlgYokugetsu::~CDlgYokugetsu()
{
    if (m_readyTimer)
        m_readyTimer->stop();
}

bool CDlgYokugetsu::OnInitDialog()
{
    // The window shows the program's icon, as the main window does: the application's, which a start sets
    // once the first page is painted and every window without one of its own then takes.
    if (m_settings.TitleBar == 1)
        setWindowFlag(Qt::FramelessWindowHint, true);
    const int alpha = (255 - static_cast<int>(m_settings.Toumeido * 2.55)) & 0xFF;
    setWindowOpacity(alpha / 255.0);
    m_thumbnails.clear();
    createControls();
    layoutCells();
    applyCellFormats();
    FillMonthPage();
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Cells and layout

void CDlgYokugetsu::createControls()
{
    if (!m_hiddenRich)
        m_hiddenRich = monthcells::createHiddenRich(this);
    if (!m_guard) {
        CellGuard::Hooks hooks = monthcells::guardHooks(
            m_cellsReady, m_page, m_RichMode, [this](int k) { restoreCell(k); },
            [this](int k) { OnChangeCell(k); });
        // The last month the calendar shows is the main page's to write: shown here too, it takes nothing.
        hooks.rule = [this, rule = std::move(hooks.rule)](int k) {
            if (!showsMonthAfterMain())
                return CellGuard::Rule { CellGuard::Place::Closed };
            return rule(k);
        };
        hooks.wake = [this] { return readyCellsEarly(); };
        m_guard = new CellGuard(this, std::move(hooks), this);
    }
    for (int k = 0; k < kCells; ++k) {
        if (m_cells[static_cast<std::size_t>(k)])
            continue;
        QTextEdit *c = monthcells::create(
            this, k, m_settings.KijiOrikaeshi != 0, monthcells::cellFont(m_settings, k));
        m_cells[static_cast<std::size_t>(k)] = c;
        // The rest of the file is the main window's table, which both windows' cells are saved into.
        static_cast<InertTextEdit *>(c)->setPasteRoom(
            [this, k] { return m_owner ? m_owner->PasteRoom(k, true) : kMaxDataFileBytes; });
        m_guard->watch(c, k);
    }
}

void CDlgYokugetsu::layoutCells()
{
    m_layout = monthcells::layOut(*this, m_cells);
}

void CDlgYokugetsu::applyCellFormats()
{
    if (!m_fontsPending)
        return;
    m_fontsPending = false;
    // The cells were made in their fonts: this sets what changed since.
    monthcells::applyFonts(m_cells, m_hiddenRich, m_settings);
}

void CDlgYokugetsu::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    update();
    createControls();
    layoutCells();
    applyCellFormats();
}

PageSettings CDlgYokugetsu::pageSettings() const
{
    return pageSettingsOf(m_settings, m_RichMode);
}

PageLayout CDlgYokugetsu::pageLayout() const
{
    return pageLayoutOf(m_layout);
}

// ---------------------------------------------------------------------------------------------------------
// The page

bool CDlgYokugetsu::showsMonthAfterMain() const
{
    return m_monthOffset < monthrange::maxOffset(m_baseYear, m_baseMonth);
}

void CDlgYokugetsu::FillMonthPage()
{
    m_hover.destroy();
    const PageTables tables { &m_records, &m_tokuteibiTable, &m_jogaiTable };
    // The page never leaves the months the calendar shows; its colours are those of the month it shows.
    const int shownOffset = monthrange::clampOffset(m_monthOffset + 1, m_baseYear, m_baseMonth);
    fillNextMonthPage(m_page, tables, pageSettings(), PageDate { m_baseYear, m_baseMonth, 1 }, shownOffset - 1,
        pageLayout());
    writeCells();
    if (!m_readyTimer) {
        m_readyTimer = new QTimer(this);
        m_readyTimer->setSingleShot(true);
        connect(m_readyTimer, &QTimer::timeout, this, [this] { OnTimer(TIMER_CELLS_READY); });
    }
    m_readyTimer->start(200);
    // The pending texts now describe the page as filled. The main page's modified state is its own: a
    // fill of this window never clears it, so typing on the main page is not dropped by a refill.
    if (m_owner) {
        const PendingTexts p = pendingTextsOf(m_page);
        m_owner->m_pendingPlain = p.plain;
        m_owner->m_pendingRich = p.rich;
    }
    if (m_settings.MarkGazo == 1)
        LoadThumbnails();
    update();
}

void CDlgYokugetsu::writeCells()
{
    m_cellsReady = 0;
    monthcells::writeAll(m_cells, m_page, m_RichMode,
        { toQColor(m_page.m_currentColours.article), toQColor(m_page.m_currentColours.background) });
}

void CDlgYokugetsu::CollectImageLists()
{
    // The page model's collection checks every stored day number, so a damaged "00" or "32" marks nothing.
    collectImageLists(m_page, &m_records);
    if (m_settings.MarkGazo == 1)
        LoadThumbnails();
}

void CDlgYokugetsu::LoadThumbnails()
{
    std::array<int, Thumbnails::kSlots> flags {};
    for (std::size_t i = 0; i < flags.size(); ++i)
        flags[i] = m_page.m_imageMarks[i];
    m_thumbnails.load(m_settings.MarkGazo, flags, m_page.m_imageLists);
}

void CDlgYokugetsu::OnTimer(int id)
{
    if (id != TIMER_CELLS_READY)
        return;
    if (m_readyTimer)
        m_readyTimer->stop();
    m_cellsReady = 1;
    // No cell keeps the caret after a fill: the window itself holds it, as the main window does. A window
    // left with no focus at all is given one when it is next activated, and Qt then takes the first cell,
    // the blank one before the 1st: a click on the page around a day's text, which brings the window to
    // the front but reaches no cell, would have the next key refused there.
    if (QWidget *f = focusWidget(); f && f != this)
        f->clearFocus();
    setFocus();
}

bool CDlgYokugetsu::readyCellsEarly()
{
    // As in the main window: the fill is done, and a key typed now is the user's, kept where it is typed.
    if (m_cellsReady != 0 || !m_readyTimer || !m_readyTimer->isActive())
        return false;
    m_readyTimer->stop();
    m_cellsReady = 1;
    return true;
}

void CDlgYokugetsu::paintEvent(QPaintEvent *)
{
    if (isMinimized())
        return;
    QPainter p(this);
    PaintMonthPage(p);
}

void CDlgYokugetsu::PaintMonthPage(QPainter &p)
{
    // The main page's painter, for a page that never shows today, has no mode label and places the image
    // marks on this window's own offsets.
    MonthPagePaintInput in;
    in.page = &m_page;
    in.layout = pageLayout();
    in.font = cp932::decode(m_settings.Font);
    in.monday = m_settings.Monday;
    in.honjitsu = 0;
    in.raised = 0;
    in.darkColors = m_settings.DarkColors;
    in.markGazo = m_settings.MarkGazo;
    in.richMode = 0;
    in.currentMonth = false;
    m_thumbnails.fillPaintInput(in);
    in.marks = kNextMonthMarks;
    const MonthPagePaintResult r = paintMonthPage(p, in);
    const QColor bg = toQColor(r.cellBackground);
    for (QTextEdit *c : m_cells) {
        if (!c || c->palette().color(QPalette::Base) == bg)
            continue;
        QPalette pal = c->palette();
        pal.setColor(QPalette::Base, bg);
        c->setPalette(pal);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Typing

void CDlgYokugetsu::OnChangeCell(int k)
{
    // The guard has let the change stand: it goes to the main window at once.
    QTextEdit *c = cell(k);
    PageCell &pc = m_page.m_cells[static_cast<std::size_t>(k)];
    pc.m_savedPlain = cp932::fromWidgetText(c->toPlainText());
    pc.m_savedRich.clear();
    RtfStreamOutCallback(*c->document(), pc.m_savedRich);
    // Changed since the fill: a save may already have written a later text, so coming back to the filled
    // text no longer means the stored row is what the cell shows.
    pc.m_filledRich.clear();
    if (!m_owner)
        return;
    m_owner->m_pendingPlain[static_cast<std::size_t>(k)] = pc.m_savedPlain;
    m_owner->m_pendingRich[static_cast<std::size_t>(k)] = pc.m_savedRich;
    if (m_owner->m_dirty == 0) {
        m_owner->m_dirty = 1;
        m_owner->ResetSaveButton();
    }
}

void CDlgYokugetsu::restoreCell(int k)
{
    // The restore source follows every change that stood, so a refusal undoes only itself.
    monthcells::restore(cell(k), m_page.m_cells[static_cast<std::size_t>(k)], m_RichMode);
}

bool CDlgYokugetsu::eventFilter(QObject *watched, QEvent *event)
{
    if (openCellMenu(m_cells, watched, event))
        return true;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        // A cell's redo is Ctrl+Y, beside its own Ctrl+Z undo, whatever the desktop's key for redo.
        const auto *ke = static_cast<QKeyEvent *>(event);
        const int k = monthcells::cellOf(m_cells, watched);
        if (k >= 0 && ke->key() == Qt::Key_Y && ke->modifiers() == Qt::ControlModifier) {
            event->accept();
            if (event->type() == QEvent::KeyPress)
                cell(k)->redo();
            return event->type() == QEvent::KeyPress;
        }
        if (event->type() == QEvent::KeyPress && ke->key() == Qt::Key_Shift)
            m_shiftDown = 1;
        break;
    }
    case QEvent::KeyRelease:
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Shift)
            m_shiftDown = 0;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::FocusIn:
        // Anything but a cell leaves no current cell.
        m_currentCell = monthcells::cellOf(m_cells, watched);
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void CDlgYokugetsu::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Shift)
        m_shiftDown = 1;
    QDialog::keyPressEvent(event);
}

void CDlgYokugetsu::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Shift)
        m_shiftDown = 0;
    QDialog::keyReleaseEvent(event);
}

// ---------------------------------------------------------------------------------------------------------
// Cell menu and edit commands

CellEditTarget CDlgYokugetsu::cellEditTarget(int k)
{
    // The main window's relay; its decoration dialog offers no style colour.
    CellEditTarget t = celledit::targetOf(this, m_cells, k, m_page, m_RichMode, m_settings, m_owner);
    t.offersStyleColour = false;
    return t;
}

// ---------------------------------------------------------------------------------------------------------
// Mouse

int CDlgYokugetsu::numberBoxAt(const QPoint &pt) const
{
    const int P = m_layout.columnPitch;
    const int R = m_layout.rowPitch;
    const int F = GridLayout::kDayNumberHeight;
    for (int r = 0; r < 6; ++r) {
        const int top = 74 + R * r;
        if (pt.y() <= top || pt.y() >= top + F)
            continue;
        for (int c = 0; c < 7; ++c) {
            if (r == 5 && c == 2) {
                if (pt.x() > 2 * P && pt.x() < 3 * P)
                    return MonthPage::kMemoSlot;
                continue;
            }
            if (r == 5 && c > 2)
                continue;
            const int slot = 7 * r + c;
            if (m_page.dayOfSlot(slot) == 0)
                continue;
            if (pt.x() > P * c + 4 && pt.x() < P * c + 22)
                return slot;
        }
    }
    return -1;
}

void CDlgYokugetsu::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = 1;
        m_dragStart = event->position().toPoint();
        QDir::setCurrent(m_appFolder);
    }
    QDialog::mousePressEvent(event);
}

void CDlgYokugetsu::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging == 1) {
        // The press point keeps its place in the window.
        move(pos() + event->position().toPoint() - m_dragStart);
    }
    if (!OnPopupMouseMove(event->position().toPoint()))
        return;
    QDialog::mouseMoveEvent(event);
}

void CDlgYokugetsu::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_dragging == 1)
        m_dragging = 0;
    if (event->button() == Qt::LeftButton && OnAlbumNumberClick(event->position().toPoint()))
        return;
    QDialog::mouseReleaseEvent(event);
}

void CDlgYokugetsu::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        if (m_shiftDown == 0 || !m_owner) {
            if (isMaximized())
                showNormal();
            else
                showMaximized();
        } else {
            // Beside the main window, as large as it is.
            const QRect main
                = m_owner->normalGeometry().isValid() ? m_owner->normalGeometry() : m_owner->geometry();
            showNormal();
            resize(main.size());
            move(m_owner->frameGeometry().right() + 1, m_owner->frameGeometry().top());
            m_owner->activateWindow();
            m_shiftDown = 0;
        }
    }
    QDialog::mouseDoubleClickEvent(event);
}

// ---------------------------------------------------------------------------------------------------------
// Destruction

void CDlgYokugetsu::OnDestroy()
{
    if (isMaximized() || isMinimized())
        return;
    // A position left of or above the main screen is written as it is, in full.
    const QRect r(pos(), size());
    QDir::setCurrent(m_appFolder);
    ProfileFile ini(programinfo::settingsFilePath());
    ini.writeInt("Settings", "YokugetsuWndLeft", r.x());
    ini.writeInt("Settings", "YokugetsuWndTop", r.y());
    ini.writeInt("Settings", "YokugetsuWndWidth", r.width());
    ini.writeInt("Settings", "YokugetsuWndHeight", r.height());
}

void CDlgYokugetsu::retire()
{
    m_owner = nullptr;
    if (m_readyTimer)
        m_readyTimer->stop();
    m_albums.closeAll();
    m_hover.destroy();
}
