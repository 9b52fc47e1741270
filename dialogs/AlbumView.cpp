#include "dialogs/AlbumView.h"

#include "page/PictureFile.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <mutex>

namespace {

constexpr int kMargin = 1; // the page's left and top margin
constexpr int kSpace = 1; // space around each thumbnail
constexpr int kFrame = 2; // the selected thumbnail's red frame
constexpr int kAnyWidth = 1 << 24; // thumbnails are bounded by their height only

std::function<void()> &beforeDecode()
{
    static std::function<void()> hook;
    return hook;
}

// The workers of every album window. The pool lives as long as the program and nothing ever waits for it:
// neither the close of an album nor the program's end may hang on a decode that does not return. One core
// stays with the user-interface thread, so the windows answer while photos decode.
QThreadPool &decodePool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
        return p;
    }();
    return *pool;
}

} // namespace

// What a worker posts its picture to; the view may be gone by the time a decode ends.
struct AlbumView::Link
{
    std::mutex mutex;
    AlbumView *owner = nullptr;
    int height = 80; // the height the view wants its pictures at now
};

QImage AlbumView::decodeThumbnail(const QString &path, int height, qreal dpr)
{
    const std::unique_ptr<QFile> file = picturefile::open(path);
    if (!file)
        return QImage();
    const int target = std::max(1, qRound(height * dpr));
    QImage image = picturefile::decode(file.get(), QSize(kAnyWidth, target));
    if (!image.isNull())
        image.setDevicePixelRatio(dpr);
    return image;
}

void AlbumView::setBeforeDecodeForTesting(std::function<void()> hook)
{
    beforeDecode() = std::move(hook);
}

AlbumView::AlbumView(QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_link(std::make_shared<Link>())
{
    m_link->owner = this;
    setFrameShape(QFrame::NoFrame);
    // The page always keeps its scroll bar strip, so the thumbnails never jump when it appears.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    m_hint.setDocumentMargin(0);
}

AlbumView::~AlbumView()
{
    // No worker may post to a view that is gone; none is waited for either, so a close never stalls on a
    // large picture or a file on a share that stopped answering. What is queued for this view is dropped
    // as it comes up, and a decode under way is left to end alone.
    const std::lock_guard<std::mutex> lock(m_link->mutex);
    m_link->owner = nullptr;
}

void AlbumView::setImages(const QStringList &paths, int thumbnailHeight, int selected)
{
    const int height = std::clamp(thumbnailHeight, 1, 9999);
    if (height != m_height) {
        m_pictures.clear();
        m_pending.clear();
        // Decodes queued for the old height are dropped as they come up.
        const std::lock_guard<std::mutex> lock(m_link->mutex);
        m_link->height = height;
    }
    m_paths = paths;
    m_height = height;
    m_selected = selected;
    relayout();
    requestPictures();
    viewport()->update();
}

void AlbumView::setHint(const QString &html)
{
    m_hasHint = !html.isEmpty();
    m_hint.setHtml(html);
    relayout();
    viewport()->update();
}

void AlbumView::requestPictures()
{
    const qreal dpr = devicePixelRatioF();
    const int height = m_height;
    for (const QString &path : std::as_const(m_paths)) {
        if (m_pictures.contains(path) || m_pending.contains(path))
            continue;
        m_pending.insert(path);
        // Album order: the pool runs tasks first come first served, so the top of the page comes first.
        decodePool().start([link = m_link, path, height, dpr] {
            {
                const std::lock_guard<std::mutex> lock(link->mutex);
                if (!link->owner || link->height != height)
                    return;
            }
            if (const std::function<void()> hook = beforeDecode())
                hook();
            const QImage image = decodeThumbnail(path, height, dpr);
            const std::lock_guard<std::mutex> lock(link->mutex);
            if (AlbumView *view = link->owner)
                QMetaObject::invokeMethod(
                    view, [view, path, height, image] { view->takePicture(path, height, image); },
                    Qt::QueuedConnection);
        });
    }
    if (m_pending.isEmpty())
        emit picturesFinished();
}

void AlbumView::takePicture(const QString &path, int height, const QImage &image)
{
    if (height != m_height)
        return;
    m_pending.remove(path);
    Picture &p = m_pictures[path];
    p.image = image;
    p.done = true;
    relayout();
    viewport()->update();
    if (m_pending.isEmpty())
        emit picturesFinished();
}

int AlbumView::finishedCount() const
{
    int n = 0;
    for (const QString &p : m_paths)
        if (m_pictures.value(p).done)
            ++n;
    return n;
}

bool AlbumView::visibleFinished() const
{
    const QRect view(0, verticalScrollBar()->value(), viewport()->width(), viewport()->height());
    for (int i = 0; i < int(m_rects.size()); ++i)
        if (m_rects[std::size_t(i)].intersects(view) && !m_pictures.value(m_paths[i]).done)
            return false;
    return true;
}

QImage AlbumView::picture(int index) const
{
    if (index < 0 || index >= m_paths.size())
        return QImage();
    return m_pictures.value(m_paths[index]).image;
}

QSize AlbumView::thumbnailSize(int index) const
{
    const QImage &img = m_pictures.value(m_paths[index]).image;
    if (img.isNull() || img.height() == 0)
        return QSize(m_height, m_height); // still loading or no picture: a square placeholder
    const double w = double(img.width()) * m_height / img.height();
    return QSize(std::max(1, qRound(w)), m_height);
}

void AlbumView::relayout()
{
    m_rects.assign(std::size_t(m_paths.size()), QRect());
    const int width = viewport()->width();
    int x = kMargin;
    int lineTop = kMargin;
    int lineHeight = 0;
    int lineStart = 0;
    auto closeLine = [&](int end) {
        // Thumbnails of one line stand on a common base, as pictures in a line of text do.
        for (int k = lineStart; k < end; ++k) {
            QRect &r = m_rects[std::size_t(k)];
            r.moveTop(lineTop + lineHeight - r.height() - kSpace);
        }
    };
    for (int i = 0; i < m_paths.size(); ++i) {
        const int frame = i == m_selected ? kFrame : 0;
        const QSize t = thumbnailSize(i);
        const int outerW = t.width() + 2 * frame + 2 * kSpace;
        const int outerH = t.height() + 2 * frame + 2 * kSpace;
        if (x + outerW > width - kMargin && i > lineStart) {
            closeLine(i);
            lineTop += lineHeight;
            x = kMargin;
            lineHeight = 0;
            lineStart = i;
        }
        m_rects[std::size_t(i)] = QRect(x + kSpace, 0, t.width() + 2 * frame, t.height() + 2 * frame);
        x += outerW;
        lineHeight = std::max(lineHeight, outerH);
    }
    closeLine(int(m_paths.size()));
    m_pageHeight = lineTop + lineHeight + kMargin;
    if (m_paths.isEmpty() && m_hasHint) {
        m_hint.setTextWidth(std::max(1, width - 2 * kMargin));
        m_pageHeight = kMargin + int(m_hint.size().height()) + kMargin;
    }
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(std::max(1, m_height / 4));
    verticalScrollBar()->setRange(0, std::max(0, m_pageHeight - viewport()->height()));
}

QRect AlbumView::imageRect(int index) const
{
    if (index < 0 || index >= int(m_rects.size()))
        return QRect();
    return m_rects[std::size_t(index)].translated(0, -verticalScrollBar()->value());
}

int AlbumView::imageAt(QPoint pos) const
{
    for (int i = 0; i < int(m_rects.size()); ++i)
        if (imageRect(i).contains(pos))
            return i;
    return -1;
}

QRect AlbumView::hintRect() const
{
    return QRect(kMargin, kMargin - verticalScrollBar()->value(), viewport()->width() - 2 * kMargin,
        int(m_hint.size().height()));
}

bool AlbumView::onHint(QPoint pos) const
{
    if (!m_paths.isEmpty() || !m_hasHint)
        return false;
    const QPoint inDoc = pos - hintRect().topLeft();
    return m_hint.documentLayout()->hitTest(inDoc, Qt::ExactHit) >= 0;
}

void AlbumView::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), palette().color(QPalette::Button));
    if (m_paths.isEmpty()) {
        if (m_hasHint) {
            p.save();
            p.translate(hintRect().topLeft());
            m_hint.drawContents(&p);
            p.restore();
        }
        return;
    }
    const QRect view = viewport()->rect();
    for (int i = 0; i < m_paths.size(); ++i) {
        const QRect r = imageRect(i);
        if (!r.intersects(view))
            continue;
        const int frame = i == m_selected ? kFrame : 0;
        const QRect inner = r.adjusted(frame, frame, -frame, -frame);
        const Picture pic = m_pictures.value(m_paths[i]);
        if (!pic.image.isNull()) {
            p.drawImage(inner, pic.image);
        } else {
            // A path that names no readable picture shows its name in an empty box, as a missing picture
            // shows on a web page; one still loading shows the box alone.
            p.fillRect(inner, palette().color(QPalette::Base));
            p.setPen(palette().color(QPalette::Mid));
            p.drawRect(inner.adjusted(0, 0, -1, -1));
            if (pic.done) {
                QFont f = font();
                f.setPixelSize(std::clamp(m_height / 6, 8, 12));
                p.setFont(f);
                p.setPen(palette().color(QPalette::Text));
                const QRect textBox = inner.adjusted(3, 3, -3, -3);
                const QString name = QFileInfo(m_paths[i]).fileName();
                p.drawText(textBox, Qt::AlignCenter | Qt::TextWrapAnywhere,
                    QFontMetrics(f).elidedText(name, Qt::ElideMiddle, textBox.width() * 3));
            }
        }
        if (frame > 0) {
            p.setPen(QPen(QColor(255, 0, 0), kFrame, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(r).adjusted(kFrame / 2.0, kFrame / 2.0, -kFrame / 2.0, -kFrame / 2.0));
        }
    }
}

void AlbumView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void AlbumView::scrollContentsBy(int, int)
{
    viewport()->update();
}

void AlbumView::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    m_afterDoubleClick = false;
    const int i = imageAt(pos);
    if (i >= 0) {
        m_pressedImage = i;
        emit imagePressed(i);
    } else if (!onHint(pos)) {
        m_pressedImage = -1;
        emit bodyPressed(pos);
    }
}

void AlbumView::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const int i = imageAt(pos);
    const bool click
        = i >= 0 && i == m_pressedImage && !m_afterDoubleClick && event->button() == Qt::LeftButton;
    m_pressedImage = -1;
    m_afterDoubleClick = false;
    if (i >= 0) {
        emit imageReleased(i);
        if (click)
            emit imageClicked(i);
    } else if (!onHint(pos)) {
        emit bodyReleased();
    }
    emit mouseReleased();
}

void AlbumView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() != Qt::LeftButton)
        return;
    const int i = imageAt(pos);
    if (i >= 0) {
        // The release that follows is the double click's, not a click of its own.
        m_afterDoubleClick = true;
        m_pressedImage = i;
        emit imageDoubleClicked(i);
    } else if (!onHint(pos)) {
        emit bodyDoubleClicked();
    }
}

void AlbumView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (imageAt(pos) < 0 && !onHint(pos))
        emit bodyMoved();
}

void AlbumView::contextMenuEvent(QContextMenuEvent *event)
{
    emit contextMenuWanted(event->globalPos());
}
