#include "mainwnd/MainSettings.h"
#include "mainwnd/WindowPlacement.h"
#include "platform/Cp932.h"
#include "platform/ProfileFile.h"
#include "tests/common/TempDir.h"
#include "tests/dialogs/StyleSettingsDefaults.h"

#include <gtest/gtest.h>

#include <cstdlib>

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

// The mode, the dark colours and the week start are switches: a hand-edited value other than 0 and 1 once
// loaded one format and wrote the other, drew dark colours under an unticked box, or (Monday=-2) crashed the
// page painter. Anything but 0 reads as on, as the loaders and the annual calendar take it.
TEST(MainSettings, SwitchesReadAnyValueButZeroAsOn)
{
    for (const char *value : { "-6", "-1", "0", "2", "7", "x" }) {
        SCOPED_TRACE(value);
        TempDir dir;
        dir.writeText("Hiyomi.INI",
            std::string("[Settings]\nRichMode=") + value + "\n[Hyouji]\nDarkColors=" + value
                + "\n[Monday]\nMonday=" + value + "\n");
        ProfileFile ini(dir.file("Hiyomi.INI"));
        MainSettings s;
        s.read(ini, "/p");
        const int on = std::string(value) == "0" || std::string(value) == "x" ? 0 : 1;
        EXPECT_EQ(s.RichMode, on);
        EXPECT_EQ(s.DarkColors, on);
        EXPECT_EQ(s.Monday, on);
        EXPECT_EQ(s.FilePath, on ? "/p/Hiyomi.hyrc" : "/p/Hiyomi.CSV");
        EXPECT_EQ(s.colours, ColourSettings::defaults(on == 1));
    }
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

// The whole window, frame and title bar included, lies on the work area: a default one centred by the size
// it gets, a stored one moved in or made smaller.
TEST(WindowPlacement, TheWholeFramedWindowLiesOnTheWorkArea)
{
    TempDir dir;
    struct Case
    {
        const char *name;
        QRect work;
        QMargins frame;
        double scale;
        std::string keys;
        WindowPlacement expected;
        bool centred;
    };
    const QMargins frame(4, 30, 4, 4);
    const Case cases[] = {
        // 192 dpi: a 1920 x 1080 screen is 960 x 540 in the layout's pixels.
        { "192 dpi", QRect(0, 0, 960, 540), frame, 0.9375, "", { 138, 13, 675, 480 }, true },
        { "minimum on a large screen", QRect(0, 0, 1920, 1080), frame, 0.5, "", { 656, 283, 600, 480 },
            true },
        { "panel above", QRect(0, 30, 1280, 994), frame, 1.0, "", { 276, 270, 720, 480 }, true },
        { "stored far down", QRect(0, 0, 1280, 1024), frame, 1.0, "WindowTop=5000\r\n",
            { 276, 510, 720, 480 }, false },
        { "stored far right and large", QRect(0, 0, 1280, 1024), frame, 1.0,
            "WindowLeft=5000\r\nWindowWidth=5000\r\nWindowHeight=5000\r\n", { 672, 255, 600, 735 }, false },
        { "stored under the panel", QRect(0, 30, 1280, 994), frame, 1.0, "WindowLeft=-9\r\nWindowTop=0\r\n",
            { 0, 30, 720, 480 }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dir.writeBytes("p.INI", "[Settings]\r\n" + c.keys);
        const WindowPlacement p
            = WindowPlacement::read(ProfileFile(dir.file("p.INI")), c.work, c.scale, c.frame);
        EXPECT_EQ(p, c.expected) << p.left << "," << p.top << " " << p.width << "x" << p.height;
        const QRect outer = p.rect().marginsAdded(c.frame).translated(c.frame.left(), c.frame.top());
        EXPECT_TRUE(c.work.contains(outer));
        if (c.centred) {
            EXPECT_LE(std::abs((outer.left() - c.work.left()) - (c.work.right() - outer.right())), 1);
            EXPECT_LE(std::abs((outer.top() - c.work.top()) - (c.work.bottom() - outer.bottom())), 1);
        }
    }
}

// A screen of 1280 x 720 at 150 %: 853 x 480 in the layout's pixels, less than the smallest window with its
// frame. The window starts at the top-left corner, never above it: its title bar stays reachable.
TEST(WindowPlacement, OnAWorkAreaSmallerThanTheWindowTheTitleBarStaysOnIt)
{
    TempDir dir;
    const QRect work(0, 0, 853, 480);
    const QMargins frame(4, 30, 4, 4);
    for (const std::string &keys : { std::string(), std::string("WindowTop=-16\r\nWindowLeft=-40\r\n"),
             std::string("WindowTop=900\r\nWindowLeft=900\r\n") }) {
        SCOPED_TRACE(keys);
        dir.writeBytes("p.INI", "[Settings]\r\n" + keys);
        const WindowPlacement p = WindowPlacement::read(ProfileFile(dir.file("p.INI")), work, 0.9375, frame);
        EXPECT_EQ(p.top, 0);
        EXPECT_GE(p.left, 0);
    }
    EXPECT_EQ(
        WindowPlacement::clamp({ 90, 90, 600, 480 }, QSize(500, 400)), (WindowPlacement { 0, 0, 500, 400 }));
}

TEST(WindowPlacement, DefaultsFollowTheScaleAndAreRead)
{
    TempDir dir;
    ProfileFile ini(dir.file("Hiyomi.INI"));
    EXPECT_EQ(WindowPlacement::read(ini, QSize(1280, 1024), 1.0), (WindowPlacement { 280, 272, 720, 480 }));
    EXPECT_EQ(WindowPlacement::defaults(QSize(1920, 1080), 1.25), (WindowPlacement { 510, 240, 900, 600 }));
    // A probe that never ran: scale 0 gives the minimum size, centred as that size.
    EXPECT_EQ(WindowPlacement::read(ini, QSize(1280, 1024), 0.0), (WindowPlacement { 340, 272, 600, 480 }));

    WindowPlacement::write(ini, QRect(-30, 40, 700, 500), 1);
    EXPECT_EQ(ini.readString("Settings", "WindowLeft"), "-30");
    EXPECT_EQ(ini.readInt("Settings", "TrayIcon", 0), 1);
    EXPECT_EQ(WindowPlacement::read(ini, QSize(1280, 1024), 1.0), (WindowPlacement { 0, 40, 700, 500 }));
}
