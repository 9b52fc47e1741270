#include "page/Thumbnails.h"

#include "platform/FileIo.h"

#include <QCursor>
#include <QGuiApplication>
#include <QImageReader>

void Thumbnails::clear()
{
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

QImage Thumbnails::loadPicture(const std::string &cp932Path)
{
    if (cp932Path.empty())
        return QImage();
    const QString path = fileio::pathFromModel(cp932Path);
    if (!fileio::isRegularFile(path))
        return QImage();
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kDecodeSize || size.height() > kDecodeSize)) {
        // JPEG leaves out detail while it decodes; every other format decodes in full and then scales.
        const bool decodesScaled = reader.format() == "jpeg" || reader.format() == "jpg";
        if (!decodesScaled && qint64(size.width()) * size.height() > kWholeDecodePixels)
            return QImage();
        reader.setScaledSize(size.scaled(kDecodeSize, kDecodeSize, Qt::KeepAspectRatio));
    }
    return reader.read();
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
        const std::string &list = imageLists[static_cast<std::size_t>(i)];
        if (list.empty())
            continue;
        m_paths[static_cast<std::size_t>(i)] = firstPath(list);
        m_images[static_cast<std::size_t>(i)] = loadPicture(m_paths[static_cast<std::size_t>(i)]);
    }
    if (wait)
        QGuiApplication::restoreOverrideCursor();
}
