/*
 * Tests that colour keys map each kind of colour, relative month and light or dark mode to a
 * profile key name and a default colour. They also test that a written dark set reads back whole.
 * The first test checks the names, the defaults and the default sets against one table. The second
 * test writes into a temporary INI file and then checks the keys of the Hyouji section in the
 * order they were written.
 */
#include "page/ColourKeys.h"

#include "platform/ProfileFile.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

using namespace colourkeys;

TEST(ColourKeys, NamesAndDefaultsOfBothSets)
{
    // One row of the table: which colour it is, its profile key, and its default.
    struct Case
    {
        Kind kind;
        int relative;
        bool dark;
        const char *key;
        COLORREF def;
    };
    const Case cases[] = {
        { Background, ColourSets::Sengetsu, false, "BGCSengetsu", 15724527 },
        { Text, ColourSets::Kongetsu, false, "MojiCKongetsu", 16384 },
        { Article, ColourSets::Raigetsu, false, "KijiCRaigetsu", 64 },
        { Background, ColourSets::Saraigetsu, false, "BGCSaraigetsu", 16773103 },
        { SpecificDay, ColourSets::Kongetsu, false, "TokuteibiCKongetsu", 16711935 },
        { Sunday, ColourSets::Sengetsu, true, "SundayCSengetsu-d", 2631935 },
        { Saturday, ColourSets::Raigetsu, true, "SaturdayCRaigetsu-d", 16776960 },
        { Background, ColourSets::Saraigetsu, true, "BGCSaraigetsu-d", 13638 },
        { Article, ColourSets::Kongetsu, true, "KijiCKongetsu-d", 65535 },
        // The page has always drawn this one light pink; every reader now shares it.
        { SpecificDay, ColourSets::Kongetsu, true, "TokuteibiCKongetsu-d", 16744703 },
        { SpecificDay, ColourSets::Raigetsu, true, "TokuteibiCRaigetsu-d", 16711935 },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(key(c.kind, c.relative, c.dark), c.key);
        EXPECT_EQ(defaultColour(c.kind, c.relative, c.dark), c.def) << c.key;
        // The default sets must agree field by field with defaultColour, so both paths to a
        // default give the same value.
        EXPECT_EQ(colourOf(defaultSets(c.dark)[c.relative], c.kind), c.def) << c.key;
    }
    EXPECT_EQ(todayKey(false), "Color");
    EXPECT_EQ(todayKey(true), "Color-d");
    EXPECT_EQ(defaultToday(false), 4259584u);
    EXPECT_EQ(defaultToday(true), 8454016u);
}

TEST(ColourKeys, WritesOnlyTheChosenSetInOrderAndReadsItBack)
{
    TempDir dir;
    ProfileFile ini(dir.file("Hiyomi.INI"));
    ASSERT_TRUE(ini.writeString("Hyouji", "BGCKongetsu", "123"));
    // The lone light key is not read by the dark set.
    EXPECT_EQ(readSets(ini, true), defaultSets(true)); // an empty dark set reads as its defaults
    EXPECT_EQ(read(ini, Background, ColourSets::Kongetsu, false), 123u);

    ColourSets dark = defaultSets(true);
    dark[ColourSets::Raigetsu].article = rgbColor(1, 2, 3);
    ASSERT_TRUE(writeSets(ini, dark, 777, true));
    EXPECT_EQ(readSets(ini, true), dark);
    EXPECT_EQ(readToday(ini, true), 777u);
    // rgbColor(1, 2, 3) is stored as the decimal number 0x030201, which is 197121.
    EXPECT_EQ(ini.readString("Hyouji", "KijiCRaigetsu-d"), "197121");

    // The light set is untouched, and the keys follow the today colour, then month by month.
    const ProfileFile::Entries entries = ini.readSection("Hyouji");
    // The 26 keys are the light key written first, then Color-d, then four months of six keys
    // each.
    ASSERT_EQ(entries.size(), 26u);
    EXPECT_EQ(entries[0], (std::pair<std::string, std::string> { "BGCKongetsu", "123" }));
    EXPECT_EQ(entries[1].first, "Color-d");
    EXPECT_EQ(entries[2].first, "BGCSengetsu-d");
    EXPECT_EQ(entries[7].first, "KijiCSengetsu-d");
    // Indexes 2 to 7 hold the six Sengetsu keys, so Kongetsu starts at index 8.
    EXPECT_EQ(entries[8].first, "BGCKongetsu-d");
    EXPECT_EQ(entries[25].first, "KijiCSaraigetsu-d");
}
