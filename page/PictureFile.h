#pragma once

#include "platform/FileIo.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QSize>
#include <memory>

// Pictures the user named (day thumbnails, albums): opening them safely, judging what decoding one will
// cost before it is decoded, and decoding it scaled.
namespace picturefile {

// Opens a picture as the data file names it. A path can name anything by the time it is read (a FIFO put in
// the place of a picture would hold a plain open for good), so the open does not block and only a regular
// file is read, judged on what was opened. *stamp, when asked for, gets the stamp of the file opened.
std::unique_ptr<QFile> open(const QString &path, fileio::FileStamp *stamp = nullptr);

// What decoding a picture will touch, as far as its header tells without decoding it.
struct Plan
{
    QByteArray format; // empty when no reader knows the file
    QSize size; // invalid when the header gives none
    qint64 fileBytes = 0;
    // Pixels the decode writes: the picture's size, a quarter of it for JPEG (which leaves out detail while
    // it decodes). Unknown (the largest qint64) for a format whose header does not bound its decode: GIF's
    // screen size says nothing of its frames, and a few kilobytes of its compressed data can stand for
    // billions of pixels; an animation decodes more than its first picture.
    qint64 cost = 0;
};
Plan planOf(QFile &file);

// Whether a picture is cheap enough for the window's thread: a format whose decode the header bounds, a
// small file and few pixels.
bool cheap(const Plan &plan, qint64 maxPixels, qint64 maxBytes);

// Decodes the picture on device (from its start) to fit box (its turn by the camera's orientation applied),
// scaled while decoding where the format can; a picture smaller than box keeps its size. A picture whose whole
// decode would take more memory than a worker may spend gives a null image. With a deadline, the decode is
// given no more of the file once it has passed, and *cut tells that it was cut short: its image is then null.
QImage decode(QIODevice *device, QSize box, QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever),
    bool *cut = nullptr);

// The most memory a whole decode (one the format cannot scale while it decodes) may take.
inline constexpr qint64 kWholeDecodeBytes = 128LL * 1024 * 1024;

} // namespace picturefile
