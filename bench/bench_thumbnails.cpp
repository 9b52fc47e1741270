// A month whose every day has a 4096 x 4096 PNG as its picture, beside a month with the same: the thumbnails
// of a month step. The step has to come back within a frame (16 ms) however large the pictures are; the
// pictures may arrive after it.
#include "mainwnd/CHiyomiDlg.h"
#include "page/ThumbnailCache.h"
#include "page/Thumbnails.h"
#include "platform/Cp932.h"
#include "platform/FontSubstitutes.h"
#include "platform/MessageBox.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramInfo.h"
#include "records/Words.h"

#include "bench/BenchRuns.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <string>

namespace {

const QDateTime kNow(QDate(2026, 4, 15), QTime(9, 0));
constexpr int kSide = 4096;

// A program folder with a plain data file: every day of April and May 2026 has its own 4096 x 4096 PNG.
struct Setup
{
    QTemporaryDir dir;
    std::array<std::string, Thumbnails::kSlots> april;

    Setup()
    {
        programinfo::overrideProgramFolder(dir.path());
        // A photograph-like picture: smooth colour with grain, so the PNG does not shrink to nothing.
        QImage picture(kSide, kSide, QImage::Format_RGB32);
        quint32 seed = 12345;
        for (int y = 0; y < kSide; ++y) {
            auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
            for (int x = 0; x < kSide; ++x) {
                seed = seed * 1664525u + 1013904223u;
                const int grain = static_cast<int>(seed >> 28);
                line[x] = qRgb((x / 16 + grain) & 255, (y / 16 + grain) & 255, ((x + y) / 32) & 255);
            }
        }
        const QString first = dir.filePath(QStringLiteral("picture.png"));
        picture.save(first);
        std::string rows = std::string(words::kPlainHeader) + "\r\n";
        for (int month : { 4, 5 }) {
            for (int day = 1; day <= (month == 4 ? 30 : 31); ++day) {
                const QString name = dir.filePath(QStringLiteral("m%1d%2.png").arg(month).arg(day));
                QFile::copy(first, name);
                const std::string path = cp932::encode(name);
                if (month == 4)
                    april[static_cast<std::size_t>(day - 1)] = path;
                rows += "2026," + std::string(month == 4 ? "04," : "05,") + (day < 10 ? "0" : "")
                    + std::to_string(day) + ",," + path + "\r\n";
            }
        }
        QFile f(dir.filePath(QStringLiteral("Hiyomi.CSV")));
        f.open(QIODevice::WriteOnly);
        f.write(rows.data(), static_cast<qint64>(rows.size()));
        f.close();
        ProfileFile ini(programinfo::settingsFilePath());
        ini.writeString("Settings", "FilePath", cp932::encode(dir.filePath(QStringLiteral("Hiyomi.CSV"))));
        ini.writeString("Settings", "MarkGazo", "1");
        ini.writeString("Settings", "Yokugetsu", "0");
    }
};

Setup &setup()
{
    static Setup s;
    programinfo::overrideProgramFolder(s.dir.path());
    return s;
}

// The thumbnails' own load of a month of 30 such pictures: what the window's thread spends on them. The
// counter "allArrivedMs" is how long after the load the last picture was in its slot.
void BM_ThumbnailLoad(benchmark::State &state)
{
    Setup &s = setup();
    std::array<int, Thumbnails::kSlots> flags {};
    for (std::size_t i = 0; i < 30; ++i)
        flags[i] = 1;
    Thumbnails thumbnails;
    double arrived = 0;
    int n = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        thumbnails.load(1, flags, s.april);
        state.PauseTiming();
        thumbnails.waitForWorkers();
        QCoreApplication::processEvents();
        arrived += static_cast<double>(t.elapsed());
        ++n;
        int shown = 0;
        for (const QImage &image : thumbnails.images())
            shown += image.isNull() ? 0 : 1;
        state.counters["shown"] = shown;
        thumbnails.clear();
        state.ResumeTiming();
    }
    state.counters["allArrivedMs"] = arrived / n;
}
BENCHMARK(BM_ThumbnailLoad)->Unit(benchmark::kMillisecond)->Apply(benchruns::iterations<3>);

// A month step of the main window between the two months of pictures, its paint included, as the user
// waits for it.
void BM_MonthStepWithPictures(benchmark::State &state)
{
    setup();
    auto dlg = std::make_unique<CHiyomiDlg>();
    dlg->show();
    int n = 0;
    for (auto _ : state) {
        if (++n % 2)
            dlg->StepMonthForward();
        else
            dlg->StepMonthBack();
        QImage img(dlg->size(), QImage::Format_RGB32);
        dlg->render(&img);
        benchmark::DoNotOptimize(img.bits());
        state.PauseTiming();
        dlg->m_thumbnails.waitForWorkers();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    dlg->hide();
}
BENCHMARK(BM_MonthStepWithPictures)->Unit(benchmark::kMillisecond)->Apply(benchruns::iterations<4>);

// The step back to a month whose pictures were shown before (April, after a look at May), paint included;
// with argument 0 the shared thumbnails are emptied first, so every picture is decoded again as it was
// before they were kept. Counters: "shownAtStep", the pictures in their slots in the step's own paint; "allShownMs", how long after
// the step's start the last of the month's pictures was in its slot.
void BM_StepBackToAMonthWithPictures(benchmark::State &state)
{
    setup();
    auto dlg = std::make_unique<CHiyomiDlg>();
    dlg->show();
    auto settle = [&dlg] {
        while (dlg->m_thumbnails.pendingCount() > 0) {
            dlg->m_thumbnails.waitForWorkers();
            QCoreApplication::processEvents();
        }
    };
    settle();
    double shown = 0;
    double allShown = 0;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        dlg->StepMonthForward();
        settle();
        if (state.range(0) == 0)
            ThumbnailCache::shared().clear();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        dlg->StepMonthBack();
        QImage img(dlg->size(), QImage::Format_RGB32);
        dlg->render(&img);
        benchmark::DoNotOptimize(img.bits());
        state.PauseTiming();
        for (const QImage &image : dlg->m_thumbnails.images())
            shown += image.isNull() ? 0 : 1;
        settle();
        allShown += static_cast<double>(t.elapsed());
        ++n;
        state.ResumeTiming();
    }
    state.counters["shownAtStep"] = shown / n;
    state.counters["allShownMs"] = allShown / n;
    dlg->hide();
}
BENCHMARK(BM_StepBackToAMonthWithPictures)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Apply(benchruns::iterations<5>);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installFontSubstitutes();
    CHiyomiDlg::overrideNow(kNow);
    msgbox::setHandler([](const msgbox::Request &) { return int(msgbox::IdOk); });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
