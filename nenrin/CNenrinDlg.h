#pragma once

#include "nenrin/YearModel.h"
#include "platform/Colorref.h"

#include <QDialog>
#include <QPoint>
#include <memory>
#include <string>

class QLineEdit;
class QMenu;
class QTimer;
class YearSpin;
class WindowLinkServer;

// The annual calendar window: the whole year in twelve blocks, the year edit with its up-down control, ten
// size steps, always-on-top, the era label, dragging anywhere, and the requests of the main program.
// Everything it shows comes from the settings file, read once when the window is made.
class CNenrinDlg : public QDialog
{
    Q_OBJECT
public:
    // The caption the main program finds the window by.
    static const QString kCaption;

    // Menu command ids.
    enum Command {
        IDM_CLOSE = 301,
        IDM_BIGGER = 302,
        IDM_MINIMIZE = 303,
        IDM_TOPMOST = 304,
        IDM_SMALLER = 305,
        IDM_WAREKI = 306,
    };
    // Timer ids: the first fill of the year edit, and the range message.
    enum Timer { TIMER_FILL = 1, TIMER_RANGE = 2 };

    static constexpr double kSizeFactors[10]
        = { 1.0, 1.08, 1.166, 1.26, 1.36, 1.47, 1.587, 1.714, 1.851, 2.0 };
    static constexpr int kRangeMessageMs = 3000;

    explicit CNenrinDlg(QWidget *parent = nullptr);
    ~CNenrinDlg() override;

    void BuildYear();
    // The menu with its checks and greyed items as they stand; the caller shows and deletes it.
    QMenu *buildContextMenu();
    void runCommand(int id);

    void OnTopmost();
    void OnShowWareki();
    void OnBigger();
    void OnSmaller();
    void OnMinimizeCmd();
    void OnCloseCmd();
    // A request of the main program, taken as the window system's own close, minimise or restore.
    void OnSysCommand(int command);

    // The state the calendar's members share; read by the tests too.
    QLineEdit *m_yearEdit;
    YearSpin *m_yearSpin;
    double m_sizeFactor = 0.0;
    int m_ctrlLatch = 0;
    int m_topmost = 0;
    int m_showWareki = 0;
    int m_noCaption = 0;
    int m_dragging = 0;
    int m_dragX = 0;
    int m_dragY = 0;
    int m_currentYear = 0;
    int m_left = 0;
    int m_top = 0;
    int m_baseWidth = 0;
    int m_baseHeight = 0;
    int m_sizeStep = 0;
    int m_eraFontHeight = 0;
    // The era label was just switched on: the paint that draws it then leaves out the space after the
    // recent eras, and the next one puts it back.
    bool m_eraDrawnAtOnce = false;
    int m_weekStartsMonday = 0;
    std::string m_filePath;
    int m_darkColours = 0;
    COLORREF m_bgColour = 0;
    // The opacity applied from the transparency settings (255 = opaque).
    int m_alpha = 255;
    // Years, specific days and colours of the build.
    std::unique_ptr<YearModel> m_year;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void done(int result) override;

private:
    void OnInitDialog();
    void readSettings();
    void applySize();
    void placeControls();
    void applyTopmost();
    void OnChangeYear();
    void OnTimerFill();
    void OnTimerRange();
    void OnExitSizeMove();
    void OnRButtonUp(const QPoint &globalPos);
    void OnDestroy();
    void takeWindowPosition();
    void writePosition();

    QTimer *m_fillTimer;
    QTimer *m_rangeTimer;
    QTimer *m_moveEndTimer;
    WindowLinkServer *m_link;
    QPoint m_lastNormalPos;
    bool m_ownMove = false;
    bool m_destroyed = false;
};
