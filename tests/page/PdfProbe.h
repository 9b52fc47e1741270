#pragma once

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>

// Reads a PDF back the way a reader would: its page count and size from pdfinfo, a page as pixels from
// pdftoppm. At 100 dots per inch one pixel of the picture is one hundredth of an inch on paper, the unit
// the printed page is laid out in.
namespace pdfprobe {

inline constexpr int kDpi = 100;

struct Info
{
    int pages = 0;
    double width = 0; // points, as the page is seen (its rotation applied)
    double height = 0;
};

inline QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

inline Info info(const QString &path)
{
    Info i;
    const QString out = run(QStringLiteral("pdfinfo"), { path });
    const auto pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(out);
    const auto size = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)")).match(out);
    const auto rot = QRegularExpression(QStringLiteral("Page rot:\\s+(\\d+)")).match(out);
    if (pages.hasMatch())
        i.pages = pages.captured(1).toInt();
    if (size.hasMatch()) {
        i.width = size.captured(1).toDouble();
        i.height = size.captured(2).toDouble();
        if (rot.hasMatch() && rot.captured(1).toInt() % 180 == 90)
            std::swap(i.width, i.height);
    }
    return i;
}

// Page n (1-based) at 100 dots per inch, in greys.
inline QImage render(const QString &path, int page)
{
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    run(QStringLiteral("pdftoppm"),
        { QStringLiteral("-r"), QString::number(kDpi), QStringLiteral("-f"), QString::number(page),
            QStringLiteral("-l"), QString::number(page), QStringLiteral("-singlefile"),
            QStringLiteral("-gray"), QStringLiteral("-png"), path, prefix });
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
}

inline bool ink(const QImage &img, int x, int y)
{
    return x >= 0 && y >= 0 && x < img.width() && y < img.height() && qGray(img.pixel(x, y)) < 200;
}

// Pixels with ink inside a rectangle.
inline int inkIn(const QImage &img, const QRect &r)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += ink(img, x, y) ? 1 : 0;
    return n;
}

// True when a line of ink runs across from x1 to x2 on row y (within a pixel up or down).
inline bool lineAcross(const QImage &img, int x1, int x2, int y)
{
    for (int x = x1; x <= x2; ++x)
        if (!ink(img, x, y) && !ink(img, x, y - 1) && !ink(img, x, y + 1))
            return false;
    return true;
}

inline bool lineDown(const QImage &img, int x, int y1, int y2)
{
    for (int y = y1; y <= y2; ++y)
        if (!ink(img, x, y) && !ink(img, x - 1, y) && !ink(img, x + 1, y))
            return false;
    return true;
}

// The top left corner of the page frame: the start of the first row that carries a line of at least
// minLength pixels of ink.
inline QPoint frameCorner(const QImage &img, int minLength = 900)
{
    for (int y = 0; y < img.height(); ++y) {
        int run = 0;
        for (int x = 0; x < img.width(); ++x) {
            run = ink(img, x, y) ? run + 1 : 0;
            if (run >= minLength)
                return QPoint(x - run + 1, y);
        }
    }
    return QPoint(-1, -1);
}

} // namespace pdfprobe
