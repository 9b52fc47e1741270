#pragma once

#include "page/MonthPagePainter.h"

#include <QImage>
#include <QObject>
#include <QThreadPool>
#include <array>
#include <functional>
#include <memory>
#include <string>

// The small pictures of the days that have images: the first image of each day (slots 0-30) and of the
// month memo (slot 31). A file that is missing, unreadable or not a picture leaves its slot empty, and the
// painter then marks that day with a star instead; a slot whose picture is still decoding is pending, and
// is drawn with neither.
class Thumbnails : public QObject
{
    Q_OBJECT

public:
    static constexpr int kSlots = 32;
    // Pictures are decoded no larger than this, so a large photo costs little memory.
    static constexpr int kDecodeSize = 128;
    // A format that cannot decode at a reduced size (PNG, GIF, BMP, ...) decodes the whole picture first,
    // which for a very large one would hold the window for seconds at every month change. Above this many
    // pixels, read from the file's header, such a picture is decoded on a worker thread instead; its slot
    // stays empty until the picture arrives.
    static constexpr qint64 kWholeDecodePixels = 4096LL * 4096;

    explicit Thumbnails(QObject *parent = nullptr);
    ~Thumbnails() override;

    // Loads every slot anew from the first path of its list (paths joined by ";", CP932 bytes). Does
    // nothing at all when markGazo is 0, so pictures already loaded stay. Pictures still decoding for an
    // earlier load are dropped when they finish.
    void load(int markGazo, const std::array<int, kSlots> &imageFlags,
        const std::array<std::string, kSlots> &imageLists);

    void clear();

    const QImage &image(int slot) const { return m_images[static_cast<std::size_t>(slot)]; }
    const std::string &path(int slot) const { return m_paths[static_cast<std::size_t>(slot)]; }
    const std::array<QImage, kSlots> &images() const { return m_images; }
    // Slots whose picture is still decoding on a worker thread: their number, and one bit a slot.
    int pendingCount() const { return m_pending; }
    quint32 pendingSlots() const { return m_pendingSlots; }
    // What the page painter draws of the thumbnails: the pictures, and the slots still pending.
    void fillPaintInput(MonthPagePaintInput &in) const
    {
        in.thumbnails = &m_images;
        in.pendingThumbnails = m_pendingSlots;
    }
    // Waits until no worker decodes any more; the pictures they decoded arrive with the next events. The
    // end of the thumbnails waits a little only: a decode still running then is left to finish alone.
    void waitForWorkers();

    // The first path of a list: the text before the first ";".
    static std::string firstPath(const std::string &list);
    // Decodes one file at once: regular files only (opened without waiting, so a FIFO is refused at once), scaled while decoding. A null image when it cannot,
    // when its area is beyond what the image reader allocates, or when its format decodes only whole and it
    // has more than kWholeDecodePixels pixels (loadLater decodes those).
    static QImage loadPicture(const std::string &cp932Path);

    // Test seam: runs on the worker thread before each decode there, so a test can hold the decode.
    static void setBeforeWorkerDecodeForTesting(std::function<void()> hook);

signals:
    // A picture decoded on a worker thread has been put into its slot: the page is to be painted again.
    void pictureArrived(int slot);

private:
    enum class Plan { Now, Later, Never };
    static Plan planOf(const QString &path, QSize *scaled);
    static QImage decode(const QString &path, QSize scaled);
    void take(quint64 generation, int slot, const QImage &image);

    struct Link;

    std::array<QImage, kSlots> m_images;
    std::array<std::string, kSlots> m_paths;
    quint64 m_generation = 0;
    int m_pending = 0;
    quint32 m_pendingSlots = 0;
    std::shared_ptr<Link> m_link;
    QThreadPool *m_pool; // owned; left behind at the end while a decode still runs
};
