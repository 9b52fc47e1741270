/*
 * Keeps the recent-file list in two places at once, the array the caller holds and the numbered
 * keys of one settings section, and each change updates both. read fills the array up to the first
 * empty value, and count gives the length of that dense prefix. write stores that prefix and
 * deletes every later key, and push, moveToFront, removeChecked and removeAll all end by writing
 * the settings.
 */
#include "records/RecentFiles.h"

#include "platform/ProfileFile.h"

#include <algorithm>

namespace recentfiles {

namespace {

// Each entry is a data-file path, read whole however long.
constexpr std::size_t kValueLimit = std::string::npos;

// Entry index k is its key text: entry 3 is key "3".
std::string key(int k)
{
    return std::to_string(k);
}

std::size_t at(int k)
{
    return static_cast<std::size_t>(k);
}

} // namespace

List read(const ProfileFile &settings)
{
    List list;
    for (int k = 0; k < kEntries; ++k) {
        // An empty value ends the read, so later slots keep the empty strings the new array
        // started with.
        list[at(k)] = settings.readString(kSection, key(k), {}, kValueLimit);
        if (list[at(k)].empty())
            break;
    }
    return list;
}

int count(const List &list)
{
    int n = 0;
    while (n < kEntries && !list[at(n)].empty())
        ++n;
    return n;
}

void write(const List &list, ProfileFile &settings)
{
    // Only the dense prefix is written: with entries 0-2 filled and 3 empty, keys "3" to "9" are
    // deleted if present.
    const int n = count(list);
    for (int k = 0; k < kEntries; ++k) {
        if (k < n)
            settings.writeString(kSection, key(k), list[at(k)]);
        else if (settings.hasKey(kSection, key(k)))
            settings.deleteKey(kSection, key(k));
    }
}

bool push(List &list, std::string_view path, ProfileFile &settings)
{
    // An empty path, or one already at the front, changes nothing and writes nothing.
    if (path.empty() || list[0] == path)
        return false;
    int found = -1;
    for (int k = 0; k < kEntries && !list[at(k)].empty(); ++k) {
        if (list[at(k)] == path) {
            found = k;
            break;
        }
    }
    // Found: the entries above it move down; not found: all move down and the tenth falls off.
    const int from = found > 0 ? found : kEntries - 1;
    for (int k = from; k > 0; --k)
        list[at(k)] = list[at(k - 1)];
    list[0] = std::string(path);
    write(list, settings);
    return true;
}

void moveToFront(List &list, int k, ProfileFile &settings)
{
    // Entry 0 is already first, and an index out of range or an empty slot has nothing to move.
    if (k <= 0 || k >= kEntries || list[at(k)].empty())
        return;
    const std::string path = list[at(k)];
    for (int j = k; j > 0; --j)
        list[at(j)] = list[at(j - 1)];
    list[0] = path;
    write(list, settings);
}

List removeChecked(const List &shownPaths, int shown, const std::array<bool, kEntries> &checked,
    ProfileFile &settings, List *mainList)
{
    // A count above ten is cut to ten so indexing stays inside the arrays.
    shown = std::min(shown, kEntries);
    List remaining;
    int n = 0;
    for (int k = 0; k < shown; ++k)
        if (!checked[at(k)] && !shownPaths[at(k)].empty())
            remaining[at(n++)] = shownPaths[at(k)];
    // Example: shown 5 with 1 and 3 checked leaves 0, 2, 4; keys 0-4 are deleted, then those three
    // are written to keys 0-2. Keys from shown onward are never touched.
    for (int k = 0; k < shown; ++k) {
        settings.deleteKey(kSection, key(k));
        if (mainList)
            (*mainList)[at(k)].clear();
    }
    for (int k = 0; k < n; ++k) {
        settings.writeString(kSection, key(k), remaining[at(k)]);
        if (mainList)
            (*mainList)[at(k)] = remaining[at(k)];
    }
    return remaining;
}

void removeAll(ProfileFile &settings, List *mainList)
{
    for (int k = 0; k < kEntries; ++k)
        if (settings.hasKey(kSection, key(k)))
            settings.deleteKey(kSection, key(k));
    if (mainList)
        for (std::string &e : *mainList)
            e.clear();
}

} // namespace recentfiles
