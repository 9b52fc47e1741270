/*
 * Tests how StyleValues reads and writes a ProfileFile in a temporary directory. The checks cover
 * the defaults from an empty file, the exact keys and order written to each section with only the
 * colour set in force, how MojiSize and Toumeido are clamped on write and by bound(), and how an
 * odd DarkColors value is taken as on. keysOf lists a section's keys in the order readSection
 * returns them, so the ordering checks are exact.
 */
#include "dialogs/StyleValues.h"

#include "page/ColourKeys.h"
#include "platform/Cp932.h"
#include "platform/ProfileFile.h"
#include "tests/common/TempDir.h"
#include "tests/dialogs/StyleSettingsDefaults.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> keysOf(const ProfileFile &ini, const char *section)
{
    std::vector<std::string> keys;
    for (const auto &e : ini.readSection(section))
        keys.push_back(e.first);
    return keys;
}

} // namespace

TEST(StyleValues, EmptyFileReadsTheDefaults)
{
    TempDir dir;
    const ProfileFile ini(dir.file("Hiyomi.INI"));
    StyleValues v;
    // Set to a non-default value first, so the equality below proves that read overwrote it.
    v.Nengetsu = 3;
    v.read(ini);
    EXPECT_EQ(v, StyleValues());
    expectStyleDefaults(v);
    EXPECT_EQ(v.Color, 4259584u);
    EXPECT_EQ(v.colours, colourkeys::defaultSets(false));
}

TEST(StyleValues, WritesEveryKeyButTheModeInOrderAndOnlyTheSetInForce)
{
    for (int dark : { 0, 1 }) {
        SCOPED_TRACE(dark);
        TempDir dir;
        ProfileFile ini(dir.file("Hiyomi.INI"));
        // A key of the set not in force, which write must leave in place with its "42".
        ini.writeString("Hyouji", dark ? "BGCKongetsu" : "BGCKongetsu-d", "42"); // the other set
        StyleValues v;
        v.DarkColors = dark;
        v.Nengetsu = 6;
        v.KijiFont = cp932::encode(u"ＭＳ 明朝");
        v.Toumeido = 35;
        v.colours[ColourSets::Saraigetsu].saturday = 99;
        v.Yokugetsu = 1;
        ASSERT_TRUE(v.write(ini));

        const std::string d = dark ? "-d" : "";
        // The other set's key comes first because it was already in the file. With dark at 1 every
        // colour key ends in "-d".
        std::vector<std::string> hyouji = { dark ? "BGCKongetsu" : "BGCKongetsu-d", "Nengetsu", "Youbi",
            "Font", "CharSet", "KijiFont", "KijiCharSet", "KijiFontSize", "MemoFont", "MemoCharSet",
            "MemoFontSize", "Honjitsu", "Raised", "DarkColors", "Color" + d };
        // Four months by six prefixes gives 24 colour keys, after Color and before Toumeido.
        for (const char *m : { "Sengetsu", "Kongetsu", "Raigetsu", "Saraigetsu" })
            for (const char *p : { "BGC", "MojiC", "SundayC", "SaturdayC", "TokuteibiC", "KijiC" })
                hyouji.push_back(std::string(p) + m + d);
        hyouji.push_back("Toumeido");
        hyouji.push_back("Jikoku");
        EXPECT_EQ(keysOf(ini, "Hyouji"), hyouji);
        // RichMode is absent from Settings: write leaves the mode key alone.
        EXPECT_EQ(keysOf(ini, "Settings"),
            (std::vector<std::string> { "TsukiUpward", "KijiOrikaeshi", "TitleBar", "TrayIcon", "Hatabi",
                "MarkGazo", "Nenkan", "NenkanMin", "NenkanToumei", "Yokugetsu", "FileBackup" }));
        EXPECT_EQ(keysOf(ini, "Popup"), (std::vector<std::string> { "Popup", "MojiSize" }));
        EXPECT_EQ(keysOf(ini, "Monday"), (std::vector<std::string> { "Monday" }));
        EXPECT_EQ(ini.readString("Hyouji", dark ? "BGCKongetsu" : "BGCKongetsu-d"), "42");

        StyleValues back;
        back.read(ini);
        EXPECT_EQ(back, v);
    }
}

TEST(StyleValues, NumbersOutsideTheirControlsRangeAreNeverWritten)
{
    struct Case
    {
        int mojiSize, toumeido, mojiWritten, toumeidoWritten;
    };
    const Case cases[] = {
        { 0, -5, 6, 0 }, { 5, 0, 6, 0 }, { 16, 100, 16, 100 }, { 100, 101, 99, 100 },
        { 400000000, 255, 99, 100 }, // × 6 would overflow an int
    };
    for (const Case &c : cases) {
        TempDir dir;
        ProfileFile ini(dir.file("Hiyomi.INI"));
        StyleValues v;
        v.MojiSize = c.mojiSize;
        v.Toumeido = c.toumeido;
        ASSERT_TRUE(v.write(ini));
        EXPECT_EQ(ini.readInt("Popup", "MojiSize", -1), c.mojiWritten) << c.mojiSize;
        EXPECT_EQ(ini.readInt("Hyouji", "Toumeido", -1), c.toumeidoWritten) << c.toumeido;
        // bound() gives the same clamped values that write put in the file.
        v.bound();
        EXPECT_EQ(v.MojiSize, c.mojiWritten);
        EXPECT_EQ(v.Toumeido, c.toumeidoWritten);
    }
}

// The dialog opened over DarkColors=2 showed the dark colours with the box unticked, and OK wrote the dark
// colours over the light keys. The switch reads as on: OK writes the dark keys and leaves the light ones.
TEST(StyleValues, AnOddDarkColoursValueLeavesTheLightKeysAlone)
{
    TempDir dir;
    dir.writeText("Hiyomi.INI", "[Hyouji]\nDarkColors=2\nBGCKongetsu=8421631\nMojiCKongetsu=32768\n");
    ProfileFile ini(dir.file("Hiyomi.INI"));
    StyleValues v;
    v.read(ini);
    // The stored 2 is read as 1.
    EXPECT_EQ(v.DarkColors, 1);
    ASSERT_TRUE(v.write(ini));
    EXPECT_EQ(ini.readInt("Hyouji", "DarkColors", -1), 1);
    // The light keys keep the values from the file, because OK wrote the dark set instead.
    EXPECT_EQ(ini.readInt("Hyouji", "BGCKongetsu", -1), 8421631);
    EXPECT_EQ(ini.readInt("Hyouji", "MojiCKongetsu", -1), 32768);
}
