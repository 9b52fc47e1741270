#include "mainwnd/CHiyomiDlg.h"

#include "mainwnd/CBtnLeft.h"
#include "mainwnd/CBtnRight.h"
#include "mainwnd/CBtnSave.h"
#include "mainwnd/CBtnSaveNow.h"
#include "mainwnd/CDlgYokugetsu.h"
#include "mainwnd/ClockFace.h"
#include "mainwnd/DataFileMode.h"
#include "mainwnd/HiyomiIcon.h"
#include "mainwnd/MonthCells.h"
#include "mainwnd/MonthRange.h"
#include "mainwnd/RescueCopy.h"
#include "mainwnd/WindowPageInputs.h"
#include "mainwnd/WindowPlacement.h"
#include "page/MonthPagePainter.h"
#include "page/PageReload.h"
#include "platform/CellGuard.h"
#include "platform/Cp932.h"
#include "platform/EdgeSizing.h"
#include "platform/EndRequest.h"
#include "platform/FileIo.h"
#include "platform/IdleDelete.h"
#include "platform/InertTextEdit.h"
#include "platform/MessageBox.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramInfo.h"
#include "platform/RtfCodec.h"
#include "platform/ScreenArea.h"
#include "platform/TermSignals.h"
#include "platform/WindowLink.h"
#include "records/DataFileLoader.h"
#include "records/PendingWrite.h"
#include "records/RecentFiles.h"
#include "records/WaitCursor.h"
#include "tokuteibi/TokuteibiRecords.h"
#include "tokuteibi/TokuteibiSection.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QSessionManager>
#include <QSystemTrayIcon>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>

CHiyomiDlg *g_pHiyomiDlg = nullptr;

namespace {

// A press held this long on a month arrow opens the month jump.
constexpr int kHoldJumpMs = 1200;
// A hold timer this late found the program stopped: the input that waits is let in for as long again.
constexpr int kHoldJumpLateMs = 150;

QDateTime &nowOverride()
{
    static QDateTime t;
    return t;
}

const QString kTimerFailed = QStringLiteral(u"Windowsのタイマーを確保できませんでした。");

QString titleFor(const std::string &path)
{
    return QStringLiteral(u"ヒヨミ！ - ") + cp932::decode(path);
}

} // namespace

CHiyomiDlg::CHiyomiDlg(QWidget *parent)
    : QDialog(parent)
    , m_dlgScale(nullptr)
{
    setWindowTitle(QStringLiteral(u"ヒヨミ！"));
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    // Below this the day numbers run into each other and the cells collapse; in the layout's own pixels,
    // whatever the display scale.
    setMinimumSize(WindowPlacement::kMinWidth, WindowPlacement::kMinHeight);
    // Without its caption the window keeps a border to size it by.
    new EdgeSizing(this);
    // The window holds the focus itself where no cell does (after a fill), but a click on its background
    // leaves the caret in the cell it is in, as a dialog's background does.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    installEventFilter(this);
    // Moves without a button pressed reach the window too: the day numbers show their popup.
    setMouseTracking(true);
    // The month and save buttons explain themselves also while another window is active.
    setAttribute(Qt::WA_AlwaysShowToolTips);

    g_pHiyomiDlg = this;
    // Logging off or shutting the desktop down saves a modified page, as the end of the program does.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &) { OnEndSession(); });
    // A large picture decoded on a worker thread shows once it arrives.
    connect(&m_thumbnails, &Thumbnails::pictureArrived, this, [this] { update(); });

    // The program folder is the current folder, so relative names resolve beside the program.
    m_appFolder = programinfo::programFolder();
    m_appFolderBytes = MainSettings::dataFolderFor(m_appFolder);
    QDir::setCurrent(m_appFolder);

    const ProfileFile ini(programinfo::settingsFilePath());
    monthcells::readCellFonts(m_settings, ini);

    // The cells exist before the first fill; the first real resize places them.
    resize(720, 480);
    createControls();
    layoutCells();
    applyCellFormats();
    // The scale probe has measured its font while the controls were built; the scale is first asked for as
    // the window is placed.
    if (m_dlgScale.DoModal() == QDialog::Accepted)
        m_scale /= 320.0;
    OnInitDialog();
}

CHiyomiDlg::~CHiyomiDlg()
{
    // The end has let it end already; a window that goes any other way does it here, while it still stands.
    datafilegate::settle();
    for (auto &t : m_timers)
        t.second->stop();
    // The next-month window is a top-level window of its own: it goes with this one, now.
    DestroyYokugetsu();
    idledelete::flush();
}

CDlgTsukiJump &CHiyomiDlg::tsukiJumpDialog()
{
    if (!m_dlgTsukiJump)
        m_dlgTsukiJump = std::make_unique<CDlgTsukiJump>(this);
    return *m_dlgTsukiJump;
}

CDlgTokuteibi &CHiyomiDlg::tokuteibiDialog()
{
    if (!m_dlgTokuteibi)
        m_dlgTokuteibi = std::make_unique<CDlgTokuteibi>(nullptr);
    return *m_dlgTokuteibi;
}

CDlgPrintSettei &CHiyomiDlg::printSetteiDialog()
{
    if (!m_dlgPrintSettei)
        m_dlgPrintSettei = std::make_unique<CDlgPrintSettei>(this);
    return *m_dlgPrintSettei;
}

CDlgPrintPreview &CHiyomiDlg::printPreviewDialog()
{
    if (!m_dlgPrintPreview)
        m_dlgPrintPreview = std::make_unique<CDlgPrintPreview>(this);
    return *m_dlgPrintPreview;
}

CDlgAlbumStyle &CHiyomiDlg::albumStyleDialog()
{
    if (!m_dlgAlbumStyle)
        m_dlgAlbumStyle = std::make_unique<CDlgAlbumStyle>(this);
    return *m_dlgAlbumStyle;
}

CDlgStyle &CHiyomiDlg::styleDialog()
{
    if (!m_dlgStyle)
        m_dlgStyle = std::make_unique<CDlgStyle>(this);
    return *m_dlgStyle;
}

void CHiyomiDlg::overrideNow(const QDateTime &now)
{
    nowOverride() = now;
}

QDateTime CHiyomiDlg::now()
{
    return nowOverride().isValid() ? nowOverride() : QDateTime::currentDateTime();
}

// ---------------------------------------------------------------------------------------------------------
// Start-up

bool CHiyomiDlg::OnInitDialog()
{
    holdStartWrites();
    ProfileFile ini(programinfo::settingsFilePath());
    const std::string kijiFont = m_settings.KijiFont, memoFont = m_settings.MemoFont;
    const int kijiCharSet = m_settings.KijiCharSet, kijiSize = m_settings.KijiFontSize;
    const int memoCharSet = m_settings.MemoCharSet, memoSize = m_settings.MemoFontSize;
    const int wrap = m_settings.KijiOrikaeshi;
    m_settings.read(ini, m_appFolderBytes);
    // The cell fonts and the wrap switch are those read at construction; a change takes effect next start.
    m_settings.KijiFont = kijiFont;
    m_settings.MemoFont = memoFont;
    m_settings.KijiCharSet = kijiCharSet;
    m_settings.KijiFontSize = kijiSize;
    m_settings.MemoCharSet = memoCharSet;
    m_settings.MemoFontSize = memoSize;
    m_settings.KijiOrikaeshi = wrap;

    m_RichMode = m_settings.RichMode;
    if (!m_pageFontsAhead)
        m_pageFontsAhead = std::make_unique<PageFontsAhead>(
            monthPageFonts(cp932::decode(m_settings.Font), m_RichMode, m_settings.MarkGazo));
    m_FilePath = m_settings.FilePath;
    checkDataFileExtension(ini);

    m_TitleBar = m_settings.TitleBar;
    if (m_TitleBar == 1)
        setWindowFlag(Qt::FramelessWindowHint, true);

    m_Toumeido = m_settings.Toumeido;
    SetTransparency(m_Toumeido);

    m_TrayIcon = m_settings.TrayIcon;
    if (m_TrayIcon == 1)
        addTrayIcon();

    const QRect work = screenarea::primaryWorkArea();
    placeWindow(this, [ini, work, scale = m_scale](const QMargins &frame) {
        return WindowPlacement::read(ini, work, scale, frame).rect();
    });
    // The window is on the screen before the data file is read, so the boxes the first load may show (the
    // first-run greeting among them) stand over it rather than over an empty desktop.
    show();

    if (m_settings.Nenkan == 1 && !SetTimer(TIMER_START_NENRIN, 500))
        msgbox::show(
            kTimerFailed, QStringLiteral(u"エラー"), msgbox::Buttons::Ok, msgbox::Icon::Warning, this);

    readRecentFiles(ini);
    PushRecentFile(m_FilePath);

    m_monthOffset = 0;
    setWindowTitle(titleFor(m_FilePath));
    m_blinkPhase = 0;
    m_dirty = 0;
    m_ctrlDown = 0;
    m_shiftDown = 0;
    m_thumbnails.clear();

    const QDateTime t = now();
    m_today = { t.date().year(), t.date().month() - 1, t.date().day(), t.date().dayOfWeek() % 7 };
    // A clock past the last month the page can show starts on that month.
    m_monthOffset = monthrange::clampOffset(m_monthOffset, m_today.year, m_today.month);

    fillPageBeforeFirstLoad();
    FillMonthPage(1);

    SetTimer(TIMER_SHAPE_ARROWS, 150);
    SetTimer(TIMER_SHAPE_SAVE, 170);
    m_Yokugetsu = m_settings.Yokugetsu;
    if (m_Yokugetsu == 1)
        OpenYokugetsu();
    if (!SetTimer(TIMER_TICK, 500))
        msgbox::show(
            kTimerFailed, QStringLiteral(u"エラー"), msgbox::Buttons::Ok, msgbox::Icon::Warning, this);
    return true;
}

void CHiyomiDlg::readRecentFiles(const ProfileFile &ini)
{
    for (auto &r : m_recentFiles)
        r.clear();
    for (int i = 0; i < 10; ++i) {
        m_recentFiles[static_cast<std::size_t>(i)]
            = ini.readString("Recent File", std::to_string(i), {}, std::string::npos);
        if (m_recentFiles[static_cast<std::size_t>(i)].empty())
            break;
    }
}

void CHiyomiDlg::PushRecentFile(const std::string &path)
{
    // Paths compare exactly: on this file system two spellings are two files.
    if (path.empty() || m_recentFiles[0] == path)
        return;
    ProfileFile ini(programinfo::settingsFilePath());
    recentfiles::push(m_recentFiles, path, ini);
}

void CHiyomiDlg::SetTransparency(int percent)
{
    const int alpha = (255 - static_cast<int>(percent * 2.55)) & 0xFF;
    setWindowOpacity(alpha / 255.0);
}

// ---------------------------------------------------------------------------------------------------------
// Controls and layout

void CHiyomiDlg::createControls()
{
    if (!m_hiddenRich)
        m_hiddenRich = monthcells::createHiddenRich(this);
    if (!m_hiddenEdit) {
        m_hiddenEdit = new QPlainTextEdit(this);
        m_hiddenEdit->setGeometry(10, 0, 0, 0);
        m_hiddenEdit->hide();
    }
    for (int k = 0; k < kCells; ++k)
        if (!m_cells[static_cast<std::size_t>(k)])
            m_cells[static_cast<std::size_t>(k)] = createCell(k);
}

void CHiyomiDlg::layoutCells()
{
    // The kept page was laid out for the cells' old size.
    dropKeptPage();
    m_layout = monthcells::layOut(*this, m_cells);
}

void CHiyomiDlg::applyCellFormats()
{
    // The kept page was laid out in the cells' old fonts.
    dropKeptPage();
    monthcells::applyFonts(m_cells, m_hiddenRich, m_settings);
}

void CHiyomiDlg::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    update();
    // The buttons are rebuilt at the new size a moment later.
    // A button whose click is still waiting under a box (a failed save) goes once that box has closed.
    if (m_btnRight || m_btnLeft) {
        idledelete::later(m_btnRight);
        idledelete::later(m_btnLeft);
        m_btnRight = nullptr;
        m_btnLeft = nullptr;
        m_leftReady = m_rightReady = 0;
        SetTimer(TIMER_SHAPE_ARROWS, 150);
    }
    if (m_btnSave || m_btnSaveNow) {
        destroySaveButtons();
        SetTimer(TIMER_SHAPE_SAVE, 150);
    }
    createControls();
    layoutCells();
    // A next-month window closed with its close box comes back with the main window's next resize.
    if (isVisible())
        ShowYokugetsuWithMain(!isMinimized());
    if (m_firstLayout) {
        m_firstLayout = false;
        applyCellFormats();
    }
}

void CHiyomiDlg::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const auto *e = static_cast<QWindowStateChangeEvent *>(event);
    const bool wasMinimized = e->oldState() & Qt::WindowMinimized;
    ShowYokugetsuWithMain(!isMinimized());
    // Minimised with the icon on, the window leaves the task bar for the tray; with the tray gone it stays
    // a minimised window, which the task bar can still bring back. So it does while a box or dialog is up:
    // that blocks the icon as it blocks the window, and a hidden window under it could be reached by nothing.
    if (isMinimized() && trayTakesMinimized() && !QApplication::activeModalWidget())
        QTimer::singleShot(0, this, [this] {
            if (!QApplication::activeModalWidget())
                hideWindows();
        });
    if (m_settings.Nenkan == 1 && m_settings.NenkanMin == 1) {
        const QString nenrin = QStringLiteral("devididV12.0");
        if (isMinimized()) {
            windowlink::post(nenrin, windowlink::ScMinimize);
            m_nenrinMinimized = 1;
        } else if (wasMinimized) {
            // The annual calendar comes back with the window; the start follow-up releases the top position.
            windowlink::post(nenrin, windowlink::ScRestore);
            setWindowFlag(Qt::WindowStaysOnTopHint, true);
            show();
            SetTimer(TIMER_START_NENRIN, 700);
            m_nenrinMinimized = 0;
        }
    }
}

PageSettings CHiyomiDlg::pageSettings() const
{
    return pageSettingsOf(m_settings, m_RichMode);
}

PageLayout CHiyomiDlg::pageLayout() const
{
    return pageLayoutOf(m_layout);
}

// ---------------------------------------------------------------------------------------------------------
// The page

void CHiyomiDlg::LoadTokuteibiTable()
{
    const ProfileFile ini(programinfo::settingsFilePath());
    tokuteibi::readSection(ini, m_FilePath, m_tokuteibiTable, m_jogaiTable);
    tokuteibi::attachArticles(m_tokuteibiTable, m_records);
}

void CHiyomiDlg::FillMonthPage(int reload)
{
    // A popup belongs to the page it was opened over: a new page (a key step under a resting pointer) ends
    // it.
    m_hover.destroy();
    bool repaired = false;
    if (reload == 1) {
        // A write still ending behind a month step comes from the tables the reload replaces.
        datafilegate::settle();
        matchModeToDataFile(*this);
        ProfileFile ini(programinfo::settingsFilePath());
        ReloadContext ctx { m_FilePath, m_appFolder, ini, m_RichMode, RichColourState(), this };
        ctx.richMode = m_RichMode;
        ctx.colours.richMode = m_RichMode;
        ctx.colours.kijiCKongetsu = m_settings.colours.months[ColourSettings::Kongetsu].article;
        ctx.colours.kijiColourBefore = m_kijiColourBefore;
        ctx.colours.kijiColourChanged = m_kijiColourChanged;
        ctx.parent = this;
        m_tokuteibiTable.clear();
        const ReloadResult r = reloadPageTables(
            m_records, m_recordsMirror, m_recordCount, m_tokuteibiTable, m_jogaiTable, ctx);
        setWindowTitle(titleFor(m_FilePath));
        repaired = r.sectionRepaired;
        if (r.stopFill)
            return;
    }

    const PageTables tables { &m_records, &m_tokuteibiTable, &m_jogaiTable };
    fillMainPage(m_page, tables, pageSettings(), PageDate { m_today.year, m_today.month, m_today.day },
        m_monthOffset, pageLayout(), &m_richCells);
    writeCells();
    m_dirty = m_saveFailed ? 1 : 0;
    if (!SetTimer(TIMER_CELLS_READY, 200))
        msgbox::show(
            kTimerFailed, QStringLiteral(u"エラー"), msgbox::Buttons::Ok, msgbox::Icon::Warning, this);
    if (m_settings.MarkGazo == 1)
        LoadThumbnails();
    update();
    if (repaired)
        showRepairMessage(this);
}

void CHiyomiDlg::writeCells()
{
    m_cellsReady = 0;
    const monthcells::CellColours colours { toQColor(m_page.m_currentColours.article),
        toQColor(m_page.m_currentColours.background) };
    if (!m_keptCells[0])
        monthcells::writeAll(m_cells, m_page, m_RichMode, colours);
    else if (!monthcells::writeAllKeeping(m_cells, m_keptCells, m_page, m_RichMode, colours))
        dropKeptPage();
    for (int k = 0; k < kCells; ++k) {
        const PageCell &pc = m_page.m_cells[static_cast<std::size_t>(k)];
        if (m_RichMode == 1 && !pc.m_savedRich.empty())
            m_richCells.noteFilled(
                k, RichCellCache::commitFormKey(pc.m_savedRich, pc, m_page.dayOfSlot(k) > 0));
        else
            m_richCells.forgetFilled(k);
    }
}

void CHiyomiDlg::LoadThumbnails()
{
    std::array<int, 32> flags {};
    for (int i = 0; i < 32; ++i)
        flags[static_cast<std::size_t>(i)] = m_page.m_imageMarks[static_cast<std::size_t>(i)];
    m_thumbnails.load(m_settings.MarkGazo, flags, m_page.m_imageLists);
}

QString CHiyomiDlg::textOfCell(int k) const
{
    return m_cells[static_cast<std::size_t>(k)]->toPlainText();
}

bool CHiyomiDlg::CommitMonthPage(bool mirrorNow)
{
    CellTexts texts;
    for (int k = 0; k < kCells; ++k) {
        const auto i = static_cast<std::size_t>(k);
        QTextEdit *c = m_cells[i];
        const std::string filled = m_RichMode == 1 && !m_richCells.filledKey(k).empty()
            ? RichCellCache::commitFormKey(m_richCells.filledKey(k), c->document()->defaultFont())
            : std::string();
        if (!filled.empty()) {
            texts.asFilled[i] = true;
            if (const RichCellCache::CommitForm *kept = m_richCells.findCommitForm(filled)) {
                texts.plain[i] = kept->plain;
                texts.rich[i] = kept->rich;
                texts.plainStripped[i] = kept->plainStripped;
                texts.richStripped[i] = kept->richStripped;
                texts.hasStripped[i] = kept->stripped;
                continue;
            }
        }
        texts.plain[i] = cp932::fromWidgetText(c->toPlainText());
        if (m_RichMode == 1) {
            std::string rtf;
            RtfStreamOutCallback(*c->document(), rtf);
            texts.rich[i] = std::move(rtf);
        }
        // The commit strips an untouched cell only where it shows no stored row; most show one, which goes
        // back as it stands, so the form is kept unstripped.
        if (!filled.empty())
            m_richCells.keepCommitForm(filled, { texts.plain[i], texts.rich[i], {}, {}, false });
    }
    // A step's write may still be reading the table (and writing the mirror) behind the page.
    pendingwrite::waitTableRead();
    // While the next-month window shows the next month its pending texts are that month's records.
    const CDlgYokugetsu *next = m_pYokugetsu && m_pYokugetsu->showsMonthAfterMain() ? m_pYokugetsu : nullptr;
    PendingTexts pending;
    if (next) {
        pending.plain = m_pendingPlain;
        pending.rich = m_pendingRich;
    }
    const CommitResult r = commitMonthPage(m_records, m_recordsMirror, m_page, texts, m_RichMode == 1,
        next ? &next->m_page : nullptr, next ? &pending : nullptr, mirrorNow);
    m_recordCount = m_records.count();
    // Typed text the limit kept out of the table is still only in the cells: the page stays modified, so
    // the button says so and the next save (a month step among them) tells it again.
    if (r.overflow)
        m_dirty = 1;
    return !r.overflow;
}

void CHiyomiDlg::destroySaveButtons()
{
    idledelete::later(m_btnSave);
    idledelete::later(m_btnSaveNow);
    m_btnSave = nullptr;
    m_btnSaveNow = nullptr;
    m_saveReady = m_saveNowReady = 0;
}

void CHiyomiDlg::ResetSaveButton()
{
    if (m_btnSave || m_btnSaveNow) {
        destroySaveButtons();
        SetTimer(TIMER_SHAPE_SAVE, 150);
    }
}

void CHiyomiDlg::shapeArrows()
{
    const int w = m_layout.width;
    if (m_leftReady == 0) {
        m_btnLeft = new CBtnLeft(this);
        m_btnLeft->setGeometry(w - 55, 10, 20, 20);
        m_btnLeft->setToolTip(QStringLiteral(u"思い出の過去へ"));
        m_btnLeft->show();
        m_leftReady = 1;
    }
    if (m_rightReady == 0) {
        m_btnRight = new CBtnRight(this);
        m_btnRight->setGeometry(w - 30, 10, 20, 20);
        m_btnRight->setToolTip(QStringLiteral(u"希望の未来へ"));
        m_btnRight->show();
        m_rightReady = 1;
    }
}

void CHiyomiDlg::releaseMonthButtons()
{
    for (ShapedButton *b :
        { static_cast<ShapedButton *>(m_btnLeft.data()), static_cast<ShapedButton *>(m_btnRight.data()) })
        if (b)
            b->setDown(false);
}

void CHiyomiDlg::shapeSave()
{
    destroySaveButtons();
    const QRect r(m_layout.width - 30, m_layout.height - 30, 18, 18);
    ShapedButton *b;
    if (m_dirty == 0) {
        m_btnSave = new CBtnSave(this);
        b = m_btnSave;
        m_saveReady = 1;
    } else {
        m_btnSaveNow = new CBtnSaveNow(this);
        b = m_btnSaveNow;
        m_saveNowReady = 1;
    }
    b->setGeometry(r);
    b->setToolTip(QStringLiteral(u"大切に保存"));
    b->show();
}

// ---------------------------------------------------------------------------------------------------------
// Typing guards

void CHiyomiDlg::OnChangeCell(int k)
{
    // The guard has judged the change; what stands marks the page modified.
    (void)k;
    if (m_dirty == 0) {
        m_dirty = 1;
        ResetSaveButton();
    }
}

CellGuard *CHiyomiDlg::cellGuard()
{
    if (!m_guard) {
        CellGuard::Hooks hooks = monthcells::guardHooks(
            m_cellsReady, m_page, m_RichMode, [this](int k) { restoreCell(k); },
            [this](int k) { OnChangeCell(k); });
        hooks.wake = [this] { return readyCellsEarly(); };
        m_guard = new CellGuard(this, std::move(hooks), this);
    }
    return m_guard;
}

bool CHiyomiDlg::readyCellsEarly()
{
    // The wait after a fill only keeps the fill's own writes from being taken for typing, and those are all
    // done once the fill has returned. A key typed now would show in the cell and never be kept: the cells
    // take it instead, and the caret stays where the user is typing.
    if (m_cellsReady != 0 || !isTimerActive(TIMER_CELLS_READY))
        return false;
    KillTimer(TIMER_CELLS_READY);
    m_cellsReady = 1;
    return true;
}

void CHiyomiDlg::restoreCell(int k)
{
    // The restore changes the text again; those changes are ours, not the user's.
    m_restoringCell = k;
    monthcells::restore(cell(k), m_page.m_cells[static_cast<std::size_t>(k)], m_RichMode);
    m_restoringCell = -1;
}

// ---------------------------------------------------------------------------------------------------------
// Cell menu and edit commands

CellEditTarget CHiyomiDlg::cellEditTarget(int k)
{
    // This window's hidden plain edit is the relay; select all starts right after the protected lines.
    return celledit::targetOf(this, m_cells, k, m_page, m_RichMode, m_settings, this);
}

// ---------------------------------------------------------------------------------------------------------
// Month steps

void CHiyomiDlg::StepMonthByKey(int direction)
{
    keepPageOnStep();
    SaveIfModifiedWhile([&] {
        // This month too is kept to the months the page can show: outside them, the nearest one.
        const int to = direction == 0 ? 0 : m_monthOffset + direction * (m_shiftDown == 1 ? 6 : 1);
        m_monthOffset = monthrange::clampOffset(to, m_today.year, m_today.month);
        FillMonthPage(0);
    });
    // After the save: the next-month window takes the mirror too.
    RefillYokugetsu();
}

void CHiyomiDlg::StepMonthBack()
{
    KillTimer(TIMER_HOLD_JUMP);
    keepPageOnStep();
    SaveIfModifiedWhile([this] {
        m_monthOffset = monthrange::clampOffset(
            m_monthOffset - (m_shiftDown == 1 ? 6 : 1), m_today.year, m_today.month);
        FillMonthPage(0);
    });
    if (m_pYokugetsu) {
        RefillYokugetsu();
        SetTimer(TIMER_RAISE, 300);
    }
}

void CHiyomiDlg::StepMonthForward()
{
    KillTimer(TIMER_HOLD_JUMP);
    keepPageOnStep();
    SaveIfModifiedWhile([this] {
        m_monthOffset = monthrange::clampOffset(
            m_monthOffset + (m_shiftDown == 1 ? 6 : 1), m_today.year, m_today.month);
        FillMonthPage(0);
    });
    if (m_pYokugetsu) {
        RefillYokugetsu();
        SetTimer(TIMER_RAISE, 300);
    }
}

void CHiyomiDlg::ArmHoldJump()
{
    m_holdJumpArmed.start();
    if (!SetTimer(TIMER_HOLD_JUMP, kHoldJumpMs))
        msgbox::show(
            kTimerFailed, QStringLiteral(u"エラー"), msgbox::Buttons::Ok, msgbox::Icon::Warning, this);
}

// ---------------------------------------------------------------------------------------------------------
// Timers

bool CHiyomiDlg::SetTimer(int id, int milliseconds)
{
    QTimer *&t = m_timers[id];
    if (!t) {
        t = new QTimer(this);
        t->setSingleShot(id != TIMER_TICK);
        // The tick is handed on queued: a box its work brings up (the new day's save refused) runs a loop of
        // its own, and a timer whose handler has not returned does not fire again. Queued, the clock and
        // the blink go on under that box as under every other.
        connect(
            t, &QTimer::timeout, this, [this, id] { OnTimer(id); },
            id == TIMER_TICK ? Qt::QueuedConnection : Qt::AutoConnection);
    }
    t->start(milliseconds);
    return true;
}

void CHiyomiDlg::KillTimer(int id)
{
    const auto it = m_timers.find(id);
    if (it != m_timers.end() && it->second)
        it->second->stop();
}

bool CHiyomiDlg::isTimerActive(int id) const
{
    const auto it = m_timers.find(id);
    return it != m_timers.end() && it->second && it->second->isActive();
}

void CHiyomiDlg::OnTimer(int id)
{
    if (id != TIMER_TICK)
        KillTimer(id);
    switch (id) {
    case TIMER_TICK:
        checkTrayStillThere();
        if (m_monthOffset == 0 && m_settings.Honjitsu == 1) {
            m_blinkPhase = m_blinkPhase == 0 ? 1 : 0;
            BlinkToday();
        }
        if (++m_tickCount >= 2) {
            TickClock();
            m_tickCount = 0;
        }
        break;
    case TIMER_START_NENRIN:
        startNenrin();
        if (!SetTimer(TIMER_UNPIN, 500))
            msgbox::show(
                kTimerFailed, QStringLiteral(u"エラー"), msgbox::Buttons::Ok, msgbox::Icon::Warning, this);
        break;
    case TIMER_UNPIN:
        // A calendar still coming up takes the focus as its window appears; on a busy machine that is after
        // this step, and what the user types next would go into the calendar. The main window comes back to
        // the front once the calendar's window is up.
        if (m_nenrinStart.holdsTheFront()) {
            SetTimer(TIMER_UNPIN, 200);
            break;
        }
        if (windowFlags() & Qt::WindowStaysOnTopHint) {
            const bool visible = isVisible();
            setWindowFlag(Qt::WindowStaysOnTopHint, false);
            if (visible)
                show();
        }
        activateWindow();
        break;
    case TIMER_HOLD_JUMP: {
        // A hold timer due while the program could not run (a machine swapping, a stopped process) fires as
        // it runs again, ahead of the input that came meanwhile. A release already waiting ends the press
        // with its step, as it would have in time: a moment's wait lets it in before the jump.
        if (m_holdJumpArmed.isValid() && m_holdJumpArmed.elapsed() >= kHoldJumpMs + kHoldJumpLateMs) {
            m_holdJumpArmed.invalidate();
            SetTimer(TIMER_HOLD_JUMP, kHoldJumpLateMs);
            break;
        }
        m_holdJumpArmed.invalidate();
        // The jump takes the release of the press that opened it: the arrow would stay drawn pressed.
        releaseMonthButtons();
        SaveIfModified();
        const monthrange::EraYear e
            = monthrange::primeFor(m_settings.Nengetsu, m_page.m_shownYear, m_page.m_shownMonth);
        CDlgTsukiJump &jump = tsukiJumpDialog();
        jump.m_era = e.era;
        jump.m_year = e.year;
        jump.m_month = m_page.m_shownMonth;
        const int r = jump.DoModal(this);
        releaseMonthButtons();
        if (r == QDialog::Rejected)
            m_monthOffset = monthrange::clampOffset(0, m_today.year, m_today.month);
        else if (r == QDialog::Accepted)
            m_monthOffset = monthrange::clampOffset(
                monthrange::offsetFor(monthrange::westernYear(jump.m_era, jump.m_year), jump.m_month,
                    m_today.year, m_today.month),
                m_today.year, m_today.month);
        FillMonthPage(0);
        if (m_pYokugetsu) {
            RefillYokugetsu();
            SetTimer(TIMER_RAISE, 300);
        }
        break;
    }
    case TIMER_RESTORE_TOUMEIDO: {
        ProfileFile ini(programinfo::settingsFilePath());
        ini.writeInt("Hyouji", "Toumeido", m_Toumeido);
        break;
    }
    case TIMER_SHAPE_ARROWS:
        shapeArrows();
        break;
    case TIMER_SHAPE_SAVE:
        shapeSave();
        break;
    case TIMER_CELLS_READY:
        m_cellsReady = 1;
        // No cell keeps the caret after a fill.
        if (QWidget *f = focusWidget(); f && f != this)
            f->clearFocus();
        setFocus();
        break;
    case TIMER_RAISE:
        raise();
        activateWindow();
        if (m_shiftDown == 1 && !(QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier))
            m_shiftDown = 0;
        break;
    default:
        break;
    }
}

void CHiyomiDlg::startNenrin(bool evenIfRunning)
{
    // A calendar that already runs, or that was started and is still coming up, is left alone: a second
    // start would only meet its own warning.
    if (!evenIfRunning && (windowlink::exists(QStringLiteral("devididV12.0")) || m_nenrinStart.comingUp()))
        return;
    // The calendar reads the settings file as it starts: what this start wrote is there by then.
    releaseStartWrites();
    const QString program = m_appFolder + QStringLiteral("/Nenrin");
    if (!fileio::isRegularFile(program)) {
        msgbox::show(QStringLiteral(u"devididの実行ファイル Nenrin.exe が見つかりません。"),
            QStringLiteral(u"ヒヨミ！"), msgbox::Buttons::Ok, msgbox::Icon::Warning, this);
        return;
    }
    if (!m_nenrinStart.start(program, m_appFolder))
        msgbox::show(QStringLiteral(u"devididの実行ファイル Nenrin.exe が起動できません。"),
            QStringLiteral(u"ヒヨミ！"), msgbox::Buttons::Ok, msgbox::Icon::Warning, this);
}

QRect CHiyomiDlg::dayNumberRect(int day) const
{
    const QPoint a = dayAnchor(pageLayout(), m_page.m_firstColumn + day - 1);
    return QRect(a.x() - 21, a.y(), 23, 37);
}

void CHiyomiDlg::BlinkToday()
{
    // The painter draws the number or, in the hidden phase, the colour behind it.
    if (m_today.day >= 1 && m_today.day <= m_page.m_daysInMonth)
        update(dayNumberRect(m_today.day).adjusted(-2, -2, 2, 2));
}

void CHiyomiDlg::TickClock()
{
    const QDateTime t = now();
    const QDate d = t.date();
    // While the end saves and asks, a new day waits for the answer; so does it while the new day's own save
    // has a box up (the ticks under it only keep the clock).
    if (!m_ending && !m_rollingOver
        && (d.year() != m_today.year || d.month() - 1 != m_today.month || d.day() != m_today.day)) {
        m_rollingOver = true;
        SaveIfModified();
        m_rollingOver = false;
        const bool newMonth = d.year() != m_today.year || d.month() - 1 != m_today.month;
        m_today = { d.year(), d.month() - 1, d.day(), d.dayOfWeek() % 7 };
        // The page moves on with today's month, but never past the months every command keeps to: after the
        // last of them it stays at that month.
        m_monthOffset = monthrange::clampOffset(m_monthOffset, m_today.year, m_today.month);
        // The next-month window counts its month from today's: a new month rebuilds it.
        if (m_Yokugetsu == 1 && newMonth)
            RecreateYokugetsu();
        // Typing may go on across midnight: no key after the fill may land on a date the user did not choose.
        const monthcells::Typing typing = monthcells::typingIn(m_cells, focusWidget());
        const int shownBefore = m_page.m_shownYear * 12 + m_page.m_shownMonth;
        FillMonthPage(0);
        monthcells::afterRefill(
            m_cells, typing, m_page.m_shownYear * 12 + m_page.m_shownMonth == shownBefore, this);
    }
    TakeInOutsideChange();
    if (!m_layout.wide)
        return;
    QString text;
    if (m_settings.Jikoku == 0)
        text = QStringLiteral("%1:%2:%3")
                   .arg(t.time().hour())
                   .arg(t.time().minute(), 2, 10, QLatin1Char('0'))
                   .arg(t.time().second(), 2, 10, QLatin1Char('0'));
    else if (m_settings.Jikoku == 1)
        text = QStringLiteral("%1:%2").arg(t.time().hour()).arg(t.time().minute(), 2, 10, QLatin1Char('0'));
    else
        return;
    const QRect changed = clockface::repaintRect(m_layout.width, m_clockText, text);
    m_clockText = text;
    update(changed);
}

// ---------------------------------------------------------------------------------------------------------
// Painting

void CHiyomiDlg::paintEvent(QPaintEvent *)
{
    releaseStartWritesAfterPaint();
    if (isMinimized())
        return;
    // The program's icon is drawn with a font of its own: it comes once the first page is painted.
    if (QApplication::windowIcon().isNull())
        QTimer::singleShot(0, this, [] { useHiyomiIcon(); });
    QPainter p(this);
    MonthPagePaintInput in;
    in.page = &m_page;
    in.layout = pageLayout();
    in.font = cp932::decode(m_settings.Font);
    in.monday = m_settings.Monday;
    in.honjitsu = m_settings.Honjitsu;
    in.raised = m_settings.Raised;
    in.darkColors = m_settings.DarkColors;
    in.markGazo = m_settings.MarkGazo;
    in.richMode = m_RichMode;
    in.todayColour = m_settings.colours.today;
    in.currentMonth = m_monthOffset == 0;
    in.today = m_today.day;
    m_thumbnails.fillPaintInput(in);
    in.todayHidden = m_settings.Honjitsu == 1 && m_blinkPhase == 1;
    in.todayFill = m_todayFill;
    const MonthPagePaintResult r = paintMonthPage(p, in);
    m_todayFill = r.todayFill;

    for (int k = 0; k < kCells; ++k) {
        QTextEdit *c = m_cells[static_cast<std::size_t>(k)];
        const QColor bg = toQColor(k == r.todayCell ? r.todayFill : r.cellBackground);
        if (c->palette().color(QPalette::Base) != bg) {
            QPalette pal = c->palette();
            pal.setColor(QPalette::Base, bg);
            c->setPalette(pal);
        }
    }

    if (m_layout.wide && !m_clockText.isEmpty() && m_settings.Jikoku != 2) {
        const QRect box(QPoint(m_layout.width - 170, 3), QPoint(m_layout.width - 63, 35));
        p.fillRect(box, toQColor(m_page.m_currentColours.background));
        p.setFont(clockface::font());
        p.setPen(toQColor(m_settings.colours.forOffset(m_monthOffset).text));
        p.drawText(
            QRect(m_layout.width - 70 - 1000, 5, 1000, 40), Qt::AlignRight | Qt::AlignTop, m_clockText);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Window commands

void CHiyomiDlg::ToggleTransparency()
{
    const QString nenrin = QStringLiteral("devididV12.0");
    if (m_opaqueByKey == 0) {
        SetTransparency(0);
        m_opaqueByKey = 1;
        if (m_settings.NenkanToumei == 1 && windowlink::exists(nenrin)) {
            // The annual calendar reads the transparency when it starts: it is restarted with 0 in the file,
            // and the real value goes back a moment later.
            ProfileFile ini(programinfo::settingsFilePath());
            ini.writeString("Hyouji", "Toumeido", "0");
            windowlink::post(nenrin, windowlink::ScClose);
            SetTimer(TIMER_START_NENRIN, 300);
            SetTimer(TIMER_RESTORE_TOUMEIDO, 900);
        }
    } else {
        SetTransparency(m_Toumeido);
        m_opaqueByKey = 0;
        if (m_settings.NenkanToumei == 1)
            NenrinRestart();
    }
}

void CHiyomiDlg::NenrinRestart()
{
    const QString nenrin = QStringLiteral("devididV12.0");
    if (!windowlink::exists(nenrin))
        return;
    windowlink::post(nenrin, windowlink::ScClose);
    SetTimer(TIMER_START_NENRIN, 300);
}

void CHiyomiDlg::OnNenrin()
{
    // The command starts the calendar whatever runs and whatever the settings say; the follow-up only takes
    // the window out of the top band again.
    startNenrin(true);
    SetTimer(TIMER_UNPIN, 500);
}

void CHiyomiDlg::ToggleTitleBar()
{
    const bool wasVisible = isVisible();
    // The new frame takes the window down and up again; the keys held for this toggle are still held.
    const int ctrlDown = m_ctrlDown;
    const int shiftDown = m_shiftDown;
    if (m_TitleBar == 1) {
        setWindowFlag(Qt::FramelessWindowHint, false);
        m_TitleBar = 0;
    } else {
        setWindowFlag(Qt::FramelessWindowHint, true);
        m_TitleBar = 1;
    }
    if (wasVisible)
        show();
    m_ctrlDown = ctrlDown;
    m_shiftDown = shiftDown;
    SaveIfModified();
    // The next-month window is built again so it takes the new title-bar state.
    RecreateYokugetsu();
}

// ---------------------------------------------------------------------------------------------------------
// Shutdown

void CHiyomiDlg::closeEvent(QCloseEvent *event)
{
    if (m_TrayIcon == 1 && m_trayIconAdded == 1 && !m_shutDown && QSystemTrayIcon::isSystemTrayAvailable()) {
        hideToTray();
        event->ignore();
        return;
    }
    event->ignore();
    reject();
}

void CHiyomiDlg::EndUnattended()
{
    m_endUnattended = true;
    reject();
}

void CHiyomiDlg::SaveAtForcedExit()
{
    if (m_shutDown)
        return;
    // Nobody can answer a box now: each one's text goes to standard error and counts as no answer. Nor may
    // the save ask anything of the display that is gone.
    msgbox::setHandler(TermSignals::toStandardError());
    WaitCursor::setDisplayGone(true);
    endrequest::note(true);
    m_endUnattended = true;
    const QScopedValueRollback<bool> ending(m_ending, true);
    runShutdownSave();
    if (m_dirty == 1)
        rescue::keepUnsavedPage(m_records, dataFileTarget(), now());
    m_shutDown = true;
}

void CHiyomiDlg::done(int result)
{
    if (m_shutDown) {
        QDialog::done(result);
        return;
    }
    // An end before the window was first painted still writes the start's settings, before its own.
    releaseStartWrites();
    QDir::setCurrent(m_appFolder);
    // The end's save, its boxes and its question hold a new day back: the tick's save and new page would
    // come under them (and a failed save's box over them). The first tick after the answer takes it on.
    const QScopedValueRollback<bool> ending(m_ending, true);
    runShutdownSave();
    if (m_dirty == 1 && !m_endUnattended) {
        // The writer has said why; the edits are still in the cells, so the user may keep the window. A
        // Return pressed out of habit keeps it too: only a deliberate "yes" throws the text away.
        const int answer
            = msgbox::show(QStringLiteral(u"入力した内容を保存できませんでした。\n保存せずに終了しますか？"),
                {}, msgbox::Buttons::YesNo, msgbox::Icon::Warning, this, msgbox::IdNo);
        if (answer != msgbox::IdYes)
            return;
    }
    // Nobody is there to keep the window: the text goes to a copy of its own rather than away.
    if (m_dirty == 1 && m_endUnattended)
        rescue::keepUnsavedPage(m_records, dataFileTarget(), now());
    m_shutDown = true;
    // Only an end that is certain takes the tray icon and a following annual calendar away: a window kept
    // after a failed save stays within reach, as it was.
    if (m_tray)
        m_tray->hide();
    if (m_settings.Nenkan == 1)
        windowlink::post(QStringLiteral("devididV12.0"), windowlink::ScClose);
    // The end's keys go into the file in one replace.
    ProfileFile ini(programinfo::settingsFilePath());
    ProfileFile::Batch batch(ini);
    if (!isMaximized() && !isMinimized())
        WindowPlacement::write(ini, QRect(pos(), size()), m_TrayIcon);
    m_settings.writePrintKeys(ini);
    // A transparency write-back still pending (Ctrl+T just before the end) is done now, so the file never
    // keeps the 0 written for the annual calendar.
    if (isTimerActive(TIMER_RESTORE_TOUMEIDO)) {
        KillTimer(TIMER_RESTORE_TOUMEIDO);
        ini.writeInt("Hyouji", "Toumeido", m_Toumeido);
    }
    batch.commit();
    for (auto &t : m_timers)
        t.second->stop();
    DestroyYokugetsu();
    QDialog::done(result);
}
