/*
 * Exercises the recent-file history, which is kept as a fixed-size List and mirrored in the
 * profile's "Recent File" section under keys 0, 1, 2 and so on. Each test writes a starting list
 * with recentfiles::write. It then changes the list through push, moveToFront, removeChecked or
 * removeAll, and checks both the list in memory and what recentfiles::read gets back from the
 * file. push returns whether it wrote anything, and after a write the file keeps no keys past the
 * last entry.
 */
#include "records/RecentFiles.h"
#include "platform/ProfileFile.h"
#include "tests/common/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

using recentfiles::List;

// Fills slots from 0 in the given order and leaves the remaining slots default, as an empty entry.
List listOf(std::initializer_list<const char *> paths)
{
    List l;
    int i = 0;
    for (const char *p : paths)
        l[static_cast<std::size_t>(i++)] = p;
    return l;
}

// Entries /d/f0.CSV up to /d/f{n-1}.CSV; numbered(10) fills all ten slots, which the cases below
// treat as a full history.
List numbered(int n)
{
    List l;
    for (int i = 0; i < n; ++i)
        l[static_cast<std::size_t>(i)] = "/d/f" + std::to_string(i) + ".CSV";
    return l;
}

class RecentFilesTest : public ::testing::Test
{
protected:
    TempDir dir;
    ProfileFile ini { dir.file("Hiyomi.INI") };
    std::string file() const { return dir.readBytes("Hiyomi.INI"); }
};

} // namespace

TEST_F(RecentFilesTest, PushPutsThePathFirst)
{
    struct Case
    {
        const char *name;
        List before;
        std::string path;
        List after;
    };
    List full = numbered(10);
    List fourFirst = numbered(10);
    // Rotating slots 0 to 4 around slot 4 gives f4 f0 f1 f2 f3 and leaves f5 to f9 where they
    // were, so pushing a path already present moves only that entry.
    std::rotate(fourFirst.begin(), fourFirst.begin() + 4, fourFirst.begin() + 5);
    List newFirst = numbered(10);
    // Rotating the whole list by nine brings f9 to slot 0, where the new path overwrites it,
    // giving new, f0 to f8: a new path on a full list drops the tenth entry.
    std::rotate(newFirst.begin(), newFirst.begin() + 9, newFirst.end());
    newFirst[0] = "/d/new.CSV";
    List otherCase = numbered(10);
    std::rotate(otherCase.begin(), otherCase.begin() + 9, otherCase.end());
    otherCase[0] = "/d/F4.CSV";
    const Case cases[] = {
        { "empty list", List {}, "/d/a.CSV", listOf({ "/d/a.CSV" }) },
        { "full list loses its tenth", full, "/d/new.CSV", newFirst },
        { "entry 4 moves up", full, "/d/f4.CSV", fourFirst },
        // Another spelling is another file on this file system.
        { "other letter case", full, "/d/F4.CSV", otherCase },
    };
    for (const Case &c : cases) {
        // Clearing the section first keeps keys from the previous case out of this case's
        // read-back.
        ini.deleteSection("Recent File");
        recentfiles::write(c.before, ini);
        List l = c.before;
        EXPECT_TRUE(recentfiles::push(l, c.path, ini)) << c.name;
        EXPECT_EQ(l, c.after) << c.name;
        EXPECT_EQ(recentfiles::read(ini), c.after) << c.name;
    }
}

TEST_F(RecentFilesTest, PushingTheFirstEntryWritesNothing)
{
    List l = numbered(3);
    // The path already sits in slot 0, so push returns false and never creates the profile file.
    EXPECT_FALSE(recentfiles::push(l, "/d/f0.CSV", ini));
    EXPECT_EQ(l, numbered(3));
    EXPECT_FALSE(QFile::exists(dir.file("Hiyomi.INI")));
}

TEST_F(RecentFilesTest, EmptyListPushWritesOnlyKeyZero)
{
    List l;
    recentfiles::push(l, "/d/a.CSV", ini);
    // The exact bytes show CRLF line ends and no keys for the nine empty slots.
    EXPECT_EQ(file(), "[Recent File]\r\n0=/d/a.CSV\r\n");
}

TEST_F(RecentFilesTest, MoveToFrontOfAnEntry)
{
    List l = numbered(5);
    recentfiles::write(l, ini);
    recentfiles::moveToFront(l, 3, ini);
    EXPECT_EQ(l, listOf({ "/d/f3.CSV", "/d/f0.CSV", "/d/f1.CSV", "/d/f2.CSV", "/d/f4.CSV" }));
    EXPECT_EQ(recentfiles::read(ini), l);
    const std::string before = file();
    recentfiles::moveToFront(l, 0, ini);
    // Slot 0 is already first and slot 7 of a five-entry list is empty, so neither call changes
    // the file.
    recentfiles::moveToFront(l, 7, ini); // empty entry
    EXPECT_EQ(file(), before);
}

TEST_F(RecentFilesTest, ReadStopsAtTheFirstGapAndWriteDropsKeysBehindIt)
{
    // Key 2 is missing, so read keeps /a and /b and ignores key 3; the push then writes keys 0 to
    // 2 and removes the stale key 3.
    dir.writeText("Hiyomi.INI", "[Recent File]\n0=/a\n1=/b\n3=/d\n");
    List l = recentfiles::read(ini);
    EXPECT_EQ(l, listOf({ "/a", "/b" }));
    recentfiles::push(l, "/c", ini);
    EXPECT_EQ(recentfiles::read(ini), listOf({ "/c", "/a", "/b" }));
    EXPECT_FALSE(ini.hasKey("Recent File", "3"));
}

TEST_F(RecentFilesTest, RemoveCheckedClosesTheGaps)
{
    struct Case
    {
        const char *name;
        int entries;
        std::vector<int> checked;
        List remaining;
    };
    const Case cases[] = {
        { "entries 1 and 3 of five", 5, { 1, 3 }, listOf({ "/d/f0.CSV", "/d/f2.CSV", "/d/f4.CSV" }) },
        { "the last of ten", 10, { 9 }, numbered(9) },
        { "none checked", 3, {}, numbered(3) },
        { "all checked", 2, { 0, 1 }, List {} },
        { "empty history", 0, {}, List {} },
    };
    for (const Case &c : cases) {
        ini.deleteSection("Recent File");
        const List shown = numbered(c.entries);
        recentfiles::write(shown, ini);
        List main = shown;
        // One flag per slot, set for each listed index; removeChecked drops the flagged entries of
        // shown, returns the rest in order and also stores them through the main pointer.
        std::array<bool, recentfiles::kEntries> checked {};
        for (int k : c.checked)
            checked[static_cast<std::size_t>(k)] = true;
        EXPECT_EQ(recentfiles::removeChecked(shown, c.entries, checked, ini, &main), c.remaining) << c.name;
        EXPECT_EQ(main, c.remaining) << c.name;
        EXPECT_EQ(recentfiles::read(ini), c.remaining) << c.name;
        // For a remaining count r, keys r to 9 must all be gone; for "the last of ten" that is key
        // 9 alone.
        for (int k = recentfiles::count(c.remaining); k < 10; ++k)
            EXPECT_FALSE(ini.hasKey("Recent File", std::to_string(k))) << c.name << k;
    }
}

TEST_F(RecentFilesTest, RemoveAllEmptiesSectionAndList)
{
    List main = numbered(10);
    recentfiles::write(main, ini);
    recentfiles::removeAll(ini, &main);
    EXPECT_EQ(main, List {});
    EXPECT_TRUE(ini.readSection("Recent File").empty());
}

TEST_F(RecentFilesTest, ALongPathIsReadBackWhole)
{
    List l;
    const std::string path = "/d/" + std::string(150, 'a') + "/" + std::string(142, 'b') + ".CSV";
    // The path is 3 bytes for /d/, plus 150, 1 for the slash, 142, and 4 for .CSV, which makes
    // exactly 300.
    ASSERT_EQ(path.size(), 300u);
    recentfiles::push(l, path, ini);
    EXPECT_EQ(recentfiles::read(ini)[0], path);
}
