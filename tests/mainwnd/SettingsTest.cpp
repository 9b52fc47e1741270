#include "mainwnd/MainSettings.h"
#include "mainwnd/WindowPlacement.h"
#include "platform/Cp932.h"
#include "platform/ProfileFile.h"
#include "tests/common/TempDir.h"
#include "tests/dialogs/StyleSettingsDefaults.h"

#include <gtest/gtest.h>

TEST(MainSettings, EmptyFileGivesTheDocumentedDefaults)
{
    TempDir dir;
    dir.writeBytes("Hiyomi.INI", "");
    ProfileFile ini(dir.file("Hiyomi.INI"));
    MainSettings s;
    s.read(ini, "/opt/hiyomi");

    EXPECT_EQ(s.RichMode, 0);
    EXPECT_EQ(s.FilePath, "/opt/hiyomi/Hiyomi.CSV");
    expectStyleDefaults(s);
    EXPECT_EQ(s.HaishokuBango, 3);
    EXPECT_EQ(s.ThumbnailHeight, 80);
    EXPECT_EQ(s.FontName, cp932::encode(u"ＭＳ Ｐゴシック"));
    EXPECT_EQ(s.colours, ColourSettings::defaults(false));
    EXPECT_EQ(s.colours.months[ColourSettings::Kongetsu].background, 0xEFFFEFu);
    EXPECT_EQ(s.colours.today, 0x40FF00u);
}

TEST(MainSettings, RichModeDefaultPathAndDarkDefaults)
{
    TempDir dir;
    dir.writeText("Hiyomi.INI", "[Settings]\nRichMode=1\n[Hyouji]\nDarkColors=1\nBGCKongetsu=123\n");
    ProfileFile ini(dir.file("Hiyomi.INI"));
    MainSettings s;
    s.read(ini, "/p");
    EXPECT_EQ(s.FilePath, "/p/Hiyomi.hyrc");
    // The light key is not the dark set's: the dark default holds.
    EXPECT_EQ(s.colours.months[ColourSettings::Kongetsu].background, 0x510000u);
    EXPECT_EQ(s.colours.months[ColourSettings::Kongetsu].specificDay, 0xFF80FFu);
    EXPECT_EQ(s.colours.today, 0x80FF80u);
}

TEST(MainSettings, DamagedFileReadsWhatItCanAndDefaultsTheRest)
{
    TempDir dir;
    dir.writeBytes("Hiyomi.INI",
        std::string("garbage without section\r\n=5\r\n[Hyouji]\r\n"
                    "Honjitsu=4\r\nNengetsu=abc\r\nBGCSengetsu=255\r\n\xff\xfe=\r\n"
                    "[Popup]\r\nMojiSize=-3x\r\n"));
    ProfileFile ini(dir.file("Hiyomi.INI"));
    MainSettings s;
    s.read(ini, "/p");
    EXPECT_EQ(s.Honjitsu, 4);
    EXPECT_EQ(s.Nengetsu, 0); // no digits
    EXPECT_EQ(s.colours.months[ColourSettings::Sengetsu].background, 255u);
    EXPECT_EQ(s.MojiSize, -3);
    EXPECT_EQ(s.Jikoku, 2);
}

TEST(MainSettings, ColourSetFollowsTheMonthOffset)
{
    const ColourSettings c = ColourSettings::defaults(false);
    EXPECT_EQ(c.forOffset(-5).background, 0xEFEFEFu);
    EXPECT_EQ(c.forOffset(0).background, 0xEFFFEFu);
    EXPECT_EQ(c.forOffset(1).background, 0xEFEFFFu);
    EXPECT_EQ(c.forOffset(7).background, 0xFFEFEFu);
    EXPECT_EQ(colourKey("BGC", ColourSettings::Raigetsu, true), "BGCRaigetsu-d");
}

struct PlacementCase
{
    int left, top, width, height; // stored (or INT_MIN for none)
    int wl, wt, ww, wh; // expected
};

TEST(WindowPlacement, ClampsToTheWorkArea)
{
    const QSize work(1280, 1024);
    const PlacementCase cases[] = {
        { 280, 272, 720, 480, 280, 272, 720, 480 },
        { -50, 10, 720, 480, 0, 10, 720, 480 },
        { 100, 100, 300, 200, 100, 100, 600, 480 },
        { 1000, 900, 720, 480, 680, 544, 600, 480 },
        { 0, 0, 5000, 5000, 0, 0, 1280, 1024 },
        { -2000, -1, 0, 0, 0, 0, 600, 480 },
    };
    for (const PlacementCase &c : cases) {
        const WindowPlacement p = WindowPlacement::clamp({ c.left, c.top, c.width, c.height }, work);
        EXPECT_EQ(p, (WindowPlacement { c.wl, c.wt, c.ww, c.wh })) << c.left << "," << c.top;
    }
}

TEST(WindowPlacement, DefaultsFollowTheScaleAndAreRead)
{
    TempDir dir;
    ProfileFile ini(dir.file("Hiyomi.INI"));
    EXPECT_EQ(WindowPlacement::read(ini, QSize(1280, 1024), 1.0), (WindowPlacement { 280, 272, 720, 480 }));
    EXPECT_EQ(WindowPlacement::defaults(QSize(1920, 1080), 1.25), (WindowPlacement { 510, 240, 900, 600 }));
    // A probe that never ran: scale 0 gives the minimum size.
    EXPECT_EQ(WindowPlacement::read(ini, QSize(1280, 1024), 0.0), (WindowPlacement { 640, 512, 600, 480 }));

    WindowPlacement::write(ini, QRect(-30, 40, 700, 500), 1);
    EXPECT_EQ(ini.readString("Settings", "WindowLeft"), "-30");
    EXPECT_EQ(ini.readInt("Settings", "TrayIcon", 0), 1);
    EXPECT_EQ(WindowPlacement::read(ini, QSize(1280, 1024), 1.0), (WindowPlacement { 0, 40, 700, 500 }));
}
