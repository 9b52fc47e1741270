// Reading the settings file when it has grown large: many data files, each with a full section of specific
// days. One key read, the set of keys the main window reads at start, and the style dialog's write.
#include "dialogs/StyleValues.h"
#include "mainwnd/MainSettings.h"
#include "platform/Cp932.h"
#include "platform/FileIo.h"
#include "platform/ProfileFile.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <string>

namespace {

constexpr std::size_t kTargetBytes = 3 * 1024 * 1024;

// The main window's own sections first (as a first run writes them), then the specific-day sections of
// many data files until the file is 3 MB.
std::string makeSettings(std::string *lastSection)
{
    std::string s;
    s += "[Settings]\r\nRichMode=0\r\nFilePath=/home/user/Hiyomi.CSV\r\nTitleBar=1\r\nTrayIcon=0\r\n"
         "FileBackup=1\r\nThumbnailHeight=80\r\n";
    s += "[Hyouji]\r\nNengetsu=1\r\nYoubi=0\r\n";
    s += "Font=" + cp932::encode(u"ＭＳ Ｐゴシック") + "\r\nKijiFontSize=12\r\nDarkColors=0\r\n";
    s += "BGCKongetsu=15728623\r\nMojiCKongetsu=16384\r\nToumeido=0\r\n";
    s += "[Popup]\r\nPopup=1\r\nMojiSize=16\r\n";
    s += "[WindowPos]\r\nLeft=100\r\nTop=100\r\n";
    const std::string day = cp932::encode(u",1,1,元日の集まり,#19880101-21181231,,,0,0");
    int file = 0;
    while (s.size() < kTargetBytes) {
        const std::string section = "Tokuteibi@/home/user/diary/" + std::to_string(file++) + "/Hiyomi.CSV";
        s += '[';
        s += section;
        s += "]\r\n";
        for (int k = 0; k < 100; ++k) {
            if (k < 10)
                s += '0';
            s += std::to_string(k);
            s += "=2024";
            s += day;
            s += "\r\n";
        }
        *lastSection = section;
    }
    // Sections written last by the other program, after every specific-day section.
    s += "[Insatsu]\r\nHaishokuBango=3\r\nFontSize=12\r\n";
    s += "[YearCalPos]\r\nLeft=10\r\nTop=10\r\n";
    return s;
}

struct Fixture
{
    QTemporaryDir dir;
    QString path;
    std::string contents;
    std::string lastSection;
    Fixture()
    {
        path = dir.filePath(QStringLiteral("Hiyomi.INI"));
        contents = makeSettings(&lastSection);
        fileio::writeFileAtomic(path, contents);
    }
    // The other program's write: a section more at the end, different each round.
    void changeOnDisk(int round)
    {
        fileio::writeFileAtomic(path, contents + "[Other]\r\nRound=" + std::to_string(round) + "\r\n");
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// A key of the last specific-day section: every byte before it must be passed over.
void BM_ReadOneKey(benchmark::State &state)
{
    Fixture &f = fixture();
    const ProfileFile ini(f.path);
    for (auto _ : state)
        benchmark::DoNotOptimize(ini.readString(f.lastSection, "99", {}, 1024));
    state.counters["bytes"] = static_cast<double>(f.contents.size());
}
BENCHMARK(BM_ReadOneKey)->Unit(benchmark::kMillisecond);

// The first read after the other program changed the file.
void BM_ReadOneKeyAfterChange(benchmark::State &state)
{
    Fixture &f = fixture();
    const ProfileFile ini(f.path);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.changeOnDisk(round++);
        state.ResumeTiming();
        benchmark::DoNotOptimize(ini.readString(f.lastSection, "99", {}, 1024));
    }
    fileio::writeFileAtomic(f.path, f.contents);
}
BENCHMARK(BM_ReadOneKeyAfterChange)->Unit(benchmark::kMillisecond);

// Every key the main window reads at start.
void BM_StartupRead(benchmark::State &state)
{
    Fixture &f = fixture();
    const ProfileFile ini(f.path);
    for (auto _ : state) {
        MainSettings settings;
        settings.read(ini, "/home/user");
        benchmark::DoNotOptimize(settings.FilePath.data());
    }
}
BENCHMARK(BM_StartupRead)->Unit(benchmark::kMillisecond);

// The same, as the first reads after the file changed (a program start).
void BM_StartupReadAfterChange(benchmark::State &state)
{
    Fixture &f = fixture();
    const ProfileFile ini(f.path);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.changeOnDisk(round++);
        state.ResumeTiming();
        MainSettings settings;
        settings.read(ini, "/home/user");
        benchmark::DoNotOptimize(settings.FilePath.data());
    }
    fileio::writeFileAtomic(f.path, f.contents);
}
BENCHMARK(BM_StartupReadAfterChange)->Unit(benchmark::kMillisecond);

// Every key the style dialog's OK writes, each one changed (the values alternate between two sets that differ
// in every key), into the large file, as the style command writes them: in one replace.
StyleValues styleValues(bool second)
{
    StyleValues v;
    const int n = second ? 1 : 0;
    v.TsukiUpward = v.KijiOrikaeshi = v.TitleBar = v.TrayIcon = v.Hatabi = v.MarkGazo = n;
    v.Nenkan = v.NenkanMin = v.NenkanToumei = v.Yokugetsu = v.FileBackup = n;
    v.Nengetsu = v.Youbi = n;
    v.Font = v.KijiFont = v.MemoFont = second ? "Arial" : defaultFaceName();
    v.CharSet = v.KijiCharSet = v.MemoCharSet = second ? 0 : 128;
    v.KijiFontSize = v.MemoFontSize = second ? 14 : 12;
    v.Honjitsu = second ? 3 : 2;
    v.Raised = 1 - n;
    v.Toumeido = second ? 20 : 0;
    v.Jikoku = second ? 1 : 2;
    v.Popup = 1 - n;
    v.MojiSize = second ? 18 : 16;
    v.Monday = n;
    v.Color = second ? 255 : 65280;
    for (ColourSet &set : v.colours.sets)
        set = second ? ColourSet { 1, 2, 3, 4, 5, 6 } : ColourSet { 11, 12, 13, 14, 15, 16 };
    return v;
}

void BM_StyleWrite(benchmark::State &state)
{
    Fixture &f = fixture();
    ProfileFile ini(f.path);
    const StyleValues values[2] = { styleValues(false), styleValues(true) };
    int round = 0;
    for (auto _ : state) {
        ProfileFile::Batch batch(ini);
        values[round % 2].write(ini);
        ini.writeInt("Settings", "RichMode", round % 2);
        batch.commit();
        ++round;
    }
    fileio::writeFileAtomic(f.path, f.contents);
}
BENCHMARK(BM_StyleWrite)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
