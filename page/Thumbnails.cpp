#include "page/Thumbnails.h"

#include "platform/FileIo.h"

#include <QCursor>
#include <QGuiApplication>
#include <QImageReader>
#include <QThread>
#include <algorithm>

namespace {

std::function<void()> &beforeWorkerDecode()
{
    static std::function<void()> hook;
    return hook;
}

} // namespace

Thumbnails::Thumbnails(QObject *parent)
    : QObject(parent)
{
    // A whole decode of a large picture takes a lot of memory: two at a time at most, and one core stays
    // with the window.
    m_pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 2));
}

Thumbnails::~Thumbnails()
{
    // No worker may post to thumbnails that are gone: the ones not started are dropped, a running one is
    // waited for.
    m_pool.clear();
    waitForWorkers();
}

void Thumbnails::waitForWorkers()
{
    m_pool.waitForDone();
}

void Thumbnails::setBeforeWorkerDecodeForTesting(std::function<void()> hook)
{
    beforeWorkerDecode() = std::move(hook);
}

void Thumbnails::clear()
{
    // Pictures still decoding for the slots being cleared are dropped when they arrive.
    ++m_generation;
    m_pending = 0;
    m_pool.clear();
    for (int i = 0; i < kSlots; ++i) {
        m_images[static_cast<std::size_t>(i)] = QImage();
        m_paths[static_cast<std::size_t>(i)].clear();
    }
}

std::string Thumbnails::firstPath(const std::string &list)
{
    const std::size_t semi = list.find(';'); // a delimiter below 0x40 never hides in a trail byte
    return semi == std::string::npos ? list : list.substr(0, semi);
}

Thumbnails::Plan Thumbnails::planOf(const QString &path, QSize *scaled)
{
    *scaled = QSize();
    if (!fileio::isRegularFile(path))
        return Plan::Never;
    QImageReader reader(path);
    const QSize size = reader.size();
    if (!size.isValid() || (size.width() <= kDecodeSize && size.height() <= kDecodeSize))
        return Plan::Now;
    *scaled = size.scaled(kDecodeSize, kDecodeSize, Qt::KeepAspectRatio);
    // JPEG leaves out detail while it decodes; every other format decodes in full and then scales.
    if (reader.format() == "jpeg" || reader.format() == "jpg")
        return Plan::Now;
    const qint64 pixels = qint64(size.width()) * size.height();
    // The whole picture, at four bytes a pixel, must fit in what the reader allocates; past that it refuses
    // the picture anyway, after reading the file for nothing.
    const qint64 limitBytes = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    if (limitBytes > 0 && pixels * 4 > limitBytes)
        return Plan::Never;
    return pixels > kWholeDecodePixels ? Plan::Later : Plan::Now;
}

QImage Thumbnails::decode(const QString &path, QSize scaled)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    if (scaled.isValid())
        reader.setScaledSize(scaled);
    return reader.read();
}

QImage Thumbnails::loadPicture(const std::string &cp932Path)
{
    if (cp932Path.empty())
        return QImage();
    const QString path = fileio::pathFromModel(cp932Path);
    QSize scaled;
    return planOf(path, &scaled) == Plan::Now ? decode(path, scaled) : QImage();
}

void Thumbnails::load(int markGazo, const std::array<int, kSlots> &imageFlags,
    const std::array<std::string, kSlots> &imageLists)
{
    if (markGazo == 0)
        return;
    clear();
    bool any = false;
    for (int flag : imageFlags)
        any = any || flag == 1;
    if (!any)
        return;
    const bool wait = QGuiApplication::instance() != nullptr;
    if (wait)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    for (int i = 0; i < kSlots; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        const std::string &list = imageLists[slot];
        if (list.empty())
            continue;
        m_paths[slot] = firstPath(list);
        if (m_paths[slot].empty())
            continue;
        const QString path = fileio::pathFromModel(m_paths[slot]);
        QSize scaled;
        switch (planOf(path, &scaled)) {
        case Plan::Now:
            m_images[slot] = decode(path, scaled);
            break;
        case Plan::Later: {
            ++m_pending;
            const quint64 generation = m_generation;
            m_pool.start([this, generation, i, path, scaled] {
                if (const std::function<void()> &hook = beforeWorkerDecode())
                    hook();
                const QImage image = decode(path, scaled);
                QMetaObject::invokeMethod(
                    this, [this, generation, i, image] { take(generation, i, image); }, Qt::QueuedConnection);
            });
            break;
        }
        case Plan::Never:
            break;
        }
    }
    if (wait)
        QGuiApplication::restoreOverrideCursor();
}

void Thumbnails::take(quint64 generation, int slot, const QImage &image)
{
    if (generation != m_generation)
        return;
    --m_pending;
    m_images[static_cast<std::size_t>(slot)] = image;
    emit pictureArrived(slot);
}
