/*
 * Times the year view's two costs over one full table of specific days: fullYear fills a YearModel
 * with 100 values of mixed kinds and colours, BM_BuildYear reruns BuildYear on that one model, and
 * BM_PaintStep9 builds it once, then times YearPainter painting it into an image twice the
 * dialog's base size. main runs both on the offscreen platform with the font substitutes
 * installed.
 */
#include "nenrin/CNenrinDlg.h"
#include "nenrin/YearModel.h"
#include "nenrin/YearPainter.h"
#include "platform/FontSubstitutes.h"
#include "platform/ProgramInfo.h"
#include "records/Words.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <string>

namespace {

std::string every(const char *kind, const std::string &rest)
{
    return std::string(words::kEveryYear) + "/" + kind + "/" + rest;
}

std::string two(int n)
{
    return (n < 10 ? "0" : "") + std::to_string(n);
}

// A full table of 100 specific days of every kind, a fifth of them with exclusion days and periods.
std::unique_ptr<YearModel> fullYear()
{
    auto y = std::make_unique<YearModel>();
    y->m_shownYear = 2024;
    y->m_textColour = 0x004000;
    y->m_sundayColour = 0x0000FF;
    y->m_saturdayColour = 0xFF0000;
    y->m_tokuteibiColour = 0xFF00FF;
    const char *nth[] = { words::kNth1, words::kNth2, words::kNth3, words::kNth4 };
    for (int i = 0; i < 100; ++i) {
        std::string extra;
        // extra stays empty whenever i is not a multiple of five, so only case 0 rows carry it;
        // for i = 0 it reads #20240101-20241231;20240301;20240701;20241101*08.
        if (i % 5 == 0)
            extra = "#20240101-20241231;202403" + two(1 + i % 28) + ";202407" + two(1 + i % 28) + ";202411"
                + two(1 + i % 28) + "*08";
        switch (i % 5) {
        case 0:
            // Odd i takes the weekly kind, even i the nth-weekday kind; i = 5 gives kEveryWeek
            // with day 05 followed by its extra.
            y->addTokuteibiValue(every(i % 2 ? words::kEveryWeek : nth[i % 4], two(i % 7) + "/" + extra));
            break;
        case 1:
            y->addTokuteibiValue(
                every(words::kEveryMonth, two(1 + i % 32) + (i % 3 ? "u" : "d") + "/255" + extra));
            break;
        case 2:
            y->addTokuteibiValue(every(words::kEveryMonth, two(1 + i % 31) + "/" + extra));
            break;
        case 3:
            y->addTokuteibiValue(every(two(1 + i % 12).c_str(), two(1 + i % 28) + "/65280" + extra));
            break;
        default:
            y->addTokuteibiValue("2024/" + two(1 + i % 12) + "/" + two(1 + i % 28) + "/");
            break;
        }
    }
    return y;
}

void BM_BuildYear(benchmark::State &state)
{
    auto y = fullYear();
    for (auto _ : state) {
        y->BuildYear();
        benchmark::DoNotOptimize(y->m_yearColours);
    }
}
BENCHMARK(BM_BuildYear);

void BM_PaintStep9(benchmark::State &state)
{
    // The window size of the largest step, as the window itself works it out.
    QTemporaryDir folder;
    programinfo::overrideProgramFolder(folder.path());
    int width, height;
    {
        // The block destroys the dialog while the override still points at the temporary folder,
        // so both its construction and its end happen there.
        CNenrinDlg dlg;
        width = dlg.m_baseWidth * 2;
        height = dlg.m_baseHeight * 2;
    }
    programinfo::overrideProgramFolder({});
    auto y = fullYear();
    y->BuildYear();
    QImage image(width, height, QImage::Format_RGB32);
    const YearPainter::Layout layout = YearPainter::Layout::of(width, height);
    YearPainter::Options options;
    options.bgColour = 0xEFFFEF;
    for (auto _ : state) {
        // A new painter each round puts its begin and end inside the timing; the image is never
        // cleared, so each round paints over the last.
        QPainter p(&image);
        YearPainter::paint(p, layout, *y, options);
    }
    state.counters["width"] = width;
    state.counters["height"] = height;
}
BENCHMARK(BM_PaintStep9)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installFontSubstitutes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
