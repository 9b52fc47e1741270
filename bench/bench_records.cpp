// Loading and saving the data files at their limits: a plain file of 3000 records and a rich file just under
// 6,400,000 bytes, each beside its floor (reading the same file and splitting it into lines, each a string of
// its own; writing the same bytes with one write). Each load also reports its time over the floor's, from
// rounds taken side by side (perFloor), and the heap high-water mark of a load as a multiple of the file
// size.
#include "platform/Cp932.h"
#include "platform/FileIo.h"
#include "platform/MessageBox.h"
#include "platform/ProfileFile.h"
#include "records/DataFileFormat.h"
#include "records/DataFileLoader.h"
#include "records/DataFileWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <malloc.h>
#include <string_view>
#include <unistd.h>
#include <vector>

// Heap accounting: every allocation of the process goes through these, Qt's included. Left out under the
// address sanitizer, which owns malloc itself.
#if !defined(__SANITIZE_ADDRESS__)
namespace {
std::atomic<long long> g_live { 0 };
std::atomic<long long> g_peak { 0 };

void grew(void *p)
{
    if (!p)
        return;
    const long long now = g_live.fetch_add(static_cast<long long>(malloc_usable_size(p)))
        + static_cast<long long>(malloc_usable_size(p));
    long long peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) { }
}
void shrank(void *p)
{
    if (p)
        g_live.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
}
} // namespace

extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void *__libc_memalign(size_t, size_t);
void __libc_free(void *);

void *malloc(size_t n)
{
    void *p = __libc_malloc(n);
    grew(p);
    return p;
}
void *calloc(size_t n, size_t s)
{
    void *p = __libc_calloc(n, s);
    grew(p);
    return p;
}
void *realloc(void *old, size_t n)
{
    shrank(old);
    void *p = __libc_realloc(old, n);
    grew(p ? p : (n ? old : nullptr));
    return p;
}
void free(void *p)
{
    shrank(p);
    __libc_free(p);
}
void *memalign(size_t a, size_t n)
{
    void *p = __libc_memalign(a, n);
    grew(p);
    return p;
}
void *aligned_alloc(size_t a, size_t n)
{
    return memalign(a, n);
}
int posix_memalign(void **out, size_t a, size_t n)
{
    void *p = memalign(a, n);
    if (!p)
        return 12; // ENOMEM
    *out = p;
    return 0;
}
}
constexpr bool kHeapCounted = true;
#else
namespace {
std::atomic<long long> g_live { 0 };
std::atomic<long long> g_peak { 0 };
} // namespace
constexpr bool kHeapCounted = false;
#endif

namespace {

struct Files
{
    QTemporaryDir dir;
    QString plain;
    QString rich;
    long long plainSize = 0;
    long long richSize = 0;

    Files()
    {
        plain = dir.filePath(QStringLiteral("Hiyomi.CSV"));
        rich = dir.filePath(QStringLiteral("Hiyomi.hyrc"));
        RecordTable t;
        // About 60 bytes of Japanese text with a line break, images on every fifth day.
        const std::string article
            = "\x8D\xA1\x93\xFA\x82\xCD\x89\x4A\x82\xAA\x8D\x7E\x82\xC1\x82\xBD:::\x8C\xDF\x8C\xE3\x82\xCD"
              "\x90\xB0\x82\xEA\x82\xBD\x81\x42\x8C\xF6\x89\x80\x82\xC5\x8E\x71\x8B\x9F\x82\xAA\x97\x56\x82"
              "\xF1\x82"
              "\xC5\x82\xA2\x82\xBD\x81\x42";
        for (int i = 0; i < RecordTable::kMaxRecords; ++i) {
            const int month = i / 28;
            char y[8], m[8], d[8];
            std::snprintf(y, sizeof y, "%04d", 1990 + month / 12);
            std::snprintf(m, sizeof m, "%02d", month % 12 + 1);
            std::snprintf(d, sizeof d, "%02d", i % 28 + 1);
            DayRecord &r = t[i];
            r[DayRecord::Year] = y;
            r[DayRecord::Month] = m;
            r[DayRecord::Day] = d;
            r[DayRecord::Plain] = article;
            if (i % 5 == 0)
                r[DayRecord::Images]
                    = "/home/user/Pictures/2024/img_0001.jpg;/home/user/Pictures/2024/img_0002.jpg";
        }
        const std::string plainText = datafile::formatTable(t, false, 0);
        fileio::writeFileAtomic(plain, plainText);
        plainSize = static_cast<long long>(plainText.size());

        // Rich articles sized so the whole file ends just under the limit.
        const std::string empty = datafile::formatTable(t, true, 16384);
        const long long room = kMaxDataFileBytes - 1000 - static_cast<long long>(empty.size());
        const std::size_t each = static_cast<std::size_t>(room / RecordTable::kMaxRecords);
        std::string rtfText = "{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl{\\f0\\fnil\\fcharset128 "
                              "\\'82\\'6c\\'82\\'72 \\'83\\'53\\'83\\'56\\'83\\'62\\'83\\'4e;}}"
                              "{\\colortbl ;\\red0\\green64\\blue0;}\\viewkind4\\uc1\\pard\\cf1\\f0\\fs24 ";
        while (rtfText.size() + 6 < each)
            rtfText += "\\'8d\\'a1:::";
        rtfText.resize(each - 1);
        rtfText += "}";
        for (int i = 0; i < RecordTable::kMaxRecords; ++i)
            t[i][DayRecord::Rich] = rtfText;
        const std::string richText = datafile::formatTable(t, true, 16384);
        fileio::writeFileAtomic(rich, richText);
        richSize = static_cast<long long>(richText.size());
    }
};

Files &files()
{
    static Files f;
    return f;
}

std::string readRaw(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    std::string out;
    out.resize(static_cast<std::size_t>(::lseek(fd, 0, SEEK_END)));
    ::pread(fd, out.data(), out.size(), 0);
    ::close(fd);
    return out;
}

// The lines as strings of their own: what any reader has to make of a line before it can keep it.
std::vector<std::string> splitCrLf(std::string_view text)
{
    std::vector<std::string> lines;
    lines.reserve(3002);
    std::size_t pos = 0;
    for (std::size_t cr; (cr = text.find('\r', pos)) != std::string_view::npos; pos = cr + 2)
        lines.emplace_back(text.substr(pos, cr - pos));
    return lines;
}

void writeRaw(const QString &path, std::string_view bytes, bool sync)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    (void)!::write(fd, bytes.data(), bytes.size());
    if (sync)
        ::fsync(fd);
    ::close(fd);
}

struct Tables
{
    RecordTable records;
    RecordTable mirror;
    int count = 0;
};

// The floor of a load: reading the file and splitting it into lines, each a string of its own.
std::size_t readAndSplit(const QString &path)
{
    const std::string text = readRaw(path);
    const auto lines = splitCrLf(text);
    benchmark::DoNotOptimize(lines.data());
    return lines.size();
}

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Each round also runs the floor once, untimed by the framework, so the load's cost over its floor is read
// from rounds taken side by side (counter perFloor: median load time / median floor time). perFloorCpu is the
// same ratio of the thread's processor time (page faults and the read itself included): on a machine that
// other work shares, the time the thread waits for a processor stays out of it.
void loadBench(benchmark::State &state, bool rich)
{
    Files &f = files();
    std::string path = cp932::encode(rich ? f.rich : f.plain);
    const QString file = rich ? f.rich : f.plain;
    ProfileFile settings(f.dir.filePath(QStringLiteral("Hiyomi.INI")));
    settings.writeString("Settings", "FilePath", path);
    Tables t;
    const LoadContext ctx { path, f.dir.path(), settings };
    const RichColourState colours { 1, 16384, 0, 0 };
    long long peak = 0;
    std::vector<double> loads;
    std::vector<double> floors;
    std::vector<double> loadsCpu;
    std::vector<double> floorsCpu;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        state.PauseTiming();
        const auto f0 = Clock::now();
        const double fc0 = threadCpuSeconds();
        readAndSplit(file);
        floorsCpu.push_back(threadCpuSeconds() - fc0);
        floors.push_back(std::chrono::duration<double>(Clock::now() - f0).count());
        state.ResumeTiming();

        const long long base = g_live.load();
        g_peak.store(base);
        const auto l0 = Clock::now();
        const double lc0 = threadCpuSeconds();
        const LoadResult r = rich ? LoadRichDataFile(t.records, t.mirror, t.count, ctx, colours)
                                  : LoadPlainDataFile(t.records, t.mirror, t.count, ctx);
        loadsCpu.push_back(threadCpuSeconds() - lc0);
        loads.push_back(std::chrono::duration<double>(Clock::now() - l0).count());
        benchmark::DoNotOptimize(r);
        peak = std::max(peak, g_peak.load() - base);
    }
    const long long size = rich ? f.richSize : f.plainSize;
    state.counters["records"] = t.count;
    state.counters["fileBytes"] = static_cast<double>(size);
    state.counters["perFloor"] = median(floors) > 0 ? median(loads) / median(floors) : 0;
    state.counters["perFloorCpu"] = median(floorsCpu) > 0 ? median(loadsCpu) / median(floorsCpu) : 0;
    state.SetBytesProcessed(state.iterations() * size);
    if (kHeapCounted)
        state.counters["peakHeapPerFileSize"] = static_cast<double>(peak) / static_cast<double>(size);
}

void loadFloor(benchmark::State &state, bool rich)
{
    Files &f = files();
    const QString path = rich ? f.rich : f.plain;
    for (auto _ : state)
        benchmark::DoNotOptimize(readAndSplit(path));
    state.SetBytesProcessed(state.iterations() * (rich ? f.richSize : f.plainSize));
}

// A rich load whose colour step runs: the stored article colour differs from the current one, so every
// colour-table entry of the file is replaced and the file written back. Each round swaps the two colours, on
// a copy of its own so the other rounds keep their file.
void BM_LoadRichRecoloured(benchmark::State &state)
{
    Files &f = files();
    const QString copy = f.dir.filePath(QStringLiteral("Recolour.hyrc"));
    QFile::remove(copy);
    QFile::copy(f.rich, copy);
    std::string path = cp932::encode(copy);
    ProfileFile settings(f.dir.filePath(QStringLiteral("Hiyomi.INI")));
    Tables t;
    const LoadContext ctx { path, f.dir.path(), settings };
    COLORREF stored = 16384;
    for (auto _ : state) {
        const COLORREF next = stored == 16384 ? rgbColor(200, 0, 0) : 16384;
        const LoadResult r
            = LoadRichDataFile(t.records, t.mirror, t.count, ctx, RichColourState { 1, next, 0, 0 });
        benchmark::DoNotOptimize(r);
        stored = next;
    }
    state.SetBytesProcessed(state.iterations() * f.richSize);
}

// Only finding the line ends, nothing kept: a reference for how much of a load is the making of strings.
void loadLineEnds(benchmark::State &state, bool rich)
{
    Files &f = files();
    const QString path = rich ? f.rich : f.plain;
    for (auto _ : state) {
        const std::string text = readRaw(path);
        std::vector<std::string_view> ends;
        ends.reserve(3002);
        std::size_t pos = 0;
        for (std::size_t cr; (cr = text.find('\r', pos)) != std::string_view::npos; pos = cr + 2)
            ends.push_back(std::string_view(text).substr(pos, cr - pos));
        benchmark::DoNotOptimize(ends.data());
    }
    state.SetBytesProcessed(state.iterations() * (rich ? f.richSize : f.plainSize));
}

void saveBench(benchmark::State &state, bool rich)
{
    Files &f = files();
    std::string path = cp932::encode(rich ? f.rich : f.plain);
    ProfileFile settings(f.dir.filePath(QStringLiteral("Hiyomi.INI")));
    Tables t;
    const LoadContext ctx { path, f.dir.path(), settings };
    rich ? LoadRichDataFile(t.records, t.mirror, t.count, ctx, RichColourState { 1, 16384, 0, 0 })
         : LoadPlainDataFile(t.records, t.mirror, t.count, ctx);
    const DataFileTarget target { path, rich ? 1 : 0, false, 16384 };
    for (auto _ : state) {
        const SaveResult r = SaveDataFile(t.records, target);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(state.iterations() * (rich ? f.richSize : f.plainSize));
}

void saveFloor(benchmark::State &state, bool rich, bool sync)
{
    Files &f = files();
    const QString path = rich ? f.rich : f.plain;
    const std::string bytes = readRaw(path);
    const QString other = path + QStringLiteral(".floor");
    for (auto _ : state)
        writeRaw(other, bytes, sync);
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(bytes.size()));
}

void BM_LoadPlain(benchmark::State &s)
{
    loadBench(s, false);
}
void BM_LoadPlainFloor(benchmark::State &s)
{
    loadFloor(s, false);
}
void BM_LoadPlainLineEnds(benchmark::State &s)
{
    loadLineEnds(s, false);
}
void BM_LoadRich(benchmark::State &s)
{
    loadBench(s, true);
}
void BM_LoadRichFloor(benchmark::State &s)
{
    loadFloor(s, true);
}
void BM_LoadRichLineEnds(benchmark::State &s)
{
    loadLineEnds(s, true);
}
void BM_SavePlain(benchmark::State &s)
{
    saveBench(s, false);
}
void BM_SavePlainFloor(benchmark::State &s)
{
    saveFloor(s, false, false);
}
void BM_SavePlainFloorFsync(benchmark::State &s)
{
    saveFloor(s, false, true);
}
void BM_SaveRich(benchmark::State &s)
{
    saveBench(s, true);
}
void BM_SaveRichFloor(benchmark::State &s)
{
    saveFloor(s, true, false);
}
void BM_SaveRichFloorFsync(benchmark::State &s)
{
    saveFloor(s, true, true);
}

BENCHMARK(BM_LoadPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPlainFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPlainLineEnds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadRich)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadRichFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadRichLineEnds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadRichRecoloured)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePlainFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePlainFloorFsync)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveRich)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveRichFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveRichFloorFsync)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A 3000-record file brings the line-count warning; nobody is there to answer it.
    msgbox::setHandler([](const msgbox::Request &) { return int(msgbox::IdOk); });
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
