#pragma once

#include "dialogs/AlbumSlots.h"
#include "dialogs/CDlgAlbumStyle.h"
#include "dialogs/CDlgPrintPreview.h"
#include "dialogs/CDlgPrintSettei.h"
#include "dialogs/CDlgStyle.h"
#include "mainwnd/CDlgScale.h"
#include "mainwnd/CDlgTsukiJump.h"
#include "mainwnd/CellEditCommands.h"
#include "mainwnd/DayNumberHover.h"
#include "mainwnd/GridLayout.h"
#include "mainwnd/MainSettings.h"
#include "mainwnd/NenrinStart.h"
#include "page/MonthPage.h"
#include "page/PageFontSizes.h"
#include "page/Thumbnails.h"
#include "platform/FileIo.h"
#include "platform/ProfileFile.h"
#include "records/DataFileGate.h"
#include "records/DataFileWriter.h"
#include "records/RecordTable.h"
#include "tokuteibi/CDlgTokuteibi.h"
#include "tokuteibi/TokuteibiEntry.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class CBtnLeft;
class CBtnRight;
class CBtnSave;
class CBtnSaveNow;
struct ImageListHandOver;
class CDlgYokugetsu;
class CellGuard;
class QMenu;
class QPlainTextEdit;
class QSystemTrayIcon;
class QTextEdit;
class QTimer;

// The main window: one month as a page of 38 cells the user types into. It owns everything of the run:
// the settings, the record table and its mirror, the specific days, the page model, the cells and the
// buttons. Saving is always the same sequence (clear the modified flag, commit the page, write the data
// file, mark the cells saved), run before the month changes and when the program ends.
class CHiyomiDlg : public QDialog, public CellEditCommands
{
    Q_OBJECT
public:
    enum TimerId {
        TIMER_TICK = 1,
        TIMER_START_NENRIN = 2,
        TIMER_UNPIN = 3,
        TIMER_HOLD_JUMP = 4,
        TIMER_RESTORE_TOUMEIDO = 5,
        TIMER_SHAPE_ARROWS = 7,
        TIMER_SHAPE_SAVE = 8,
        TIMER_CELLS_READY = 11,
        TIMER_RAISE = 12,
    };
    static constexpr int kCells = 38;
    static constexpr int IDC_CELL00 = 4400;

    explicit CHiyomiDlg(QWidget *parent = nullptr);
    ~CHiyomiDlg() override;

    // Tests fix the clock; an invalid value returns to the real one.
    static void overrideNow(const QDateTime &now);
    static QDateTime now();

    // Start-up, in the order the window is built.
    bool OnInitDialog();
    void SetTransparency(int percent);

    // The page.
    void FillMonthPage(int reload);
    void LoadTokuteibiTable();
    void LoadThumbnails();
    // False when the record limit kept typed text out of the table (the page then stays modified).
    bool CommitMonthPage(bool mirrorNow = true);
    SaveResult SaveDataFile();
    DataFileTarget dataFileTarget() const;
    // True until the start's settings writes have gone into the file (after the first paint).
    bool startWritesHeld() const { return m_startWrites != nullptr; }
    void MarkPageSaved();
    void ResetSaveButton();
    // The save sequence when the page is modified. False when the write failed: the page then stays
    // modified, the save-now button stays, and the next trigger tries again.
    bool SaveIfModified();
    // The same, with a month change's work (the new page's fill, which leaves the record table alone and
    // reads neither the file nor the mirror) done while the file is written. The write may go on after it
    // returns: PageWriteEnded tells its outcome once it ends (datafilegate::settle).
    void SaveIfModifiedWhile(const std::function<void()> &work);
    void PageWriteEnded(const datafilegate::Written &w);
    void KeepPageModified();
    // Whether the data file's gate may ask (not while the program is being ended).
    datafilegate::Asking asking() const;
    // Save As: another program's changes to the current file go into the table first (or the user hears
    // that they stay in that file).
    void TakeInBeforeSaveAs(const std::string &newPath);
    // After a save that took such changes in: the page and the next-month window show them.
    void ShowOutsideChanges();
    // On the clock's tick: another program's change to the data file is taken in at once and shown, while
    // the pages hold nothing unsaved and nothing is up; whatever needs a word or a question waits for the
    // next save.
    void TakeInOutsideChange();
    // Whether the data file, changed by another program and read whole, has lost rows the tables hold (an
    // older copy put back, rows deleted elsewhere): the tick leaves those to a save, which asks about them.
    // A removed file has lost them all.
    bool FileLostRowsOfTheTables() const;
    // The bytes of the data file cell k of this window (or of the next-month window) may take, asked at a
    // paste (monthcells::pasteRoom).
    long long PasteRoom(int k, bool nextMonthWindow) const;

    // Month steps.
    void StepMonthBack();
    void StepMonthForward();
    // PageUp, PageDown, F8, F9 (direction -1 / +1) and F11 (0: this month).
    void StepMonthByKey(int direction);
    void ArmHoldJump();
    // When the press on a month arrow armed the hold timer; empty once it has fired or no press armed it.
    QElapsedTimer m_holdJumpArmed;

    // Timers.
    bool SetTimer(int id, int milliseconds);
    void KillTimer(int id);
    bool isTimerActive(int id) const;
    void OnTimer(int id);
    void BlinkToday();
    void TickClock();

    // Cells. The cell menu and the edit commands on m_currentCell come from CellEditCommands.
    void OnChangeCell(int k);
    // The user reaches a cell while the filled page waits to be made ready: it is ready now, and the cell
    // keeps the caret. False when no fill is waiting.
    bool readyCellsEarly();

    // Commands.
    void OnTokuteibi();
    void OnNenrin();
    // Closes a running annual calendar and starts it again 300 ms later, so it reads the settings anew;
    // a calendar that is not running is left not running.
    void NenrinRestart();
    void OnEndSession();
    // The end asked for from outside (a log-out, a shutdown, a closed terminal): the exit command's end,
    // with no box waiting for an answer; a page that cannot be saved is left unsaved, its file as it was.
    void EndUnattended();
    // The process is ending under the window (the display went away): the page is saved as an unattended
    // end saves it, without a box, and what cannot be saved goes to a rescue copy.
    void SaveAtForcedExit();
    // Help and the version box.
    void OnShowHelp();
    void OnAbout();
    void ToggleTransparency();
    void ToggleTitleBar();

    // Daily albums (AlbumCommands.cpp). OpenAlbum opens a date's album for an opener (this window, or the
    // next-month window with its own slots) under the rule that each of the two album windows exists once;
    // it shows the refusal and returns null when both are open. Every album hands its changes to
    // SetDayImageList, which stores the list of m_albumYear/m_albumMonth/m_albumDay (false when the table
    // could not take it) and refreshes the marks and thumbnails.
    CDlgGazoBase *OpenAlbum(AlbumSlots &own, QObject *ownerContext, const AlbumOpenData &data);
    AlbumOpenData albumOpenData(int day) const;
    bool SetDayImageList();
    void OnAlbumStyle();
    // Mouse hooks: a release on a day number opens its album (true: the handler ends there); a move over a
    // day number shows its text in the popup (false: popups are off and the move does nothing more).
    bool OnAlbumNumberClick(QPoint p);
    bool OnPopupMouseMove(QPoint p);
    std::string m_albumImageList;
    int m_albumDay = 0;
    int m_albumMonth = 0;
    int m_albumYear = 0;
    AlbumSlots m_albums;
    DayNumberHover m_hover; // m_pPopup with m_popupRow and m_popupColumn

    // Printing (PrintCommands.cpp): the print settings (Ctrl+I), the preview (Ctrl+M) and the printer job
    // (Ctrl+P, and after the preview's print button).
    void OnPrintSettings();
    void OnPrintPreview();
    void OnPrintPage();

    // The style settings (StyleCommand.cpp, Ctrl+S): the dialog, then every key written and every window
    // brought up to date; a change of mode converts the data file. ConvertDataFile: 1 to rich, 0 to plain;
    // 1 on success, 0 after its own message with the file, the path and the tables as they were.
    void OnStyle();
    int ConvertDataFile(int toRich);

    // Data files and the data list (FileCommands.cpp). Switching the data file keeps the current one when
    // the page cannot be saved first or the chosen file does not load.
    void OnFileOpen();
    void OnRecentFile(int id);
    void OnDeleteRecent();
    void OnFileSave();
    void OnFileSaveAs();
    void ReattachTokuteibiSection();
    void OnIchiran();

    // The tray icon, hiding and the menus (TrayAndMenus.cpp). Show and hide take the next-month window and,
    // when it follows the main window, the annual calendar with them.
    void addTrayIcon();
    void removeTrayIcon();
    void OnTrayShow();
    void OnTrayHide();
    void OnMinimize();
    // Every command of the menus, by id.
    void OnMenuCommand(int id);
    void OnContextMenu(const QPoint &globalPos);
    void OnMouseWheel(int delta);
    // The wheel's parts of a notch not yet stepped (a touchpad's stroke comes in small parts).
    int m_wheelGathered = 0;

    // The window drag: 1 from a press on the background to the release; the press point in the window.
    int m_dragging = 0;
    QPoint m_dragStart;

    // The next-month window (NextMonthWindow.cpp). Open expects no window to exist: callers that rebuild
    // it call DestroyYokugetsu first. Refill follows every change of the shown month while it exists.
    void OpenYokugetsu();
    void RefillYokugetsu();
    void DestroyYokugetsu();
    // Destroys the window and, while the setting asks for it, opens a new one.
    void RecreateYokugetsu();
    // The window hides and shows with the main window (minimising, the tray).
    void ShowYokugetsuWithMain(bool shown);
    // The plain-text relay of the cell edit commands, shared by both windows in plain mode.
    QString plainRelay() const;
    void setPlainRelay(const QString &text);

    QTextEdit *cell(int k) const { return m_cells[static_cast<std::size_t>(k)]; }
    QString textOfCell(int k) const;

    // The whole state of the run. Names follow the program's own vocabulary.
    double m_scale = 0.0;
    QString m_appFolder;
    std::string m_appFolderBytes;
    std::string m_FilePath;
    int m_RichMode = 0;
    MainSettings m_settings;

    int m_recordCount = 0;
    RecordTable m_records;
    RecordTable m_recordsMirror;
    TokuteibiTable m_tokuteibiTable;
    JogaiTable m_jogaiTable {};

    MonthPage m_page;
    RichCellCache m_richCells; // rich cells the page fills have built, found again by the next fills
    GridLayout m_layout;
    Thumbnails m_thumbnails;

    int m_dirty = 0;
    int m_cellsReady = 0;
    int m_monthOffset = 0;
    int m_blinkPhase = 0;
    int m_tickCount = 0;
    // The new day's save is under way (a box of its own may be up).
    bool m_rollingOver = false;
    int m_ctrlDown = 0;
    int m_shiftDown = 0;
    int m_opaqueByKey = 0;
    int m_Toumeido = 0;
    int m_TitleBar = 0;
    int m_TrayIcon = 0;
    int m_trayIconAdded = 0;
    int m_trayVisible = 0;
    int m_trayProbeTicks = 0; // ticks since a missing tray was last asked for
    int m_nenrinMinimized = 0;
    COLORREF m_todayFill = 0;
    COLORREF m_kijiColourBefore = 0;
    int m_kijiColourChanged = 0;
    std::array<std::string, 10> m_recentFiles;

    // The next-month window (null while closed), its setting, and its edits as they wait for the next
    // commit: CP932 plain texts with CR LF, and in rich mode each cell's RTF.
    CDlgYokugetsu *m_pYokugetsu = nullptr;
    int m_Yokugetsu = 0;
    std::array<std::string, kCells> m_pendingPlain;
    std::array<std::string, kCells> m_pendingRich;

    struct Today
    {
        int year = 0;
        int month = 0; // 0 = January
        int day = 1;
        int weekday = 0;
    } m_today;

    int m_leftReady = 0, m_rightReady = 0, m_saveReady = 0, m_saveNowReady = 0;
    QPointer<CBtnLeft> m_btnLeft;
    QPointer<CBtnRight> m_btnRight;
    QPointer<CBtnSave> m_btnSave;
    QPointer<CBtnSaveNow> m_btnSaveNow;

    CDlgScale m_dlgScale;
    // The dialogs are built when first opened: built at the start they cost it more than its first page.
    std::unique_ptr<CDlgTsukiJump> m_dlgTsukiJump;
    std::unique_ptr<CDlgTokuteibi> m_dlgTokuteibi;
    std::unique_ptr<CDlgPrintSettei> m_dlgPrintSettei;
    std::unique_ptr<CDlgPrintPreview> m_dlgPrintPreview;
    std::unique_ptr<CDlgAlbumStyle> m_dlgAlbumStyle;
    std::unique_ptr<CDlgStyle> m_dlgStyle;
    CDlgTsukiJump &tsukiJumpDialog();
    CDlgTokuteibi &tokuteibiDialog();
    CDlgPrintSettei &printSetteiDialog();
    CDlgPrintPreview &printPreviewDialog();
    CDlgAlbumStyle &albumStyleDialog();
    CDlgStyle &styleDialog();

    // The last clock text drawn (empty: no clock).
    QString m_clockText;
    // The data-file save result of the last save sequence.
    SaveResult m_lastSave = SaveResult::Saved;

    // Adds the recent file at the front (written only when it was not first already).
    void PushRecentFile(const std::string &path);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    // The window's own background (MouseCommands.cpp): drag, corner save, maximise, the menu, the wheel.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

public:
    void done(int result) override;

private:
    void createControls();
    QTextEdit *createCell(int k);
    // The second set of cells that keeps the page a month step leaves (made at the first step), and its
    // end where the cells change size or font.
    void keepPageOnStep();
    void dropKeptPage();
    void layoutCells();
    void applyCellFormats();
    void writeCells();
    // A first start shows this month before the greeting, not an empty grid.
    void fillPageBeforeFirstLoad();
    void shapeArrows();
    // Draws both month arrows at rest, whatever became of the press on them.
    void releaseMonthButtons();
    void shapeSave();
    void destroySaveButtons();
    void showTray();
    void hideToTray();
    // Hides both calendar windows into the tray; hideToTray also closes a following annual calendar.
    void hideWindows();
    // True when a minimised main window leaves the task bar for the tray.
    bool trayTakesMinimized() const;
    // Minimises as the program's own commands do (Ctrl+Q, the menu's 最小化).
    void minimizeWindows();
    // A window hidden into a tray that has gone is shown again, so it is never out of reach.
    void checkTrayStillThere();
    QMenu *m_trayMenu = nullptr;
    void readRecentFiles(const ProfileFile &ini);
    void checkDataFileExtension(ProfileFile &ini);
    // The start's settings writes are held back until the window has been painted (FirstStart.cpp): a wait
    // for another program's lock on the settings file before that would leave the window black. The end,
    // and the start of the annual calendar, which reads the file, write them first if the paint never came.
    std::unique_ptr<ProfileFile::Hold> m_startWrites;
    bool m_startWritesDue = false; // the first paint has asked for them
    bool m_releasingStartWrites = false;
    bool m_startWritesRetry = false; // a lock kept them out: they try again shortly
    void holdStartWrites();
    void releaseStartWritesAfterPaint();
    void releaseStartWritesOnceShown(QDeadlineTimer deadline);
    void releaseStartWrites();
    // The first page's fonts, measured while the window is built and the data file read.
    std::unique_ptr<PageFontsAhead> m_pageFontsAhead;
    PageSettings pageSettings() const;
    PageLayout pageLayout() const;
    PrintSettings printSettings() const;
    // evenIfRunning: start without looking; a second calendar then warns and ends by itself.
    void startNenrin(bool evenIfRunning = false);
    NenrinStart m_nenrinStart { QStringLiteral("devididV12.0") };
    bool handleKeyPress(QKeyEvent *event);
    bool handleKeyRelease(QKeyEvent *event);
    // The latches end where their key-ups cannot reach this window: minimised, hidden or no longer active,
    // and for Ctrl also when a key comes without it.
    void endKeyLatches();
    void endCtrlLatchIfUp(const QKeyEvent *event);
    void restoreCell(int k);
    // The typing guard of the cells (created with the first cell).
    CellGuard *cellGuard();
    CellEditTarget cellEditTarget(int k) override;
    QRect dayNumberRect(int day) const;
    void runShutdownSave();
    void OnAlbumHandOver(CDlgGazoBase *from, const ImageListHandOver &list);
    // Every open album shows its date's list as stored now (after another program's images came in).
    void ReloadAlbumLists();

    std::array<QTextEdit *, kCells> m_cells {};
    std::array<QTextEdit *, kCells> m_keptCells {};
    QTextEdit *m_hiddenRich = nullptr;
    QPlainTextEdit *m_hiddenEdit = nullptr;
    QSystemTrayIcon *m_tray = nullptr;
    std::map<int, QTimer *> m_timers;
    bool m_firstLayout = true;
    int m_restoringCell = -1;
    CellGuard *m_guard = nullptr;
    bool m_shutDown = false;
    bool m_endUnattended = false;
    bool m_endingSession = false; // the session is ending: no box may wait
    bool m_ending = false; // the end saves and asks: a new day waits for the answer
    // The data file's stamp the tick last looked at: the file is read only when it changes.
    std::optional<fileio::FileStamp> m_outsideStamp;
    bool m_outsideMerged = false; // the last write took another program's changes in
    // The record table holds committed text that no write has reached yet: every fill keeps the page
    // modified until a save succeeds.
    bool m_saveFailed = false;
};

// The main dialog of the run; set by its constructor and never cleared.
extern CHiyomiDlg *g_pHiyomiDlg;
