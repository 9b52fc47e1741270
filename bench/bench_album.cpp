// A daily album of 100 photos of 12 megapixels (4000 x 3000 JPEG, generated once into a cache folder):
// opening the window until its first visible thumbnails show, until all 100 are decoded, the peak memory
// above the base while it loads, and the longest time the user-interface thread stays away from its event
// loop meanwhile (the main window's responsiveness).
#include "dialogs/AlbumView.h"
#include "dialogs/CDlgGazo1.h"
#include "platform/Cp932.h"
#include "platform/ProgramInfo.h"

#include "bench/BenchRuns.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr int kPhotos = 100;
constexpr QSize kPhotoSize(4000, 3000);

// Resident and peak resident memory of this process in kB.
long statusKb(const char *field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(key.size()));
    return 0;
}

void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A photo-like picture: a gradient with grain and a few shapes, different for each index.
QStringList photos()
{
    const QString folder = QDir::temp().filePath(QStringLiteral("hiyomi-bench-album-12mp"));
    QDir().mkpath(folder);
    QStringList paths;
    QImage base;
    for (int i = 0; i < kPhotos; ++i) {
        const QString path
            = QDir(folder).filePath(QStringLiteral("photo%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
        paths << path;
        if (QFile::exists(path))
            continue;
        if (base.isNull()) {
            base = QImage(kPhotoSize, QImage::Format_RGB32);
            QRandomGenerator rng(7);
            for (int y = 0; y < base.height(); ++y) {
                auto *line = reinterpret_cast<QRgb *>(base.scanLine(y));
                for (int x = 0; x < base.width(); ++x) {
                    const int g = int(rng.bounded(32u));
                    line[x]
                        = qRgb(60 + x * 150 / base.width() + g, 90 + y * 120 / base.height() + g, 140 + g);
                }
            }
        }
        QImage img = base;
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        QRandomGenerator rng(quint32(i + 1));
        for (int k = 0; k < 12; ++k) {
            p.setBrush(QColor::fromHsv(int(rng.bounded(360u)), 160, 200, 150));
            p.setPen(Qt::NoPen);
            p.drawEllipse(
                QPoint(int(rng.bounded(4000u)), int(rng.bounded(3000u))), 300 + k * 20, 200 + k * 15);
        }
        p.end();
        img.save(path, "JPEG", 88);
    }
    return paths;
}

void BM_OpenAlbumOf100Photos(benchmark::State &state)
{
    const QStringList paths = photos();
    QTemporaryDir programFolder;
    programinfo::overrideProgramFolder(programFolder.path());
    AlbumOpenData data;
    data.appFolder = programFolder.path();
    data.imageList = cp932::encode(paths.join(QLatin1Char(';')));
    data.year = 2026;
    data.month = 3;
    data.day = 15;
    data.ThumbnailHeight = 80;

    double firstMs = 0, allMs = 0, stallMs = 0, peakMb = 0;
    for (auto _ : state) {
        QCoreApplication::processEvents();
        resetPeak();
        const long base = statusKb("VmRSS");
        QElapsedTimer clock;
        clock.start();

        auto w = std::make_unique<CDlgGazo1>(data);
        w->placeAndShow(QRect(0, 0, 1600, 900));
        // A tick every 10 ms stands for the main window: the longest gap between ticks is how long the
        // user-interface thread was busy.
        QElapsedTimer tickClock;
        tickClock.start();
        qint64 worst = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { worst = std::max(worst, tickClock.restart()); });
        tick.start(10);

        qint64 first = -1;
        while (w->view()->finishedCount() < kPhotos) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            if (first < 0 && w->view()->visibleFinished())
                first = clock.elapsed();
        }
        const qint64 all = clock.elapsed();
        tick.stop();
        const long peak = statusKb("VmHWM");
        state.PauseTiming();
        firstMs += double(first);
        allMs += double(all);
        stallMs = std::max(stallMs, double(worst));
        peakMb = std::max(peakMb, double(peak - base) / 1024.0);
        w.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["first_visible_ms"] = firstMs / n;
    state.counters["all_100_ms"] = allMs / n;
    state.counters["worst_ui_gap_ms"] = stallMs;
    state.counters["peak_MB_above_base"] = peakMb;
    programinfo::overrideProgramFolder(QString());
}
// One photo to one thumbnail on this thread: the work each decoding thread does per photo.
void BM_DecodeOneThumbnail(benchmark::State &state)
{
    const QStringList paths = photos();
    int i = 0;
    for (auto _ : state) {
        const QImage img = AlbumView::decodeThumbnail(paths[i++ % kPhotos], 80, 1.0);
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_DecodeOneThumbnail)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_OpenAlbumOf100Photos)->Apply(benchruns::iterations<3>)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
