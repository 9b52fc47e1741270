#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QStringList>
#include <QTextDocument>
#include <functional>
#include <memory>
#include <vector>

// The album page: the date's images as a flow of thumbnails of one height, left to right and wrapping at
// the window's width, the selected one in a red frame, on the dialog face colour. It draws and hit-tests;
// what a press or click means is the window's business, told through the signals below. A press on a
// thumbnail or on the hint text is the thumbnail's or the hint's own and never the page background's.
//
// Pictures are decoded on worker threads, scaled while decoding, in album order, so the first thumbnails
// show at once and a folder of large photos never stalls the window, nor its close.
class AlbumView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit AlbumView(QWidget *parent = nullptr);
    ~AlbumView() override;

    // The thumbnails to show (absolute paths), their height in pixels and the framed slot (-1: none).
    void setImages(const QStringList &paths, int thumbnailHeight, int selected);
    // The text an empty page shows (rich text; empty: a blank page).
    void setHint(const QString &html);

    // Hit-testing in viewport coordinates: the thumbnail at a point (-1 when none), and whether the point
    // lies on the hint's text.
    int imageAt(QPoint viewportPos) const;
    bool onHint(QPoint viewportPos) const;
    // A thumbnail's rectangle in viewport coordinates (frame included).
    QRect imageRect(int index) const;

    // Progress of the decoding: how many pictures are done (decoded or found unreadable), and whether every
    // thumbnail that lies in view is done.
    int finishedCount() const;
    bool visibleFinished() const;
    // The picture decoded for a slot (null while loading or when unreadable).
    QImage picture(int index) const;

    // Decodes one file no taller than height device pixels, scaled while decoding; a null image when it is
    // no regular file or no readable picture. Safe on any thread.
    static QImage decodeThumbnail(const QString &path, int height, qreal dpr);

    // Test seam: runs on the worker thread before each decode, so a test can hold the decode.
    static void setBeforeDecodeForTesting(std::function<void()> hook);

signals:
    void imagePressed(int index);
    void imageReleased(int index);
    void imageClicked(int index);
    void imageDoubleClicked(int index);
    void bodyPressed(QPoint viewportPos);
    void bodyReleased();
    // Any button released anywhere on the page (thumbnail, hint or background).
    void mouseReleased();
    void bodyMoved();
    void bodyDoubleClicked();
    void contextMenuWanted(QPoint globalPos);
    // Every picture of the current list is done.
    void picturesFinished();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Picture
    {
        QImage image;
        bool done = false; // decoded, or known to be unreadable
    };
    void relayout();
    void requestPictures();
    void takePicture(const QString &path, int height, const QImage &image);
    QSize thumbnailSize(int index) const;
    QRect hintRect() const;

    QStringList m_paths;
    int m_height = 80;
    int m_selected = -1;
    QHash<QString, Picture> m_pictures; // by path, for the current height
    std::vector<QRect> m_rects; // page coordinates, frame and spacing included
    int m_pageHeight = 0;
    QTextDocument m_hint;
    bool m_hasHint = false;
    int m_pressedImage = -1;
    bool m_afterDoubleClick = false;
    QSet<QString> m_pending;
    struct Link;
    std::shared_ptr<Link> m_link;
};
