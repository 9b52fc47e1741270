#pragma once

#include "platform/FileIo.h"
#include "records/FileBytes.h"
#include "records/RecordTable.h"

#include <QString>

class QWidget;

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The data file is a CSV file the user may also edit elsewhere (a text editor, a spreadsheet, a sync tool
// bringing it from another machine) while the calendar stays open for days. Before the program writes the
// file it looks whether the file still holds what it last read or wrote there; when it does not, the rows
// the other program changed are taken in and only what was changed here is written over them.
namespace outsidechanges {

// The file as this program last read or wrote it. Only the current data file is remembered: a write under
// another name (save as) never merges with a file read long ago. There is one snapshot, handed round by
// reference: the file runs to megabytes, and a copy per look would cost more than the look.
struct Snapshot
{
    std::string path;
    std::shared_ptr<const FileBytes> bytes; // never null
    std::optional<fileio::FileStamp> stamp; // the file's stamp while it held these bytes
    // The stamp's times are far enough in the past, as the file system counts, that any later write gets
    // other times: an equal stamp then means equal bytes, and the look costs a stat.
    bool trusted = false;
};
std::optional<Snapshot> current();

// Remembers the bytes of the file at path. Safe to call from the thread that writes. Without a stamp the
// file's is taken now, and the next look compares the bytes once.
void remember(std::string_view path, std::string_view bytes);
void remember(std::string_view path, std::string &&bytes, std::optional<fileio::FileStamp> stamp = {});
void remember(std::string_view path, FileBytes &&bytes, std::optional<fileio::FileStamp> stamp = {});
// A load's bytes, read from a descriptor whose stamp was stamp both before and after the read. When
// stampCanTell(stamp, takenNs) holds for a time taken before that stamp, the stamp is trusted at once: a later
// look or load of the file costs a stat while the stamp stays.
void rememberRead(std::string_view path, std::shared_ptr<const FileBytes> bytes, const fileio::FileStamp &stamp,
    bool trusted);
// True when the stamp's times lie far enough before takenNs that any later write gets other times.
bool stampCanTell(const fileio::FileStamp &stamp, long long takenNs);
// The bytes remembered for path when they are trusted to be what the file holds under this stamp (the same
// stamp a look would stop at); null otherwise. A load of an unchanged file takes them instead of reading it.
std::shared_ptr<const FileBytes> keptBytes(std::string_view path, const fileio::FileStamp &stamp);
// True when path is the remembered file and it no longer holds those bytes (a file that is gone, or is no
// longer a regular file, is not counted: it is written anew, or the write fails and says so).
bool changedSince(std::string_view path);
// Forgets the remembered file (tests start from a clean state).
void clearAll();

// The remembered file as it stands now.
struct Look
{
    bool changed = false;
    // The bytes now, when it changed; empty when they could not be read or are over the size a load takes.
    std::optional<std::string> now;
    std::optional<fileio::FileStamp> stamp; // the stamp the bytes were read under
};
// A stat when the snapshot's stamp can tell; otherwise the file is read once, into a buffer of the size the
// stat gave, and compared. An unchanged file whose stamp has become old enough is trusted from then on.
Look look(std::string_view path);
// For tests: how many times a look has read the file.
unsigned long long readsForTesting();

// The row key: rows of the same key are one date's rows, and a date's one-off specific-day row is apart from
// its own row (the album and the page never touch it).
std::string keyOf(const DayRecord &r);
using Groups = std::map<std::string, std::vector<DayRecord>>;
// A table's rows by key, each key's rows in table order.
Groups groupsOf(const RecordTable &t);

// How the dialogs name a record's date: "2026年12月13日", "2026年12月のメモ", a recurring row by its words.
QString dateName(const DayRecord &r);

// What to keep of a date that both sides changed, in the order the question offers it.
enum class Keep {
    Ours, // the text typed in this program
    Theirs, // the file's text
    Both, // both: a day's one row holds both texts, this program's first, and both sides' images
};
// What a date becomes when both sides' texts are kept (Keep::Both): was is the date's rows as last read or
// written here, mine this program's, other the file's.
std::vector<DayRecord> keptBoth(const std::vector<DayRecord> &was, const std::vector<DayRecord> &mine,
    const std::vector<DayRecord> &other);

using Decide = std::function<Keep(const std::vector<DayRecord> &ours, const std::vector<DayRecord> &theirs)>;

// A three-way merge of record tables, row key by row key (the year, month and day columns, a one-off
// specific-day row apart from the day's own row; rows sharing a key go together): what only one side changed
// is taken from that side, what both changed alike is kept, and decide settles the rest. A day or memo whose
// text at most one side changed is not asked about: its text and its images each come from the side that
// changed them, and images both sides changed are united (up to what an album holds). The result keeps
// theirs' order, with the rows only ours has placed after the row that precedes them in ours.
RecordTable merge(
    const RecordTable &base, const RecordTable &ours, const RecordTable &theirs, const Decide &decide);

// One date's image list ("a.jpg;b.jpg") when this program and another both changed it since `was`: this
// program's list, then the other's paths it lacks, except those this program took out itself.
std::string unitedImageList(const std::string &was, const std::string &mine, const std::string &other);

// The box that asks which text of a date both sides changed to keep: this program's, the file's, or both
// (the default, and what Escape and the close button give: they are no answer).
Keep askWhichToKeep(
    const std::vector<DayRecord> &ours, const std::vector<DayRecord> &theirs, QWidget *parent);

// The texts this program has held for each date of the data file while it runs: a date's text once read or
// written and since replaced, coming back in the file, is an older copy put back (a sync tool, a copy from
// another machine), not a new edit. Each table read or written is noted; another path starts afresh.
void noteHeld(std::string_view path, const RecordTable &table);
// noteHeld for a load's table, read (rich or plain) from the bytes just remembered for path: those bytes are
// the texts held, and nothing is copied or hashed until a later note or a load of other bytes needs them.
void noteHeldAsRemembered(std::string_view path, bool rich, const RecordTable &table);
// The keys whose rows in theirs hold a text other than base's that this program held for that date before
// and has seen replaced since.
std::vector<std::string> revertedKeys(std::string_view path, const Groups &base, const Groups &theirs);

// One date whose text in the file went back to an older one: this program's rows and the file's.
struct Reverted
{
    std::vector<DayRecord> newer;
    std::vector<DayRecord> older;
};
// The box that names such dates with both texts and asks which to keep: Keep::Ours the newer (the default),
// Keep::Theirs the file's older one, Keep::Both both (also what Escape and the close button give).
Keep askWhichOfReverted(const std::vector<Reverted> &dates, QWidget *parent);

} // namespace outsidechanges
