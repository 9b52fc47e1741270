#pragma once

#include "records/RecordTable.h"

#include <functional>
#include <string_view>
#include <vector>

class QWidget;

// The data file is a CSV file the user may also edit elsewhere (a text editor, a spreadsheet, a sync tool
// bringing it from another machine) while the calendar stays open for days. Before the program writes the
// file it looks whether the file still holds what it last read or wrote there; when it does not, the rows
// the other program changed are taken in and only what was changed here is written over them.
namespace outsidechanges {

// The bytes the data file at path held when this program last read or wrote it. Only the current data file
// is remembered: a write under another name (save as) never merges with a file read long ago. Safe to call
// from the thread that writes.
void remember(std::string_view path, std::string_view bytes);
// True when path is the remembered file and it no longer holds those bytes (a file that is gone, or is no
// longer a regular file, is not counted: it is written anew, or the write fails and says so).
bool changedSince(std::string_view path);
// Forgets the remembered file (tests start from a clean state).
void clearAll();

// What to keep of a date that both sides changed.
enum class Keep {
    Ours, // the text typed in this program
    Theirs, // the file's text
    Both, // both: a day's one row holds both texts, this program's first, and both sides' images
};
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

enum class Conflicts {
    Ask, // a box naming the date asks which text to keep
    KeepBoth, // no box may wait (the program is being ended): both texts are kept
};

enum class Outcome {
    Unchanged, // the file is as last read or written (or not there): write as usual
    Merged, // the table now holds the file's changes as well; the user was told (unless no box may wait)
    Protected, // the file as it stands cannot be read: it is protected from the writers, which say so
};

// The step before a write of `table` to the data file at path. When the file changed since it was last
// read or written, reads it as it stands and puts into `table` what the other program changed, so the write
// that follows keeps it.
Outcome bringIn(
    RecordTable &table, std::string_view path, bool rich, Conflicts conflicts, QWidget *parent = nullptr);

} // namespace outsidechanges
