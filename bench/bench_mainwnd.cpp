#include "mainwnd/CHiyomiDlg.h"
#include "platform/Cp932.h"
#include "platform/FontSubstitutes.h"
#include "platform/MessageBox.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramInfo.h"
#include "records/Words.h"
#include "tokuteibi/TokuteibiSection.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextEdit>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <string>

namespace {

std::string two(int n)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

// A program folder with a 3000-record data file (2900 days and 100 recurring rows) and 100 specific days
// in its settings section, a third of them shifted off non-working days.
struct Setup
{
    QTemporaryDir dir;
    std::string dataPath;

    Setup()
    {
        programinfo::overrideProgramFolder(dir.path());
        dataPath = cp932::encode(dir.filePath(QStringLiteral("Hiyomi.CSV")));
        std::string file = std::string(words::kPlainHeader) + "\r\n";
        const std::string article = cp932::encode(u"今日の記事です:::二行目もあります");
        int written = 0;
        for (int year = 2019; written < 2900; ++year)
            for (int month = 1; month <= 12 && written < 2900; ++month)
                for (int day = 1; day <= 28 && written < 2900; day += 1, ++written)
                    file
                        += std::to_string(year) + "," + two(month) + "," + two(day) + "," + article + ",\r\n";
        ProfileFile::Entries keys;
        for (int i = 0; i < 100; ++i) {
            const int month = i % 12 + 1;
            const int day = i / 12 + 1;
            file += std::string(words::kEveryYear) + "," + two(month) + "," + two(day) + ","
                + cp932::encode(u"記念日") + std::to_string(i) + "\r\n";
            keys.emplace_back(tokuteibi::keyName(i),
                std::string(words::kEveryYear) + "/" + two(month) + "/" + two(day) + (i % 3 == 0 ? "u" : "")
                    + "/");
        }
        QFile f(dir.filePath(QStringLiteral("Hiyomi.CSV")));
        f.open(QIODevice::WriteOnly);
        f.write(file.data(), static_cast<qint64>(file.size()));
        f.close();
        ProfileFile ini(programinfo::settingsFilePath());
        ini.writeString("Settings", "FilePath", dataPath);
        ini.writeSection(tokuteibi::sectionName(dataPath), keys);
    }
};

Setup &setup()
{
    static Setup s;
    return s;
}

void paintOnce(CHiyomiDlg &dlg)
{
    QImage img(dlg.size(), QImage::Format_RGB32);
    dlg.render(&img);
    benchmark::DoNotOptimize(img.bits());
}

// From constructing the main window (settings, data file, specific days, the page fill) to its first
// painted page.
void BM_FirstPage(benchmark::State &state)
{
    setup();
    for (auto _ : state) {
        auto dlg = std::make_unique<CHiyomiDlg>();
        dlg->show();
        paintOnce(*dlg);
        state.PauseTiming();
        dlg->hide();
        dlg.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstPage)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One month step with typing on the page: the save (commit and data file write), the next fill and its
// paint.
void BM_MonthStep(benchmark::State &state)
{
    setup();
    auto dlg = std::make_unique<CHiyomiDlg>();
    dlg->show();
    paintOnce(*dlg);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        dlg->OnTimer(CHiyomiDlg::TIMER_CELLS_READY);
        QTextEdit *c = dlg->cell(dlg->m_page.m_firstColumn + 4);
        c->moveCursor(QTextCursor::End);
        c->insertPlainText(QStringLiteral("x"));
        state.ResumeTiming();
        if (++n % 2)
            dlg->StepMonthForward();
        else
            dlg->StepMonthBack();
        paintOnce(*dlg);
    }
    dlg->hide();
}
BENCHMARK(BM_MonthStep)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installFontSubstitutes();
    // A full data file draws the near-the-limit warning at every load: answer it without a modal loop.
    int boxes = 0;
    msgbox::setHandler([&boxes](const msgbox::Request &) {
        ++boxes;
        return int(msgbox::IdOk);
    });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
