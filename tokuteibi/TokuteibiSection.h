#pragma once

#include "tokuteibi/TokuteibiEntry.h"

#include <QString>
#include <optional>
#include <string>
#include <string_view>

class ProfileFile;

// The specific days of one data file live in the settings file, in the section "Tokuteibi@" + the data file
// path, under the keys "00" to "99", one value per entry in table order:
//
//   year "/" month-or-kind "/" day shift "/" colour period exclusion-days excluded-months
//
// e.g. "毎年/毎月/32d/16711680*08*12". The articles live in the data file, not here.
namespace tokuteibi {

// The groups of the table order, in that order.
enum class Kind { OneOff, Yearly, Monthly, Weekly, Nth1, Nth2, Nth3, Nth4, Invalid };

// True for "毎週" and "第１".."第４", the month fields of the weekday-type days.
bool isWeekdayKindWord(std::string_view month);
// "毎週", "第１".."第４" for 0..4; empty otherwise.
std::string weekWord(int weekIndex);
// 0..4 for "毎週", "第１".."第４"; -1 otherwise.
int weekIndexOf(std::string_view month);

// The group of an entry (or a record: fields 0 and 1 decide).
Kind kindOf(std::string_view year, std::string_view month);
inline Kind kindOf(const TokuteibiEntry &e)
{
    return kindOf(e[TokuteibiEntry::Year], e[TokuteibiEntry::Month]);
}
inline bool isWeekdayEntry(const TokuteibiEntry &e)
{
    return isWeekdayKindWord(e[TokuteibiEntry::Month]);
}

// Orders two entries (negative, 0, positive) as the table keeps them: one-off days by date, yearly days by
// month and day, monthly days by day (the month end last), then the weekly days and the first to fourth
// weekdays, each by weekday code. 0 means the same key.
int compareTableOrder(const TokuteibiEntry &a, const TokuteibiEntry &b);

// Where a new entry goes in a table that is in table order: behind every entry that sorts before it.
int insertionIndex(const TokuteibiTable &table, const TokuteibiEntry &entry);

// The settings key of entry number index: "00".."99".
std::string keyName(int index);

// The section name of a data file: "Tokuteibi@" + the path as held (CP932 bytes).
std::string sectionName(std::string_view dataFilePath);

// False when the path cannot name a section safely (empty, or CR, LF or ']' in it).
bool isUsableDataFilePath(std::string_view dataFilePath);
// The same for a path chosen in the user interface; also false when CP932 cannot hold it.
bool isUsableDataFilePath(const QString &dataFilePath);
// The message shown when a data file path is refused.
QString unusablePathMessage();

// The value of an entry: fields 0, 1, 2 + 6, 5, 7, 8, 9 as above.
std::string composeValue(const TokuteibiEntry &entry);

// Reads a value back into fields 0, 1, 2, 5, 6, 7, 8 and 9 of an entry. The value may have been edited by
// hand: whatever is well formed is kept, a damaged optional part is dropped, and a value whose year, month
// or day cannot be read (or is a combination no entry can have) gives nothing.
std::optional<TokuteibiEntry> parseValue(std::string_view value);

// Values can grow to 256 bytes (the longest: a shifted month end with a colour, a period, 20 exclusion days
// and 12 excluded months), so they are read with room to spare.
inline constexpr std::size_t kValueReadLimit = 1024;

// Reads the section of the data file into the table (emptied first) and builds the exclusion index from it
// (emptied first): keys "00" upwards until the first empty value. Values that cannot be read are skipped, as
// are repeated keys; the table comes back in table order, so the date-type entries always come first.
// Fields 3, 4 and 10 are left empty, except field 4 of a one-off day, which holds the one-off marker; the
// articles are taken from the records (attachArticles). Returns the number of entries read.
int readSection(
    const ProfileFile &settings, std::string_view dataFilePath, TokuteibiTable &table, JogaiTable &jogai);

// The exclusion index of a table: one row per recurring entry with exclusion days, in entry order, at
// most 20.
void buildJogaiTable(const TokuteibiTable &table, JogaiTable &jogai);

// Replaces every key of the section with the table's values, "00" upwards (what a registration writes).
bool writeSection(ProfileFile &settings, std::string_view dataFilePath, const TokuteibiTable &table);

// What a release writes: keys "00" to the last remaining entry's, and the key behind it deleted. Keys
// further on are left as they are.
bool writeSectionAfterRelease(
    ProfileFile &settings, std::string_view dataFilePath, const TokuteibiTable &table);

// The number of the key that holds the day of an entry (its key fields, as compareTableOrder compares them),
// read from the section as the file holds it now; -1 when no key does.
int keyIndexOf(const ProfileFile &settings, std::string_view dataFilePath, const TokuteibiEntry &entry);

// Rewrites the one key of entry number index.
bool writeEntryKey(
    ProfileFile &settings, std::string_view dataFilePath, int index, const TokuteibiEntry &entry);

} // namespace tokuteibi
