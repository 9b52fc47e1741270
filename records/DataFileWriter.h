#pragma once

#include "platform/Colorref.h"
#include "platform/FileIo.h"
#include "records/FileBytes.h"
#include "records/RecordTable.h"

#include <QString>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;
class TableParts;
class WriterLock;

// Where and how a record table is written: the main window's m_FilePath, m_RichMode, m_FileBackup and the
// article colour of its current colours (the rich header carries it).
struct DataFileTarget
{
    std::string path; // CP932 bytes, as the settings file holds it
    int richMode = 0; // 0 plain (.CSV), 1 rich (.hyrc)
    bool backup = false; // copy the old file to path + ".bak" first (main writers only)
    COLORREF articleColour = 0; // the rich header's default article colour
};

// What a write found in the file's place that the last look had not seen: another program wrote between the
// look and the write. The new file is in place; the file it replaced is kept under the temporary's name
// until its bytes are taken in (or it is put back).
struct Displaced
{
    std::string bytes; // the file the write replaced, whole (empty: it could not be read as one)
    bool readWhole = false;
    std::shared_ptr<const FileBytes> seen; // what the last look had seen there: the other program's start
    fileio::Exchange exchange;
};

enum class SaveResult {
    Saved, // the whole file was written
    Failed, // it could not be written; the old file is untouched and the user was told
    Protected, // the file did not load, so it was not overwritten; the user was told
    TooLarge, // the file would be larger than the loader takes; nothing written, the user was told
};

// How long a write waits for a program that holds the data file open for writing to close it, before it
// leaves the file to that program and says so.
inline constexpr int kHeldOpenWaitMs = 300;

// The loader refuses a data file over kMaxDataFileBytes, so no writer may leave one behind: the next start
// would show an empty page with the saves locked.
bool fitsLoaderLimit(std::string_view bytes);
// What stopped a write, when its errno tells (a full disk, a quota, no permission, a read-only file system),
// and what the user can do about it; empty for any other failure.
QString writeFailureHint(int errorNumber);
// "ファイルを開くことができません", followed by the hint above when there is one, and the file's name.
QString cannotWriteText(int errorNumber, std::string_view path = {});

// Why a file of this many bytes was not written, and what the user can do about it.
QString tooLargeText(std::size_t bytes);

// The page save: writes the working table with the leading run of recurring and one-off rows moved behind
// the others, at most 3000 rows, after the .bak copy when asked. Shows the wait cursor.
SaveResult SaveDataFile(const RecordTable &records, const DataFileTarget &target, QWidget *parent = nullptr);

// The page save with other work beside it: the table is formatted and written on a writer thread (see
// DataFileWriterThread.h) while the caller goes on with work that leaves the table alone (filling the next
// page). finish() waits for the write and tells the user what SaveDataFile would have told them, in the same
// order; a save that is never finished is waited for when it goes.
class PageSave
{
public:
    // stillAsSeen, when given, is asked on the worker just before the write whether the file is still as
    // last read; when it is not, nothing is written and changedMeanwhile() tells.
    // done, when given, is called on the worker once it has finished (written or not, or stopped by a throw).
    // alsoRead, when given, is called once with the table while it is still read (for what else is to be
    // learnt from the table, off the caller's thread while it goes on): on the worker, or on the caller's
    // thread while it waits in waitTableRead.
    PageSave(const RecordTable &records, const DataFileTarget &target, std::function<bool()> stillAsSeen = {},
        std::function<void()> done = {}, std::function<void(const RecordTable &)> alsoRead = {});
    // As above with more than one thing to learn from the table: they run side by side with each other and
    // with the text being made (on a helper of the worker's as well), so they must touch nothing in common.
    PageSave(const RecordTable &records, const DataFileTarget &target, std::function<bool()> stillAsSeen,
        std::function<void()> done, std::vector<std::function<void(const RecordTable &)>> alsoRead);
    PageSave(const PageSave &) = delete;
    PageSave &operator=(const PageSave &) = delete;
    ~PageSave();

    // Returns once the worker has the file's text: the table is no longer read, though the write may go on.
    // Meanwhile the caller's thread takes a share of the reading that is left.
    void waitTableRead();
    SaveResult finish(QWidget *parent);
    // After finish(): nothing was written (and nothing said) because the file changed since it was read.
    bool changedMeanwhile() const { return m_changed; }
    // After finish(): the write replaced another program's write that came after the last look (only when
    // stillAsSeen was given: the gate's page write).
    std::optional<Displaced> takeDisplaced() { return std::move(m_displaced); }

private:
    struct Outcome
    {
        bool dropped = false;
        bool written = false;
        bool changed = false;
        std::size_t tooLarge = 0; // the size of a text the loader would refuse, which was not written
        int errorNumber = 0; // why the write failed
        std::optional<Displaced> displaced;
    };
    std::string m_path;
    bool m_protected = false;
    bool m_noPath = false;
    bool m_changed = false;
    std::optional<Displaced> m_displaced;
    std::future<Outcome> m_work;
    std::future<void> m_tableRead;
    std::shared_ptr<TableParts> m_parts;
};

// The mirror save (image-list hand-over): the mirror in table order, at most 3000 rows, with the limit
// message when the spare row is taken; .bak copy when asked.
SaveResult SaveMirrorDataFile(
    const RecordTable &mirror, const DataFileTarget &target, QWidget *parent = nullptr);

// The writer of the specific-day dialog's register and release: the table in table order (at most 3000 rows),
// no .bak copy, the same failure message.
SaveResult WriteDataFile(const RecordTable &table, std::string_view path, int richMode,
    COLORREF articleColour, QWidget *parent = nullptr);

// Writes ready-made file bytes atomically to the data file at path (no message of its own beyond the
// failure and protection messages above). The building block of the writers above.
SaveResult writeDataFileBytes(std::string_view path, std::string bytes, bool backup, QWidget *parent);

// The gate's write: writeDataFileBytes whose replacement is a compare-and-swap with what this program last
// read or wrote there. *displaced gets what another program wrote after that (the new file is in place);
// *changedBefore says the file changed at the last look before the rename (where the file system cannot
// exchange) and nothing was written. A lock given is released before any box.
SaveResult swapDataFileBytes(std::string_view path, std::string bytes, bool backup, QWidget *parent,
    WriterLock *lock, std::optional<Displaced> *displaced, bool *changedBefore);

// Why a write of the protected file at path was refused, and what to do (see DataFileGuard.h).
QString protectedText(std::string_view path);
// The box when the table had more rows than the file takes.
extern const QString kLimitReached;
