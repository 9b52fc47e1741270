// Building a month page and committing it, over a full table: 3000 records, of which 100 belong to specific
// days of every kind (with shifts, application periods, exclusion days and excluded months).
#include "page/MonthPage.h"
#include "platform/MessageBox.h"
#include "records/Words.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <string>

namespace {

// Pads to two digits: 5 gives "05", 12 stays "12"; a value of 100 or more would give three
// characters.
std::string two(int n)
{
    return n < 10 ? "0" + std::to_string(n) : std::to_string(n);
}

// Built once per benchmark before its timed loop; the constructor fills records, tokuteibi and
// layout, while jogai and settings keep their defaults.
struct Tables
{
    RecordTable records;
    TokuteibiTable tokuteibi;
    JogaiTable jogai;
    PageSettings settings;
    PageLayout layout;

    Tables()
    {
        std::vector<DayRecord> dated;
        std::vector<DayRecord> recurring;
        int entries = 0;
        // Fills one tokuteibi slot and a DayRecord with the same date and text, kept in dated
        // unless the year is kEveryYear. The sixth field is empty for every third entry (0, 3, 6,
        // ...) and entries*4099 otherwise, so entry 4 gets "16396". The loops below call it 100
        // times.
        auto add = [&](std::string y, std::string m, std::string d, std::string shift, std::string period,
                       std::string days, std::string months) {
            TokuteibiEntry &e = tokuteibi[entries];
            const bool oneOff = y != words::kEveryYear;
            const std::string text = "specific day " + std::to_string(entries) + ":::second line";
            e.f = { y, m, d, text, oneOff ? words::kOneOffMarker : "",
                entries % 3 ? std::to_string(entries * 4099) : "", shift, period, days, months,
                "{\\rtf1 " + text + "}" };
            DayRecord r;
            r.f = { y, m, d, text, oneOff ? words::kOneOffMarker : "", "{\\rtf1 " + text + "}" };
            (oneOff ? dated : recurring).push_back(r);
            ++entries;
        };
        for (int i = 0; i < 10; ++i)
            add("2024", "05", two(1 + 3 * i), "", "", "", "");
        // Months cycle 01 to 12 and days step by 7 modulo 28, so i = 5 gives month 06, day 08,
        // shift "u" and a period.
        for (int i = 0; i < 30; ++i)
            add(words::kEveryYear, two(1 + i % 12), two(1 + (i * 7) % 28), i % 2 ? "u" : "d",
                i % 5 == 0 ? "#20200101-20301231" : "", i % 4 == 0 ? ";20240503;20240615;20250101" : "", "");
        // Days 01 to 30, then day 32 in place of 31; shifts cycle u, d, none.
        for (int i = 0; i < 31; ++i)
            add(words::kEveryYear, words::kEveryMonth, two(i == 30 ? 32 : i + 1),
                i % 3 == 0       ? "u"
                    : i % 3 == 1 ? "d"
                                 : "",
                i % 7 == 0 ? "#20240101-20251231" : "", i % 2 ? ";20240505;20240605;20240705" : "",
                i % 6 == 0 ? "*02*08" : "");
        for (int i = 0; i < 7; ++i)
            add(words::kEveryYear, words::kEveryWeek, two(i), "", "", ";20240508;20240522", "");
        const char *nth[] = { words::kNth1, words::kNth2, words::kNth3, words::kNth4 };
        for (int i = 0; i < 22; ++i)
            add(words::kEveryYear, nth[i % 4], two(i % 7), "", i % 3 == 0 ? "#20240101-20241231" : "", "",
                "");
        // Ordinary records around the page's month fill the table, leaving room for the page's days that
        // have none yet (29 to 31 May and the memo), so the commit's table ends at exactly 3000.
        std::vector<DayRecord> ordinary;
        // Each add pushed exactly one record, so dated and recurring hold 100 together, and this
        // loop makes 2896 ordinary records, 2996 in all.
        for (int i = 0; static_cast<int>(ordinary.size() + dated.size() + recurring.size()) < 2996; ++i) {
            DayRecord r;
            // 336 records a year, 12 months of 28 days, so days 29 to 31 never occur; i = 2895
            // gives 2024-08-11.
            const int y = 2016 + i / 336;
            r.f = { std::to_string(y), two(1 + (i / 28) % 12), two(1 + i % 28),
                "diary " + std::to_string(i) + ":::with a second line",
                i % 10 == 0 ? "/p/" + std::to_string(i) + ".jpg" : "",
                "{\\rtf1\\ansi\\ansicpg932 diary " + std::to_string(i)
                    + "\\par:::with a second line\\par:::}" };
            ordinary.push_back(r);
        }
        int n = 0;
        for (auto *v : { &ordinary, &dated, &recurring })
            for (const DayRecord &r : *v)
                records[n++] = r;
        layout.clientWidth = 1000;
        layout.clientHeight = 700;
        layout.columnPitch = 142;
        layout.rowPitch = 105;
        // Six rows of seven slots: x = (s % 7) * 142 + 120, y = 74 + (s / 7) * 105, so slot 8 sits
        // at (262, 179).
        for (int s = 0; s < 42; ++s)
            layout.gridPositions[static_cast<std::size_t>(s)]
                = QPoint((s % 7) * 142 + 120, 67 + (s / 7) * 105 + 7);
    }
    // Points into this object, so it is valid only while the Tables lives.
    PageTables view() const { return { &records, &tokuteibi, &jogai }; }
};

void BM_FillMainPagePlain(benchmark::State &state)
{
    Tables t;
    MonthPage page;
    for (auto _ : state) {
        fillMainPage(page, t.view(), t.settings, { 2024, 4, 10 }, 0, t.layout);
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(BM_FillMainPagePlain)->Unit(benchmark::kMicrosecond);

void BM_FillMainPageRich(benchmark::State &state)
{
    Tables t;
    // Differs from the plain benchmark only in m_RichMode.
    t.settings.m_RichMode = 1;
    MonthPage page;
    for (auto _ : state) {
        fillMainPage(page, t.view(), t.settings, { 2024, 4, 10 }, 0, t.layout);
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(BM_FillMainPageRich)->Unit(benchmark::kMicrosecond);

// The same rich page filled again, as a month step back or a refill after a save finds it: the cells built
// by the first fill are kept.
void BM_FillMainPageRichKept(benchmark::State &state)
{
    Tables t;
    t.settings.m_RichMode = 1;
    MonthPage page;
    RichCellCache kept;
    // This untimed first fill populates kept, so every timed round finds its cells already built.
    fillMainPage(page, t.view(), t.settings, { 2024, 4, 10 }, 0, t.layout, &kept);
    for (auto _ : state) {
        fillMainPage(page, t.view(), t.settings, { 2024, 4, 10 }, 0, t.layout, &kept);
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(BM_FillMainPageRichKept)->Unit(benchmark::kMicrosecond);

void BM_BuildPrintPage(benchmark::State &state)
{
    Tables t;
    PrintSettings s;
    PrintPage page;
    for (auto _ : state) {
        buildPrintPage(page, t.view(), s, 2024, 4, 0, t.layout.gridPositions);
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(BM_BuildPrintPage)->Unit(benchmark::kMicrosecond);

// Every day cell and the memo typed, committed into the full table (the limit message never shows: the
// page's own dates are all present).
void BM_CommitFullPage(benchmark::State &state)
{
    Tables t;
    MonthPage page;
    fillMainPage(page, t.view(), t.settings, { 2024, 4, 10 }, 0, t.layout);
    CellTexts cells;
    // Each slot starts from its saved text; slots with a day and the memo slot get two typed lines
    // appended.
    for (int i = 0; i < MonthPage::kCells; ++i) {
        cells.plain[i] = page.m_cells[i].m_savedPlain;
        if (page.dayOfSlot(i) > 0 || i == MonthPage::kMemoSlot)
            cells.plain[i] += "typed text of cell " + std::to_string(i) + "\r\nand one more line";
    }
    RecordTable mirror;
    int boxes = 0;
    // Answers OK to any message and counts it; the handler is cleared after the loop because it
    // refers to the local boxes.
    msgbox::setHandler([&boxes](const msgbox::Request &) {
        ++boxes;
        return int(msgbox::IdOk);
    });
    for (auto _ : state) {
        const CommitResult r = commitMonthPage(t.records, mirror, page, cells, false);
        benchmark::DoNotOptimize(r);
    }
    msgbox::setHandler({});
    state.counters["records"] = t.records.count();
    state.counters["messages"] = boxes;
}
BENCHMARK(BM_CommitFullPage)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication exists, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
