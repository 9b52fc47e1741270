#pragma once

#include <array>
#include <string>
#include <string_view>

class ProfileFile;

// The list of the last ten data files, newest first, as the main window keeps it and as the section
// "Recent File" of the settings file holds it (keys "0" to "9", no key for an empty entry). The entries are
// dense: every entry after the first empty one is empty too. Paths are CP932 bytes and compare exactly, as
// the file system compares them: two spellings are two files.
namespace recentfiles {

inline constexpr int kEntries = 10;
inline constexpr char kSection[] = "Recent File";
using List = std::array<std::string, kEntries>;

// Keys "0", "1", ... until the first empty or missing value.
List read(const ProfileFile &settings);

// Number of leading non-empty entries.
int count(const List &list);

// Writes keys "0" .. up to the first empty entry; keys beyond the list are removed, so a key left behind a
// gap can never come back as an entry.
void write(const List &list, ProfileFile &settings);

// Puts the path first: an entry equal to it moves to the front, the others move down one, a full list loses
// its last entry. Nothing is written when it is first already. Returns true when the list changed.
bool push(List &list, std::string_view path, ProfileFile &settings);

// Moves entry k to the front (the entries before it move down one) and writes the list; entry 0 or an empty
// entry changes nothing.
void moveToFront(List &list, int k, ProfileFile &settings);

// The history dialog's deletion: of the `shown` leading entries, the checked ones go and the rest close up
// in their order. Keys 0..shown-1 are removed and the remaining entries written; the main window's list
// (when given) gets the same entries in 0..shown-1. Returns the remaining entries.
List removeChecked(const List &shownPaths, int shown, const std::array<bool, kEntries> &checked,
    ProfileFile &settings, List *mainList);

// Forgets the whole history: every key of the section removed, the main window's entries emptied.
void removeAll(ProfileFile &settings, List *mainList);

} // namespace recentfiles
