/*
 * Tests the album's pure logic: how AlbumModel splits, reorders, adds and drops image paths under
 * a limit of 100 images, which paths the data file cannot hold, the album window's title, choice
 * of window, opacity and stored placement, and where a popup box lands and how far its text
 * shrinks. Models are built from semicolon lists with a file-existence callback, and placements
 * are written and read back through a ProfileFile in a temporary folder.
 */
#include "dialogs/AlbumModel.h"
#include "dialogs/AlbumPlacement.h"
#include "dialogs/PopupGeometry.h"
#include "platform/ProfileFile.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Denies every path, so split strips each "][" from every path, as the bracket cases below expect.
AlbumModel::ExistsFn noFiles()
{
    return [](const std::string &) { return false; };
}

AlbumModel albumOf(const std::string &list)
{
    AlbumModel m;
    m.split(list, noFiles());
    return m;
}

// Names prefix0.jpg up to prefix(n-1).jpg, e.g. p0.jpg, p1.jpg, p2.jpg for n = 3.
std::vector<std::string> paths(int n, const char *prefix = "p")
{
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i)
        v.push_back(prefix + std::to_string(i) + ".jpg");
    return v;
}

// Joins with ";" and no leading or trailing separator: joined(3) is "p0.jpg;p1.jpg;p2.jpg".
std::string joined(int n)
{
    std::string s;
    for (const std::string &p : paths(n))
        s += (s.empty() ? "" : ";") + p;
    return s;
}

} // namespace

TEST(AlbumModel, SplitGivesSlotsListAndSelection)
{
    struct Case
    {
        const char *list;
        std::vector<std::string> expected;
        const char *cleaned;
        const char *selPath;
    } cases[] = {
        { "a.jpg;b.jpg;c.jpg", { "a.jpg", "b.jpg", "c.jpg" }, "a.jpg;b.jpg;c.jpg", "" },
        { "a.jpg", { "a.jpg" }, "a.jpg", "a.jpg" }, // one image selects itself
        { "a.jpg;", { "a.jpg" }, "a.jpg", "a.jpg" },
        // No phantom empty slot: the window and the stored list agree.
        { ";a.jpg", { "a.jpg" }, "a.jpg", "a.jpg" },
        { "a.jpg;;b.jpg", { "a.jpg", "b.jpg" }, "a.jpg;b.jpg", "" },
        { "/x/a][b.jpg;c.jpg", { "/x/ab.jpg", "c.jpg" }, "/x/ab.jpg;c.jpg", "" },
        { "", {}, "", "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.list);
        const AlbumModel m = albumOf(c.list);
        EXPECT_EQ(m.images(), c.expected);
        EXPECT_EQ(m.imageList(), c.cleaned);
        // selIndex is 0 in every case, even for the empty list, while selPath names an image only
        // when the list holds exactly one.
        EXPECT_EQ(m.selIndex(), 0);
        EXPECT_EQ(m.selPath(), c.selPath);
    }
}

TEST(AlbumModel, ARealPathHoldingBracketsKeepsThem)
{
    AlbumModel m;
    // Only the first path exists, so its brackets stay while the missing x][y.jpg loses its "][".
    m.split("/photos/[2024][summer]/a.jpg;/gone/x][y.jpg",
        [](const std::string &p) { return p == "/photos/[2024][summer]/a.jpg"; });
    EXPECT_EQ(m.imageList(), "/photos/[2024][summer]/a.jpg;/gone/xy.jpg");
}

TEST(AlbumModel, AListPastAHundredKeepsEveryPathThroughChanges)
{
    // 101 stored paths are past the limit yet all kept: earlier on index 1 swaps the first two
    // without trimming, and p100.jpg survives the rewrite.
    AlbumModel m = albumOf(joined(101));
    EXPECT_EQ(m.imageCount(), 101);
    EXPECT_TRUE(m.isFull());
    m.select(1);
    ASSERT_TRUE(m.earlier());
    EXPECT_EQ(m.imageCount(), 101);
    EXPECT_NE(m.imageList().find("p100.jpg"), std::string::npos);
    // Once full, add and drop both refuse even a single new path.
    EXPECT_FALSE(m.add("new.jpg"));
    EXPECT_TRUE(m.drop({ "new.jpg" }).refusedFull);
}

TEST(AlbumModel, DropOntoNinetyEightTakesTwoThenRefuses)
{
    AlbumModel m = albumOf(joined(98));
    // 98 plus 5 dropped paths: only d0 and d1 fit, reachedLimit says the rest were left out, and
    // they are appended after the existing list.
    const auto r = m.drop(paths(5, "d"));
    EXPECT_TRUE(r.changed);
    EXPECT_TRUE(r.reachedLimit);
    EXPECT_EQ(m.imageCount(), 100);
    EXPECT_EQ(m.images()[98], "d0.jpg");
    EXPECT_EQ(m.images()[99], "d1.jpg");
    EXPECT_EQ(m.imageList(), joined(98) + ";d0.jpg;d1.jpg");

    // A drop onto a full album reports refusedFull with changed false and leaves the count at 100.
    const auto again = m.drop({ "e.jpg" });
    EXPECT_TRUE(again.refusedFull);
    EXPECT_FALSE(again.changed);
    EXPECT_EQ(m.imageCount(), 100);
}

TEST(AlbumModel, DropSelectionFollowsTheRules)
{
    // Into an empty album: several files frame the first without choosing its path; one file chooses it.
    AlbumModel several = albumOf("");
    several.drop({ "a.jpg", "b.jpg" });
    EXPECT_EQ(several.selIndex(), 0);
    EXPECT_EQ(several.selPath(), "");
    AlbumModel one = albumOf("");
    one.drop({ "a.jpg" });
    EXPECT_EQ(one.selPath(), "a.jpg");

    // After delete all nothing is framed, and the selected-image commands do nothing until a click.
    AlbumModel m = albumOf("a.jpg;b.jpg");
    ASSERT_TRUE(m.deleteAll());
    EXPECT_EQ(m.imageList(), "");
    EXPECT_EQ(m.selIndex(), -1);
    // After deleteAll the selection stays at -1 even when several files are dropped, unlike a
    // fresh empty album, which frames index 0.
    m.drop({ "c.jpg", "d.jpg", "e.jpg" });
    EXPECT_EQ(m.selIndex(), -1);
    EXPECT_FALSE(m.deleteSelected());
    EXPECT_FALSE(m.earlier());
    EXPECT_FALSE(m.later());
    // Selecting e.jpg at index 2 and moving it earlier swaps it with d.jpg.
    m.select(2);
    EXPECT_TRUE(m.earlier());
    EXPECT_EQ(m.imageList(), "c.jpg;e.jpg;d.jpg");
}

TEST(AlbumModel, DeleteEarlierLaterAtTheEnds)
{
    AlbumModel m = albumOf("a;b;c");
    // No click yet: the framed first image is the one deleted.
    ASSERT_TRUE(m.deleteSelected());
    // The selection stays at index 0 and now frames b.
    EXPECT_EQ(m.imageList(), "b;c");
    EXPECT_EQ(m.selIndex(), 0);
    EXPECT_EQ(m.selPath(), "b");

    EXPECT_FALSE(m.earlier()); // first image
    m.select(1);
    EXPECT_FALSE(m.later()); // last image
    // Deleting c, the last image, moves the selection back onto b at index 0.
    ASSERT_TRUE(m.deleteSelected());
    EXPECT_EQ(m.selIndex(), 0);
    EXPECT_EQ(m.selPath(), "b");
    ASSERT_TRUE(m.deleteSelected());
    EXPECT_EQ(m.imageCount(), 0);
    EXPECT_EQ(m.imageList(), "");
    EXPECT_EQ(m.selPath(), "");
    // On an empty album both deletes report no change.
    EXPECT_FALSE(m.deleteSelected());
    EXPECT_FALSE(m.deleteAll());

    AlbumModel n = albumOf("a;b;c");
    n.select(0);
    // later swaps a with b, and the selection follows a to index 1.
    ASSERT_TRUE(n.later());
    EXPECT_EQ(n.imageList(), "b;a;c");
    EXPECT_EQ(n.selIndex(), 1);
    EXPECT_EQ(n.selPath(), "a");
}

TEST(AlbumModel, AddSelectsTheNewImage)
{
    AlbumModel m = albumOf("a;b");
    ASSERT_TRUE(m.add("c"));
    EXPECT_EQ(m.imageList(), "a;b;c");
    EXPECT_EQ(m.selIndex(), 2);
    EXPECT_EQ(m.selPath(), "c");
}

TEST(AlbumModel, PathsTheDataFileCannotHoldAreNamed)
{
    // Brackets and Japanese text pass; ";" would split the stored list, emoji and Hangul have no
    // CP932 bytes, and CR or LF would break the data file's line.
    EXPECT_EQ(albumPathProblem(QStringLiteral(u"/home/u/写真/a.jpg")), AlbumPathProblem::None);
    EXPECT_EQ(albumPathProblem(QStringLiteral(u"/home/u/[a][b]/x.jpg")), AlbumPathProblem::None);
    EXPECT_EQ(albumPathProblem(QStringLiteral(u"/home/u/a;b.jpg")), AlbumPathProblem::HasSeparator);
    EXPECT_EQ(albumPathProblem(QStringLiteral(u"/home/u/😀.jpg")), AlbumPathProblem::NotCp932);
    EXPECT_EQ(albumPathProblem(QStringLiteral(u"/home/u/한국.jpg")), AlbumPathProblem::NotCp932);
    EXPECT_EQ(albumPathProblem(QStringLiteral(u"/home/u/a\rb.png")), AlbumPathProblem::HasLineBreak);
    EXPECT_EQ(albumPathProblem(QStringLiteral(u"/home/u/a\nb.png")), AlbumPathProblem::HasLineBreak);
}

TEST(AlbumTitle, EraOrWesternYear)
{
    // nengetsu 1 and 3 give the era year, 0 and 2 the western year; day 99 gives メモ in place of a
    // day. Unlike the month titles, an era's first year is written as 1, so 1 May 2019 is 令和1 and
    // 30 April is 平成31.
    struct Case
    {
        int nengetsu, year, month0, day;
        const char16_t *title;
    } cases[] = {
        { 0, 2024, 4, 10, u"2024年5月10日" },
        { 1, 2024, 4, 99, u"令和6年5月メモ" },
        { 3, 2018, 11, 31, u"平成30年12月31日" },
        { 1, 2019, 4, 1, u"令和1年5月1日" },
        { 1, 2019, 3, 30, u"平成31年4月30日" },
        { 1, 1989, 0, 8, u"平成1年1月8日" },
        { 2, 2019, 4, 1, u"2019年5月1日" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(albumTitle(c.nengetsu, c.year, c.month0, c.day), QString::fromUtf16(c.title));
}

TEST(AlbumWindows, TwoWindowRule)
{
    struct Case
    {
        bool own1Empty;
        int other1;
        bool own2Empty;
        int other2;
        int window;
    } cases[] = {
        { true, 0, true, 0, 1 }, { false, 0, true, 0, 2 },
        { true, 1, true, 0, 2 }, // the other opener has window 1
        { false, 0, true, 1, 0 }, { true, 1, false, 0, 0 },
        { true, 0, false, 0, 1 }, // window 1 closed again, window 2 still open
    };
    // In every case window 1 is given when own1Empty holds and other1 is 0, else window 2 on the
    // same terms for its pair, else 0.
    for (const Case &c : cases)
        EXPECT_EQ(chooseAlbumWindow(c.own1Empty, c.other1, c.own2Empty, c.other2), c.window);
}

TEST(AlbumWindows, AlphaFromTransparency)
{
    // Opacity runs from 255 at 0 % down to 1 at 100 %, never reaching 0; 50 gives 128, and values
    // past either end are held there.
    EXPECT_EQ(albumAlpha(0), 255);
    EXPECT_EQ(albumAlpha(50), 128);
    EXPECT_EQ(albumAlpha(100), 1);
    EXPECT_EQ(albumAlpha(250), 1); // out of the slider's range: held at 100 %
    EXPECT_EQ(albumAlpha(-5), 255);
}

TEST(AlbumPlacement, DefaultsStoredValuesAndTheScreen)
{
    TempDir dir;
    ProfileFile ini(dir.file("Hiyomi.INI"));
    const QRect screen(0, 0, 1200, 800);
    // With nothing stored, window 1 is 172 high on the 800-pixel screen, so its top is 800 - 172 =
    // 628, and it takes the left 599 pixels; window 2 starts at 600.
    EXPECT_EQ(albumplacement::read(ini, 1, screen), QRect(0, 628, 599, 172)); // moved up until it fits
    EXPECT_EQ(albumplacement::read(ini, 2, screen).left(), 600);

    albumplacement::write(ini, 1, QRect(100, 200, 300, 150));
    EXPECT_EQ(albumplacement::read(ini, 1, screen), QRect(100, 200, 300, 150));
    EXPECT_EQ(ini.readString("Settings", "AlbumWndWidth1"), "300");

    // Stored off the screen or larger than it: brought back within reach.
    albumplacement::write(ini, 2, QRect(-10, 5000, 3000, 150));
    // write stores the top as given; read then clamps: the width of 3000 shrinks to the screen's
    // 1200, the left becomes 0 and the top 800 - 150 = 650.
    EXPECT_EQ(ini.readString("Settings", "AlbumWndTop2"), "5000");
    EXPECT_EQ(albumplacement::read(ini, 2, screen), QRect(0, 650, 1200, 150));
    albumplacement::write(ini, 2, QRect(-20000, 0, 100000, 10));
    // write itself limits the left to -999 and the width to 9999.
    EXPECT_EQ(ini.readString("Settings", "AlbumWndLeft2"), "-999");
    EXPECT_EQ(ini.readString("Settings", "AlbumWndWidth2"), "9999");
}

// A window the user put on a second screen reopens there; only one that lies on no screen (that screen
// was unplugged, say) is brought onto the primary screen.
TEST(AlbumPlacement, KeepsAWindowOnAnyScreenAndBringsBackOneOnNone)
{
    TempDir dir;
    ProfileFile ini(dir.file("Hiyomi.INI"));
    const QRect primary(0, 0, 1200, 800);
    const QList<QRect> twoScreens { primary, QRect(1200, -100, 1600, 1000), QRect(-900, 0, 900, 700) };
    struct Case
    {
        const char *what;
        QRect stored;
        QList<QRect> desktop;
        QRect opened;
    };
    // The right screen spans x 1200 to 2800, so a window at 2790 overlaps it by only 10 pixels and
    // is moved onto the primary as on no screen: left 1200 - 400 = 800. Below every screen, the
    // top becomes 800 - 180 = 620. With no screen list the stored rectangle is used as it is; the
    // last case opens 1200 wide and 40 high.
    const Case cases[] = {
        { "on the right screen", QRect(1500, 300, 400, 180), twoScreens, QRect(1500, 300, 400, 180) },
        { "above the primary, on the right screen", QRect(2000, -90, 400, 180), twoScreens,
            QRect(2000, -90, 400, 180) },
        { "on the left screen", QRect(-850, 100, 500, 172), twoScreens, QRect(-850, 100, 500, 172) },
        { "across two screens", QRect(1000, 600, 600, 172), twoScreens, QRect(1000, 600, 600, 172) },
        { "right screen unplugged", QRect(1500, 300, 400, 180), { primary }, QRect(800, 300, 400, 180) },
        { "a sliver at the right edge", QRect(2790, 300, 400, 180), twoScreens, QRect(800, 300, 400, 180) },
        { "below every screen", QRect(100, 950, 400, 180), twoScreens, QRect(100, 620, 400, 180) },
        { "no screen known", QRect(100, 200, 300, 150), {}, QRect(100, 200, 300, 150) },
        { "wider than the screen it lies on, and too low", QRect(-999, 0, 9999, 10), twoScreens,
            QRect(-999, 0, 1200, 40) },
    };
    for (const Case &c : cases) {
        albumplacement::write(ini, 2, c.stored);
        EXPECT_EQ(albumplacement::read(ini, 2, primary, c.desktop), c.opened) << c.what;
    }
    // Without stored values the windows open along the bottom of the primary screen.
    ProfileFile fresh(dir.file("Fresh.INI"));
    // Window 1's default placement is the same whether or not a screen list is given.
    EXPECT_EQ(albumplacement::read(fresh, 1, QRect(0, 0, 1200, 800), twoScreens), QRect(0, 628, 599, 172));
}

TEST(PopupGeometry, PlacesShrinksAndClamps)
{
    const QRect screen(0, 0, 1000, 700);
    // A text of some lines, measured as a font measures it: its width follows the size, each line keeps
    // whole pixels.
    struct Text
    {
        int width = 0; // at 9.6 points
        int lines = 0;
        int lineHeight = 0; // at 9.6 points
    };
    struct Case
    {
        const char *what;
        Text text;
        QPoint owner;
        int cellX, cellY;
        QRect rect;
        int pointSize;
    } cases[] = {
        { "beside the box, four fifths down", { 100, 1, 20 }, { 50, 40 }, 200, 74, { 250, 143, 103, 23 }, 96 },
        { "right edge 2 inside", { 100, 1, 20 }, { 900, 40 }, 200, 74, { 1000 - 103 - 2, 143, 103, 23 }, 96 },
        { "bottom 2 inside", { 100, 1, 20 }, { 0, 600 }, 10, 80, { 10, 700 - 23 - 2, 103, 23 }, 96 },
        // Fits at the box's top but not four fifths down: the lower place stays.
        { "top test only", { 100, 1, 20 }, { 0, 600 }, 10, 70, { 10, 699, 103, 23 }, 96 },
        // One factor would give 47 tenths, where the lines (7 pixels) still take 703 pixels: measured again
        // at each lower size until they fit.
        { "taller than the screen", { 97, 100, 14 }, { 0, 0 }, 10, 74, { 10, 103, 45, 603 }, 41 },
        { "wider and taller: the smaller factor", { 3993, 100, 14 }, { 0, 0 }, 10, 74, { 10, 103, 960, 403 },
            23 },
        { "empty text", { 0, 0, 0 }, { 0, 0 }, 10, 74, { 10, 103, 3, 3 }, 96 },
        { "owner left of the screen", { 100, 1, 20 }, { -500, 40 }, 200, 74, { 0, 143, 103, 23 }, 96 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto measure = [&c](int pointSize) {
            // Scales a 9.6-point measure to pointSize tenths, rounding up: a 14-pixel line at 41
            // is (574 + 95) / 96 = 6 pixels.
            auto scaled = [pointSize](int at96) { return (at96 * pointSize + 95) / 96; };
            return QSize(scaled(c.text.width), c.text.lines * scaled(c.text.lineHeight));
        };
        // Read from the cases: the box goes at owner.x + cellX, and its top at owner.y + cellY
        // plus four fifths of the 37-pixel cell (29): 40 + 74 + 29 = 143. It is 3 pixels larger
        // than the text each way (100 x 20 gives 103 x 23). With an owner at y 600 and cellY 70,
        // the fit is tested at the cell's top (670 + 23 = 693) but the box is still put at 699. A
        // right or bottom overflow ends 2 pixels inside, a left one at 0.
        const PopupGeometry g = popupGeometry(measure, 96, screen, c.owner, c.cellX, c.cellY, 37);
        EXPECT_EQ(g.rect, c.rect);
        EXPECT_EQ(g.pointSize, c.pointSize);
        // The box always holds the text at the size it is drawn.
        EXPECT_GE(g.rect.width(), measure(g.pointSize).width() + 3);
        EXPECT_GE(g.rect.height(), measure(g.pointSize).height() + 3);
    }
    // The size setting stays within its control's range.
    EXPECT_EQ(popupPointSize(16), 96);
    EXPECT_EQ(popupPointSize(1000), 99 * 6);
    EXPECT_EQ(popupPointSize(0), 36);
}
