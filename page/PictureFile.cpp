#include "page/PictureFile.h"

#include <QImageReader>
#include <algorithm>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace picturefile {

namespace {

// Qt counts every picture at 32 bits a pixel against its allocation limit, so an 8-bit palette or grey
// picture, which takes a quarter of that, was refused at a quarter of what a whole decode may take (an
// 8000 x 8000 one, 64 MB, among them). Before such a decode the limit is raised, never lowered, so that an
// 8-bit picture is refused only past kWholeDecodeBytes; decode() itself refuses every other whole decode
// past that bound, as Qt's own limit did.
void allowWholeEightBitDecodes()
{
    const int megabytes = int(4 * kWholeDecodeBytes / (1024 * 1024));
    if (QImageReader::allocationLimit() != 0 && QImageReader::allocationLimit() < megabytes)
        QImageReader::setAllocationLimit(megabytes);
}

// Hands the decoder the file until a deadline, then nothing more: a decode on the window's thread that takes
// longer than its share ends there, and the picture goes to a worker instead.
class DeadlineDevice : public QIODevice
{
public:
    DeadlineDevice(QIODevice *inner, QDeadlineTimer deadline)
        : m_inner(inner)
        , m_deadline(deadline)
    {
        QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return m_inner->isSequential(); }
    qint64 size() const override { return m_inner->size(); }
    bool seek(qint64 pos) override { return QIODevice::seek(pos) && m_inner->seek(pos); }
    bool cut() const { return m_cut; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_deadline.hasExpired()) {
            m_cut = true;
            return -1;
        }
        return m_inner->read(data, maxSize);
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QIODevice *m_inner;
    QDeadlineTimer m_deadline;
    bool m_cut = false;
};

QSize fitted(QSize size, QSize box)
{
    return size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// Formats whose header tells the size of the one picture they hold, and whose decode is bounded by it and by
// the file's length.
bool boundedByHeader(const QByteArray &format)
{
    return format == "png" || format == "jpeg" || format == "jpg" || format == "bmp";
}

// Shrinks a whole 8-bit decode in two steps: picking pixels down to a few times the target keeps it 8-bit
// and small, and only that is smoothed into colour. A smooth scale of the whole would first make a 32-bit
// copy of all of it, four times the decode itself.
QImage shrinkWhole(const QImage &whole, QSize target)
{
    const QSize mid(std::min(whole.width(), 4 * target.width()), std::min(whole.height(), 4 * target.height()));
    return whole.scaled(mid, Qt::IgnoreAspectRatio, Qt::FastTransformation)
        .scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

std::unique_ptr<QFile> open(const QString &path, fileio::FileStamp *stamp)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    if (stamp)
        *stamp = fileio::stampFrom(st);
    return file;
}

Plan planOf(QFile &file)
{
    Plan plan;
    plan.fileBytes = file.size();
    plan.cost = std::numeric_limits<qint64>::max();
    file.seek(0);
    QImageReader reader(&file);
    plan.format = reader.format();
    if (!boundedByHeader(plan.format))
        return plan;
    plan.size = reader.size();
    if (!plan.size.isValid())
        return plan;
    const qint64 pixels = qint64(plan.size.width()) * plan.size.height();
    plan.cost = plan.format == "png" || plan.format == "bmp" ? pixels : pixels / 4;
    return plan;
}

bool cheap(const Plan &plan, qint64 maxPixels, qint64 maxBytes)
{
    return plan.size.isValid() && plan.cost <= maxPixels && plan.fileBytes <= maxBytes;
}

QImage decode(QIODevice *device, QSize box, QDeadlineTimer deadline, bool *cut)
{
    if (cut)
        *cut = false;
    if (!device->seek(0))
        return QImage();
    // A PNG is scaled while it decodes only when it is true colour and not interlaced; its header says which.
    const QByteArray head = device->peek(29);
    const bool interlaced = head.size() == 29 && head.startsWith("\x89PNG") && head.at(28) != 0;
    DeadlineDevice limited(device, deadline);
    QImageReader reader(&limited);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    if (turned)
        size.transpose();
    QImage image;
    if (size.isValid() && (size.width() > box.width() || size.height() > box.height())) {
        const QSize target = fitted(size, box);
        const QByteArray format = reader.format();
        const int depth = QImage(1, 1, reader.imageFormat()).depth();
        const bool scalesWhileDecoding
            = format == "jpeg" || format == "jpg" || (format == "png" && depth == 32 && !interlaced);
        const qint64 w = size.width();
        const qint64 h = size.height();
        if (scalesWhileDecoding) {
            reader.setScaledSize(turned ? target.transposed() : target);
            image = reader.read();
        } else if (depth > 0 && depth <= 8) {
            if ((w * depth + 7) / 8 * h > kWholeDecodeBytes)
                return QImage();
            allowWholeEightBitDecodes();
            image = reader.read();
            if (!image.isNull())
                image = shrinkWhole(image, target);
        } else {
            if (w * h * std::max(4, depth / 8) > kWholeDecodeBytes)
                return QImage();
            reader.setScaledSize(turned ? target.transposed() : target);
            image = reader.read();
        }
    } else {
        image = reader.read();
    }
    if (limited.cut()) {
        if (cut)
            *cut = true;
        return QImage();
    }
    // A format whose header gave no size decodes whole: only the thumbnail is kept.
    if (!image.isNull() && (image.width() > box.width() || image.height() > box.height()))
        image = image.scaled(fitted(image.size(), box), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace picturefile
