#pragma once

#include "mainwnd/CDlgScale.h"
#include "mainwnd/CDlgTsukiJump.h"
#include "mainwnd/GridLayout.h"
#include "mainwnd/MainSettings.h"
#include "page/MonthPage.h"
#include "page/Thumbnails.h"
#include "records/DataFileWriter.h"
#include "records/RecordTable.h"
#include "tokuteibi/CDlgTokuteibi.h"
#include "tokuteibi/TokuteibiEntry.h"

#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <array>
#include <map>
#include <string>

class CBtnLeft;
class CBtnRight;
class CBtnSave;
class CBtnSaveNow;
class ProfileFile;
class QPlainTextEdit;
class QSystemTrayIcon;
class QTextEdit;
class QTimer;

// The main window: one month as a page of 38 cells the user types into. It owns everything of the run:
// the settings, the record table and its mirror, the specific days, the page model, the cells and the
// buttons. Saving is always the same sequence (clear the modified flag, commit the page, write the data
// file, mark the cells saved), run before the month changes and when the program ends.
class CHiyomiDlg : public QDialog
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
    void CommitMonthPage();
    SaveResult SaveDataFile();
    void MarkPageSaved();
    void ResetSaveButton();
    // The save sequence when the page is modified. False when the write failed: the page then stays
    // modified, the save-now button stays, and the next trigger tries again.
    bool SaveIfModified();

    // Month steps.
    void StepMonthBack();
    void StepMonthForward();
    // PageUp, PageDown, F8, F9 (direction -1 / +1) and F11 (0: this month).
    void StepMonthByKey(int direction);
    void ArmHoldJump();

    // Timers.
    bool SetTimer(int id, int milliseconds);
    void KillTimer(int id);
    bool isTimerActive(int id) const;
    void OnTimer(int id);
    void BlinkToday();
    void TickClock();

    // Cells.
    void OnChangeCell(int k);
    void OnCellContextMenu(int k, const QPoint &globalPos);
    void OnEditUndo();
    void OnEditCut();
    void OnEditCopy();
    void OnEditPaste();
    void OnEditSelectAll();
    void OnDecorateAll();
    void OnDecorateSelection();

    // Commands.
    void OnTokuteibi();
    void OnNenrin();
    // Closes a running annual calendar and starts it again 300 ms later, so it reads the settings anew;
    // a calendar that is not running is left not running.
    void NenrinRestart();
    void OnEndSession();
    void ToggleTransparency();
    void ToggleTitleBar();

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
    GridLayout m_layout;
    Thumbnails m_thumbnails;

    int m_dirty = 0;
    int m_cellsReady = 0;
    int m_monthOffset = 0;
    int m_currentCell = -1;
    int m_blinkPhase = 0;
    int m_tickCount = 0;
    int m_ctrlDown = 0;
    int m_shiftDown = 0;
    int m_opaqueByKey = 0;
    int m_Toumeido = 0;
    int m_TitleBar = 0;
    int m_TrayIcon = 0;
    int m_trayIconAdded = 0;
    int m_trayVisible = 0;
    int m_nenrinMinimized = 0;
    COLORREF m_todayFill = 0;
    COLORREF m_kijiColourBefore = 0;
    int m_kijiColourChanged = 0;
    std::array<std::string, 10> m_recentFiles;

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
    CDlgTsukiJump m_dlgTsukiJump;
    CDlgTokuteibi m_dlgTokuteibi;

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

public:
    void done(int result) override;

private:
    void createControls();
    void layoutCells();
    void applyCellFormats();
    void writeCells();
    void shapeArrows();
    void shapeSave();
    void destroySaveButtons();
    void showTray();
    void hideToTray();
    void readRecentFiles(const ProfileFile &ini);
    void checkDataFileExtension(ProfileFile &ini);
    PageSettings pageSettings() const;
    PageLayout pageLayout() const;
    // evenIfRunning: start without looking; a second calendar then warns and ends by itself.
    void startNenrin(bool evenIfRunning = false);
    bool handleKeyPress(QKeyEvent *event);
    bool handleKeyRelease(QKeyEvent *event);
    void restoreCell(int k);
    void decorate(bool wholeArticle);
    QRect dayNumberRect(int day) const;
    void runShutdownSave();

    std::array<QTextEdit *, kCells> m_cells {};
    QTextEdit *m_hiddenRich = nullptr;
    QPlainTextEdit *m_hiddenEdit = nullptr;
    QSystemTrayIcon *m_tray = nullptr;
    std::map<int, QTimer *> m_timers;
    bool m_firstLayout = true;
    int m_restoringCell = -1;
    bool m_shutDown = false;
    // The record table holds committed text that no write has reached yet: every fill keeps the page
    // modified until a save succeeds.
    bool m_saveFailed = false;
};

// The main dialog of the run; set by its constructor and never cleared.
extern CHiyomiDlg *g_pHiyomiDlg;
