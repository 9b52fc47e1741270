#pragma once

#include "dialogs/AlbumSlots.h"
#include "mainwnd/CellEditCommands.h"
#include "mainwnd/DayNumberHover.h"
#include "mainwnd/GridLayout.h"
#include "mainwnd/MainSettings.h"
#include "page/MonthPage.h"
#include "page/Thumbnails.h"
#include "records/RecordTable.h"
#include "tokuteibi/TokuteibiEntry.h"

#include <QDialog>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <array>
#include <string>

class CellGuard;
class CHiyomiDlg;
class ProfileFile;
class QTextEdit;
class QTimer;

// Where the next-month window opens: the stored placement (section Settings, keys YokugetsuWnd*) kept
// inside the work area, at least 600 x 480 times the display scale; without keys, the top right corner.
// The corner is the window's outer one, the size its client area; the frame around it counts in the fit.
QRect yokugetsuPlacement(
    const ProfileFile &ini, const QRect &workArea, double scale, const QMargins &frame = QMargins());

// The next-month window: the month after the main window's as a second page the user types into. It works
// on copies of the main window's tables and settings, taken when it is created and before every refill,
// and owns no records: every change that stands goes to the main window's pending texts, which the main
// window's next save merges as the next month's records.
class CDlgYokugetsu : public QDialog, public CellEditCommands
{
    Q_OBJECT
public:
    enum TimerId { TIMER_CELLS_READY = 11 };
    static constexpr int kCells = 38;

    // Reads the cell fonts and the wrap switch from the settings file, as the window is built.
    explicit CDlgYokugetsu(CHiyomiDlg *owner);
    ~CDlgYokugetsu() override;

    // Creates the cells, lays them out for the window's size and fills the page.
    bool OnInitDialog();
    void OnTimer(int id);
    // The user reaches a cell while the filled page waits to be made ready: it is ready now, and the cell
    // keeps the caret. False when no fill is waiting.
    bool readyCellsEarly();

    // The page.
    void FillMonthPage();
    // True while the page is the month after the main page's. With the main page on the last month the
    // calendar shows, this window shows that month as well, takes no typing and hands nothing over.
    bool showsMonthAfterMain() const;
    void CollectImageLists();
    void LoadThumbnails();
    void PaintMonthPage(QPainter &p);

    // Cells. The cell menu and the edit commands on m_currentCell come from CellEditCommands.
    void OnChangeCell(int k);

    // Writes the placement keys (not when maximised or minimised) before the window goes.
    void OnDestroy();
    // Leaves the main window: nothing it does from now on reaches the main window's pending texts, and its
    // albums and popup go. The window itself may live on a moment, until a box of its own has closed.
    void retire();

    // The grid slot whose day-number box holds a client point: 0-36 a day slot of the month, 37 the memo
    // label; -1 for none. The album opening and the hover popup start from it.
    int numberBoxAt(const QPoint &clientPos) const;

    // Daily albums and the hover popup (NextMonthAlbums.cpp): a release on a day number opens its album
    // through the main window (true: the release handler ends there); a move shows the popup (false:
    // popups are off). The albums and the popup opened here end with this window.
    bool OnAlbumNumberClick(QPoint p);
    bool OnPopupMouseMove(QPoint p);
    AlbumSlots m_albums;
    DayNumberHover m_hover;
    int m_albumOpenDay = 0;

    QTextEdit *cell(int k) const { return m_cells[static_cast<std::size_t>(k)]; }
    const std::array<QTextEdit *, kCells> &cells() const { return m_cells; }

    // Copies made by the main window.
    CHiyomiDlg *m_owner = nullptr;
    double m_scale = 0.0;
    QString m_appFolder;
    int m_RichMode = 0;
    MainSettings m_settings; // the main window's settings; the cell fonts as read by this window
    int m_monthOffset = 0; // the main window's offset: this window shows the month after it
    int m_baseYear = 0;
    int m_baseMonth = 0; // 0 = January
    RecordTable m_records;
    RecordTable m_recordsMirror;
    TokuteibiTable m_tokuteibiTable;
    JogaiTable m_jogaiTable {};

    MonthPage m_page;
    GridLayout m_layout;
    Thumbnails m_thumbnails;

    int m_cellsReady = 0;
    int m_shiftDown = 0;
    int m_dragging = 0;
    QPoint m_dragStart;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void createControls();
    void layoutCells();
    void applyCellFormats();
    void writeCells();
    void restoreCell(int k);
    CellEditTarget cellEditTarget(int k) override;
    PageSettings pageSettings() const;
    PageLayout pageLayout() const;

    std::array<QTextEdit *, kCells> m_cells {};
    QTextEdit *m_hiddenRich = nullptr;
    CellGuard *m_guard = nullptr;
    QTimer *m_readyTimer = nullptr;
    bool m_fontsPending = true;
};

// The newest next-month window; set by its constructor and never cleared.
extern CDlgYokugetsu *g_pYokugetsu;
