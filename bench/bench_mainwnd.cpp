// The main window over a data file near the limit, in both modes side by side: 2,989 rows (2,889 days and
// 100 specific days, many of them falling in the shown month), every row with an article of five lines; the
// rich file carries each article decorated as well (about 1.5 KB of RTF a row, about 6 MB), the plain file
// the same rows without it.
#include "mainwnd/CHiyomiDlg.h"
#include "platform/Cp932.h"
#include "platform/FontSubstitutes.h"
#include "platform/MessageBox.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramInfo.h"
#include "platform/RtfCodec.h"
#include "records/DataFileFormat.h"
#include "records/OutsideChanges.h"
#include "records/Words.h"
#include "tokuteibi/TokuteibiSection.h"

#include "bench/BenchRuns.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRows = 2989;
constexpr int kSpecificDays = 100;
// The shown month: May 2024, with a page of days around it.
const QDateTime kNow(QDate(2024, 5, 10), QTime(9, 0));

std::string two(int n)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

// A decorated article as the cells write it: five lines of Japanese text, some of them coloured, bold or
// in another face. About 1.5 KB of RTF. plain receives the same text undecorated, as the plain field of a
// rich row holds it (and a plain file's row the same article).
// The two formats the cells write most: the article face, and the same in red and bold.
struct ArticleFormats
{
    QTextCharFormat plain;
    QTextCharFormat red;
    ArticleFormats()
    {
        plain.setFontFamilies({ QStringLiteral(u"ＭＳ Ｐゴシック") });
        plain.setFontPointSize(12);
        plain.setProperty(rtf::kCharsetProperty, 128);
        red = plain;
        red.setForeground(QColor(255, 0, 0));
        red.setFontWeight(QFont::Bold);
    }
};

std::string richArticle(int n, std::string *plainText = nullptr)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    const ArticleFormats formats;
    const QTextCharFormat &plain = formats.plain;
    const QTextCharFormat &red = formats.red;
    QTextCharFormat latin = plain;
    latin.setFontFamilies({ QStringLiteral("Arial") });
    latin.setProperty(rtf::kCharsetProperty, 0);
    for (int line = 0; line < 5; ++line) {
        if (line > 0)
            c.insertBlock();
        if (line == 4) {
            c.insertText(QStringLiteral(u"以上、今日の記事でした。"), plain);
            break;
        }
        c.insertText(QStringLiteral(u"第%1行目の記事です。今日は晴れ、").arg(line + 1), plain);
        c.insertText(QStringLiteral(u"大事な予定"), line % 3 == 0 ? red : plain);
        c.insertText(QStringLiteral(" No.%1 ").arg(n), latin);
        c.insertText(QStringLiteral(u"を忘れないように書いておきます。"), plain);
    }
    if (plainText)
        *plainText = datafile::crLfToMarkers(cp932::fromWidgetText(doc.toPlainText()));
    return rtf::write(doc);
}

// A specific day's text (CP932) as the rich cells write it: its first two characters red and bold.
std::string richLine(const std::string &text)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    const ArticleFormats formats;
    const QString t = cp932::decode(text);
    c.insertText(t.left(2), formats.red);
    c.insertText(t.mid(2), formats.plain);
    return rtf::write(doc);
}

// A program folder with the data file in one mode and its specific days in the settings file.
struct Setup
{
    QTemporaryDir dir;
    std::string dataPath;
    qint64 fileSize = 0;

    explicit Setup(bool rich)
    {
        programinfo::overrideProgramFolder(dir.path());
        const QString name = rich ? QStringLiteral("Hiyomi.hyrc") : QStringLiteral("Hiyomi.CSV");
        dataPath = cp932::encode(dir.filePath(name));
        RecordTable records;
        int n = 0;
        // Both files hold the same articles; the rich file adds their decorated form. A specific day's row
        // carries its own short text, decorated as the specific-day dialog writes it, so both pages show the
        // same text.
        auto add = [&](std::string y, std::string m, std::string d, std::string text, std::string marker) {
            DayRecord r;
            std::string plainText;
            const std::string decorated
                = datafile::crLfToMarkers(text.empty() ? richArticle(n, &plainText) : richLine(text));
            r.f = { std::move(y), std::move(m), std::move(d), text.empty() ? plainText : text,
                std::move(marker), rich ? decorated : std::string() };
            records[n++] = r;
        };
        // Days from March 2016 on, through the shown month and beyond it.
        for (int year = 2016, written = 0; written < kRows - kSpecificDays; ++year)
            for (int month = 1; month <= 12 && written < kRows - kSpecificDays; ++month)
                for (int day = 1; day <= 28 && written < kRows - kSpecificDays; ++day, ++written)
                    add(std::to_string(year), two(month), two(day), {}, {});

        // Specific days: every day of the month, the weekly days, the first to fourth weekdays and yearly
        // days, a third of them shifted off non-working days.
        std::vector<TokuteibiEntry> entries;
        auto specific = [&](std::string y, std::string m, std::string d, std::string shift) {
            TokuteibiEntry e;
            const int i = static_cast<int>(entries.size());
            e.f = { y, m, d, cp932::encode(u"記念日") + std::to_string(i), {}, {}, shift, {}, {}, {}, {} };
            entries.push_back(e);
            add(y, m, d, e[TokuteibiEntry::Plain], {});
        };
        for (int d = 1; d <= 31; ++d)
            specific(words::kEveryYear, words::kEveryMonth, two(d), d % 3 == 0 ? "u" : "");
        for (int w = 0; w < 7; ++w)
            specific(words::kEveryYear, words::kEveryWeek, two(w), "");
        const char *nth[] = { words::kNth1, words::kNth2, words::kNth3, words::kNth4 };
        for (int i = 0; i < 12; ++i)
            specific(words::kEveryYear, nth[i % 4], two(i % 7), "");
        for (int i = 0; static_cast<int>(entries.size()) < kSpecificDays; ++i)
            specific(words::kEveryYear, two(i % 4 == 0 ? 5 : 1 + i % 12), two(1 + (i * 7) % 28),
                i % 3 == 0 ? "d" : "");
        std::stable_sort(
            entries.begin(), entries.end(), [](const TokuteibiEntry &a, const TokuteibiEntry &b) {
                return tokuteibi::compareTableOrder(a, b) < 0;
            });
        ProfileFile::Entries keys;
        for (std::size_t i = 0; i < entries.size(); ++i)
            keys.emplace_back(tokuteibi::keyName(static_cast<int>(i)), tokuteibi::composeValue(entries[i]));

        const std::string file = datafile::formatTable(records, rich, 0);
        fileSize = static_cast<qint64>(file.size());
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(file.data(), fileSize);
        f.close();
        ProfileFile ini(programinfo::settingsFilePath());
        ini.writeString("Settings", "FilePath", dataPath);
        ini.writeString("Settings", "RichMode", rich ? "1" : "0");
        ini.writeSection(tokuteibi::sectionName(dataPath), keys);
    }
};

// Each benchmark works in its own program folder.
Setup &setup(bool rich)
{
    static Setup plain(false);
    static Setup richFolder(true);
    Setup &s = rich ? richFolder : plain;
    programinfo::overrideProgramFolder(s.dir.path());
    return s;
}

void paintOnce(CHiyomiDlg &dlg)
{
    QImage img(dlg.size(), QImage::Format_RGB32);
    dlg.render(&img);
    benchmark::DoNotOptimize(img.bits());
}

// From constructing the main window (settings, data file, specific days, the page fill) to its first
// painted page. Arg 0 takes each round in the memory the round before left free; arg 1 starts each round as
// a start of the program does, with nothing remembered of a data file and the free memory given back to the
// system, so the load pays for the fresh pages of its tables and buffers (a rich file's three times 6 MB).
// Counter faults: the median number of page faults of a round (fresh memory faults once per page touched).
void firstPage(benchmark::State &state, bool rich)
{
    const bool fresh = state.range(0) == 1;
    state.counters["fileKB"] = static_cast<double>(setup(rich).fileSize / 1024);
    if (fresh) {
        outsidechanges::clearAll();
        malloc_trim(0);
    }
    std::vector<double> faults;
    for (auto _ : state) {
        rusage u0;
        ::getrusage(RUSAGE_SELF, &u0);
        auto dlg = std::make_unique<CHiyomiDlg>();
        dlg->show();
        paintOnce(*dlg);
        state.PauseTiming();
        rusage u1;
        ::getrusage(RUSAGE_SELF, &u1);
        faults.push_back(static_cast<double>(u1.ru_minflt - u0.ru_minflt));
        // A load refused (too large, damaged) would make a fast and empty page: the count shows it did not.
        state.counters["records"] = dlg->m_recordCount;
        dlg->hide();
        dlg.reset();
        if (fresh) {
            outsidechanges::clearAll();
            malloc_trim(0);
        }
        state.ResumeTiming();
    }
    std::sort(faults.begin(), faults.end());
    if (!faults.empty())
        state.counters["faults"] = faults[faults.size() / 2];
}
void BM_FirstPage(benchmark::State &state)
{
    firstPage(state, false);
}
void BM_FirstPageRich(benchmark::State &state)
{
    firstPage(state, true);
}
BENCHMARK(BM_FirstPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Apply(benchruns::minTime<20>);
BENCHMARK(BM_FirstPageRich)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Apply(benchruns::minTime<20>);

// The whole start, as a start of the program pays for it: a new process (this one again, with
// kFirstPageChild) loads the libraries, starts the application, loads the data file into memory the process
// has never touched, and paints its first page; the time runs from the start of the process to the word that
// the page is painted. Arg 0 plain, 1 rich.
constexpr char kFirstPageChild[] = "--first-page-child";

int firstPageChild(const char *folder)
{
    programinfo::overrideProgramFolder(QString::fromLocal8Bit(folder));
    auto dlg = std::make_unique<CHiyomiDlg>();
    dlg->show();
    paintOnce(*dlg);
    const char done = static_cast<char>(dlg->m_recordCount > 0 ? 'y' : 'n');
    (void)!::write(1, &done, 1);
    // What follows the page (the end, the tables freed) is not part of a start.
    std::fflush(nullptr);
    ::_exit(0);
}

void BM_FirstPageProcess(benchmark::State &state)
{
    const bool rich = state.range(0) == 1;
    const QByteArray folder = QFile::encodeName(setup(rich).dir.path());
    char self[4096] = {};
    if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0) {
        state.SkipWithError("no /proc/self/exe");
        return;
    }
    for (auto _ : state) {
        int out[2];
        if (::pipe(out) != 0) {
            state.SkipWithError("pipe");
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        char *argv[]
            = { self, const_cast<char *>(kFirstPageChild), const_cast<char *>(folder.constData()), nullptr };
        pid_t child = 0;
        const int spawned = posix_spawn(&child, self, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        char done = 0;
        const bool painted = spawned == 0 && ::read(out[0], &done, 1) == 1 && done == 'y';
        state.PauseTiming();
        ::close(out[0]);
        if (spawned == 0)
            ::waitpid(child, nullptr, 0);
        state.ResumeTiming();
        if (!painted) {
            state.SkipWithError("the child painted no page of records");
            return;
        }
    }
}
BENCHMARK(BM_FirstPageProcess)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Apply(benchruns::minTime<30>)
    ->UseRealTime();

// Types a character at the end of a day cell of the page, as a user does before stepping on.
void typeOnPage(CHiyomiDlg &dlg)
{
    dlg.OnTimer(CHiyomiDlg::TIMER_CELLS_READY);
    QTextEdit *c = dlg.cell(dlg.m_page.m_firstColumn + 4);
    c->moveCursor(QTextCursor::End);
    c->insertPlainText(QStringLiteral("x"));
}

// A month step forward or back.
void step(CHiyomiDlg &dlg, bool forward)
{
    if (forward)
        dlg.StepMonthForward();
    else
        dlg.StepMonthBack();
}

// One month step with typing on the page: the save (commit and the start of the data file write), the next
// fill and its paint. The write ends behind the step, as it does in the program: the user sees the page
// before the file is synced. Arg 0 gives each step's write time to end before the next step, as steps by
// hand or by key repeat do (the time is the step the user waits for); arg 1 takes the steps back to back,
// each waiting for the write before it (the time is then bound by the write).
void monthStep(benchmark::State &state, bool rich)
{
    const bool backToBack = state.range(0) == 1;
    setup(rich);
    auto dlg = std::make_unique<CHiyomiDlg>();
    dlg->show();
    paintOnce(*dlg);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!backToBack)
            datafilegate::settle();
        typeOnPage(*dlg);
        state.ResumeTiming();
        step(*dlg, ++n % 2 != 0);
        paintOnce(*dlg);
    }
    datafilegate::settle();
    dlg->hide();
}
void BM_MonthStep(benchmark::State &state)
{
    monthStep(state, false);
}
void BM_MonthStepRich(benchmark::State &state)
{
    monthStep(state, true);
}
BENCHMARK(BM_MonthStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Apply(benchruns::minTime<20>);
BENCHMARK(BM_MonthStepRich)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Apply(benchruns::minTime<20>);

// The same step taken apart: the commit of the typed page, the data file write, the fill of the next month
// and its paint, each timed on its own (milliseconds a step, as counters). Arg 0 plain, 1 rich.
void BM_MonthStepParts(benchmark::State &state)
{
    setup(state.range(0) == 1);
    auto dlg = std::make_unique<CHiyomiDlg>();
    dlg->show();
    paintOnce(*dlg);
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    int n = 0;
    double commit = 0, save = 0, fill = 0, paint = 0;
    for (auto _ : state) {
        typeOnPage(*dlg);
        const auto t0 = Clock::now();
        dlg->CommitMonthPage();
        const auto t1 = Clock::now();
        dlg->SaveDataFile();
        dlg->MarkPageSaved();
        dlg->m_dirty = 0;
        const auto t2 = Clock::now();
        step(*dlg, ++n % 2 != 0);
        const auto t3 = Clock::now();
        paintOnce(*dlg);
        const auto t4 = Clock::now();
        commit += ms(t0, t1);
        save += ms(t1, t2);
        fill += ms(t2, t3);
        paint += ms(t3, t4);
    }
    state.counters["commit"] = commit / n;
    state.counters["save"] = save / n;
    state.counters["fill"] = fill / n;
    state.counters["paint"] = paint / n;
    dlg->hide();
}
BENCHMARK(BM_MonthStepParts)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Apply(benchruns::minTime<20>);

// Steps back through months never shown before, typing on each page: nothing built for an earlier page
// can be found again. Arg 0 plain, 1 rich.
void BM_MonthStepOnward(benchmark::State &state)
{
    setup(state.range(0) == 1);
    auto dlg = std::make_unique<CHiyomiDlg>();
    dlg->show();
    paintOnce(*dlg);
    for (auto _ : state) {
        state.PauseTiming();
        typeOnPage(*dlg);
        state.ResumeTiming();
        dlg->StepMonthBack();
        paintOnce(*dlg);
    }
    state.counters["month"] = dlg->m_page.m_shownYear * 100 + dlg->m_page.m_shownMonth + 1;
    dlg->hide();
}
BENCHMARK(BM_MonthStepOnward)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Apply(benchruns::iterations<60>);

// The page save as F5 runs it, through its one entry point: the commit of the typed page, the look at the
// data file for other programs' changes, the write with its fsync, and the remembering of what was written.
// Beside it its floor: the same bytes written once into a file of their own in the same folder and flushed
// to disk. Each round runs the floor too, so perFloor (median save / median floor) comes from rounds taken
// side by side; save and floor give the medians in milliseconds. Every other round takes the typed
// character out again, so the file keeps its size.
void pageSave(benchmark::State &state, bool rich)
{
    Setup &s = setup(rich);
    auto dlg = std::make_unique<CHiyomiDlg>();
    dlg->show();
    paintOnce(*dlg);
    const QByteArray floorFile = QFile::encodeName(s.dir.filePath(QStringLiteral("floor.tmp")));
    const QString dataFile = cp932::decode(s.dataPath);
    using Clock = std::chrono::steady_clock;
    std::vector<double> saves;
    std::vector<double> floors;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        dlg->OnTimer(CHiyomiDlg::TIMER_CELLS_READY);
        QTextEdit *c = dlg->cell(dlg->m_page.m_firstColumn + 4);
        c->moveCursor(QTextCursor::End);
        if (++n % 2)
            c->insertPlainText(QStringLiteral("x"));
        else
            c->textCursor().deletePreviousChar();
        if (dlg->m_dirty != 1) {
            state.SkipWithError("the typing did not modify the page");
            break;
        }
        QFile data(dataFile);
        data.open(QIODevice::ReadOnly);
        const QByteArray bytes = data.readAll();
        const auto f0 = Clock::now();
        const int fd = ::open(floorFile.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        (void)!::write(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()));
        ::fsync(fd);
        ::close(fd);
        floors.push_back(std::chrono::duration<double, std::milli>(Clock::now() - f0).count());
        state.ResumeTiming();

        const auto s0 = Clock::now();
        const bool saved = dlg->SaveIfModified();
        saves.push_back(std::chrono::duration<double, std::milli>(Clock::now() - s0).count());
        if (!saved) {
            state.SkipWithError("the save failed");
            break;
        }
    }
    const auto median = [](std::vector<double> v) {
        if (v.empty())
            return 0.0;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["save"] = median(saves);
    state.counters["floor"] = median(floors);
    state.counters["perFloor"] = median(floors) > 0 ? median(saves) / median(floors) : 0;
    state.counters["fileKB"] = static_cast<double>(s.fileSize / 1024);
    dlg->hide();
}
void BM_PageSave(benchmark::State &state)
{
    pageSave(state, false);
}
void BM_PageSaveRich(benchmark::State &state)
{
    pageSave(state, true);
}
BENCHMARK(BM_PageSave)->Unit(benchmark::kMillisecond)->Apply(benchruns::minTime<20>);
BENCHMARK(BM_PageSaveRich)->Unit(benchmark::kMillisecond)->Apply(benchruns::minTime<20>);

// Saves the pages a user sees while stepping, in both modes and at two window sizes, as PNG files in folder:
// what a change meant only to make the step faster must leave pixel for pixel as it was (compare two
// folders with ImageMagick's compare -metric AE).
constexpr char kGrabPages[] = "--grab-pages";

int grabPages(const char *folder)
{
    int saved = 0;
    for (const bool rich : { false, true }) {
        setup(rich);
        for (const QSize size : { QSize(), QSize(1180, 860) }) {
            auto dlg = std::make_unique<CHiyomiDlg>();
            if (size.isValid())
                dlg->resize(size);
            dlg->show();
            paintOnce(*dlg);
            // Back two months, then forward through five, typing on one page: the typed cell as it shows.
            for (int step = 0; step < 7; ++step) {
                if (step < 2)
                    dlg->StepMonthBack();
                else
                    dlg->StepMonthForward();
                if (step == 3) {
                    dlg->OnTimer(CHiyomiDlg::TIMER_CELLS_READY);
                    QTextEdit *c = dlg->cell(dlg->m_page.m_firstColumn + 4);
                    c->moveCursor(QTextCursor::End);
                    c->insertPlainText(QStringLiteral("x"));
                }
                QImage img(dlg->size(), QImage::Format_RGB32);
                dlg->render(&img);
                const QString mode = rich ? QStringLiteral("rich") : QStringLiteral("plain");
                const QString name = QStringLiteral("%1/%2-%3-%4.png")
                                         .arg(QString::fromLocal8Bit(folder), mode)
                                         .arg(size.isValid() ? size.width() : 0)
                                         .arg(step);
                saved += img.save(name) ? 1 : 0;
            }
            datafilegate::settle();
            dlg->hide();
        }
    }
    std::printf("%d pages saved\n", saved);
    return saved == 28 ? 0 : 1;
}

// Steps the page count times, typing on each page, for an instruction counter (callgrind's
// --toggle-collect=*stepAndPaint*, perf stat): "back-and-forth" pages between two months as the month step
// benchmarks do, "onward" steps forward through months never shown and "backward" back through them (the
// file's days end a few months after the shown one). mode: plain-… or rich-…. Two steps
// before them are left out of the count: what the first steps build once is no part of a step.
constexpr char kSteps[] = "--steps";

[[gnu::noinline]] void stepAndPaint(CHiyomiDlg &dlg, bool forward)
{
    step(dlg, forward);
    paintOnce(dlg);
}

int steps(const std::string &mode, int count)
{
    const bool rich = mode.rfind("rich", 0) == 0;
    const bool onward = mode.find("onward") != std::string::npos;
    const bool backward = mode.find("backward") != std::string::npos;
    setup(rich);
    auto dlg = std::make_unique<CHiyomiDlg>();
    dlg->show();
    paintOnce(*dlg);
    for (int n = -1; n <= count; ++n) {
        datafilegate::settle();
        typeOnPage(*dlg);
        const bool forward = onward || (!backward && n % 2 != 0);
        if (n > 0) {
            stepAndPaint(*dlg, forward);
            continue;
        }
        step(*dlg, forward);
        paintOnce(*dlg);
    }
    datafilegate::settle();
    dlg->hide();
    return 0;
}

// Builds and paints the first page count times over, for an instruction counter (callgrind's
// --toggle-collect=*firstPageAndPaint*): each round as a round of BM_FirstPage does it. mode: plain or rich;
// "-fresh" gives the free memory back before each round, as arg 1 does. The first round is left out of the
// count: what a process builds once is no part of a round.
constexpr char kFirstPages[] = "--first-pages";

[[gnu::noinline]] std::unique_ptr<CHiyomiDlg> firstPageAndPaint()
{
    auto dlg = std::make_unique<CHiyomiDlg>();
    dlg->show();
    paintOnce(*dlg);
    return dlg;
}

int firstPages(const std::string &mode, int count)
{
    const bool fresh = mode.find("fresh") != std::string::npos;
    setup(mode.rfind("rich", 0) == 0);
    for (int n = 0; n <= count; ++n) {
        if (fresh) {
            outsidechanges::clearAll();
            malloc_trim(0);
        }
        std::unique_ptr<CHiyomiDlg> dlg;
        if (n == 0) {
            dlg = std::make_unique<CHiyomiDlg>();
            dlg->show();
            paintOnce(*dlg);
        } else {
            dlg = firstPageAndPaint();
        }
        dlg->hide();
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installFontSubstitutes();
    CHiyomiDlg::overrideNow(kNow);
    // A full data file draws the near-the-limit warning at every load: answer it without a modal loop.
    int boxes = 0;
    msgbox::setHandler([&boxes](const msgbox::Request &) {
        ++boxes;
        return int(msgbox::IdOk);
    });
    if (argc == 3 && std::strcmp(argv[1], kFirstPageChild) == 0)
        return firstPageChild(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], kGrabPages) == 0)
        return grabPages(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], kFirstPages) == 0)
        return firstPages(argv[2], std::atoi(argv[3]));
    if (argc == 4 && std::strcmp(argv[1], kSteps) == 0)
        return steps(argv[2], std::atoi(argv[3]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
