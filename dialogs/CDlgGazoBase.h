#pragma once

#include "dialogs/AlbumModel.h"
#include "records/DayImageList.h"

#include <QDialog>
#include <QPoint>
#include <QString>
#include <string>

class AlbumView;
class QMenu;
class QTimer;

// What the opener hands a daily album window before it is shown.
struct AlbumOpenData
{
    int owner = 0; // 0 the main window, 1 the next-month window
    QString appFolder;
    std::string imageList; // the date's list as stored
    int recordCount = 0; // records in the table, to grey the add command of an empty album
    int year = 0;
    int month = 0; // 0 = January
    int day = 1; // 1-31, 99 the month memo
    int Nengetsu = 0;
    int AlbumTitleBar = 0;
    int AlbumToumeido = 0;
    int ThumbnailHeight = 80;
};

// A daily album window: one date's images as thumbnails that the user adds to (file chooser or files
// dropped from a file manager), removes, reorders and opens. Every change goes out at once through
// handOver; the window never touches the record table or the data file itself. Windows 1 and 2 differ only
// in their number (placement keys, default place) and in what an empty album shows.
class CDlgGazoBase : public QDialog
{
    Q_OBJECT

public:
    enum { TIMER_RENDER = 1 };
    enum CommandId {
        ID_ALBUM_CLOSE = 1211,
        ID_IMAGE_LATER = 1212,
        ID_IMAGE_FULLSIZE = 1213,
        ID_IMAGE_DELETE = 1214,
        ID_IMAGE_DELETE_ALL = 1215,
        ID_IMAGE_ADD = 1216,
        ID_IMAGE_EARLIER = 1217,
        ID_HELP_TOPICS = 1531,
    };

    ~CDlgGazoBase() override;

    // 1 or 2: which of the two album windows this is.
    int windowNumber() const { return m_windowNumber; }

    // Places the window from the settings file (kept on the given screen area) and shows it.
    void placeAndShow(const QRect &screen);

    // Another window changed this date's list: show the stored list (the selection stays where it can).
    void reloadImageList(const std::string &list);

    // Rendering and the image commands.
    void RenderAlbum();
    void OnImageAdd();
    void OnDropPaths(const QStringList &paths);
    void OnImageDeleteAll();
    void OnImageDelete();
    void OnImageEarlier();
    void OnImageLater();
    void OnImageFullSize();
    void OnAlbumHelp();
    void OnAlbumClose();
    void OnCancel();
    // The page's events.
    void OnImageClick(int index);
    void OnImageDblClick(int index);
    void OnImageMouseDown();
    void OnImageMouseUp();
    void OnBodyDblClick();
    void OnBodyMouseDown(QPoint viewportPos);
    void OnBodyMouseUp();
    void OnBodyMouseMove();
    void OnTimer(int id);

    // The context menu with each command's state; the caller runs it.
    QMenu *makeContextMenu();
    void runCommand(int id);

    AlbumView *view() const { return m_view; }
    bool isRenderPending() const;

    // The album's members.
    int m_owner = 0;
    QString m_appFolder;
    int m_recordCount = 0;
    int m_year = 0;
    int m_month = 0;
    int m_day = 1;
    int m_Nengetsu = 0;
    int m_AlbumTitleBar = 0;
    int m_AlbumToumeido = 0;
    int m_ThumbnailHeight = 80;
    AlbumModel m_album; // m_imageList, the slots, m_imageCount and the selection
    int m_transparent = 0;
    int m_ctrlDown = 0;
    int m_imagePressed = 0;
    QPoint m_dragStart;
    int m_dragging = 0;

signals:
    // After every change of the list: the date and its whole new list.
    void handOver(const ImageListHandOver &list);
    // The user closed the window; it deletes itself right after.
    void closing(CDlgGazoBase *window);

protected:
    CDlgGazoBase(const AlbumOpenData &data, int windowNumber, QWidget *parent);
    // Rich text an empty album shows (empty: a blank page).
    virtual QString emptyHint() const = 0;
    // Runs the parts of opening that need the final type: styles, transparency, title, list, first render.
    void initialise();

    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

public:
    void reject() override;

private:
    void handOverList();
    void openImage(const std::string &path);
    void applyAlpha();
    bool refuseUnstorable(QStringList &paths);
    void applyCaption();

    int m_windowNumber = 1;
    AlbumView *m_view = nullptr;
    QTimer *m_renderTimer = nullptr;
    bool m_placed = false;
    bool m_closing = false;
};
