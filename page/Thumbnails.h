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
    // The window's thread decodes a picture itself only when its decode is known to be small (a PNG, JPEG
    // or BMP of at most this many pixels, a JPEG counting a quarter of them, in a file of at most kNowBytes)
    // and only within kNowBudgetMs of the load; every other picture (GIF, whose header does not bound its
    // decode, among them) is decoded on a worker thread and arrives later, so a month step never waits for
    // pictures. A picture decoded before, by either window, comes from the shared cache at once.
    static constexpr qint64 kNowPixels = 256 * 256;
    static constexpr qint64 kNowBytes = 512 * 1024;
    static constexpr int kNowBudgetMs = 8;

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

    // Test seam: runs on the worker thread before each decode there, so a test can hold the decode.
    static void setBeforeWorkerDecodeForTesting(std::function<void()> hook);

signals:
    // A picture decoded on a worker thread has been put into its slot: the page is to be painted again.
    void pictureArrived(int slot);

private:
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
