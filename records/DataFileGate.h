#pragma once

#include "platform/FileIo.h"
#include "records/DataFileWriter.h"
#include "records/RecordTable.h"

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

class QWidget;

// Every write of the data file passes here. Other programs write the same file (an editor, a spreadsheet, a
// sync tool, a second copy of this program), so before a table goes over the file:
//  1. the file as it now stands is read the way a load reads it, with the load's checks (the encoding, the
//     header's format, a file that is no data file, a NUL byte, a missing line end, the limits);
//  2. what another program changed since this program last read or wrote the file is merged in, three ways;
//  3. what must be asked is asked (a date both sides changed, rows this program wrote that are gone from
//     the file, a file saved as UTF-8);
//  4. the file is looked at again just before the write: one that changed while a box was up goes round
//     once more (a few times at most, then it is protected and the user told);
//  5. the table is written atomically and its bytes remembered for the next look.
// A file that cannot be taken in as it stands is protected from the write (DataFileGuard) and left as it is;
// the next write reads it again, and the protection ends once it reads as a data file of this mode.
namespace datafilegate {

enum class Asking {
    Ask, // boxes may ask and tell
    // Nobody is there to answer (the program is being ended): both texts of a date are kept, rows gone
    // from the file are kept, a file that would need a question is protected; nothing is told.
    Nobody,
};

enum class Layout {
    Page, // the page save: the leading run of recurring and one-off rows goes behind the others, .bak copy
    Table, // table order (the album list, the specific days, the version step)
};

enum class TakeIn {
    Unchanged, // the file is as last read or written, or not there, or not the remembered file
    Merged, // the table now holds the file's changes as well
    Refused, // the file cannot be taken in as it stands: it is protected (nothing said yet)
};

struct Written
{
    SaveResult save = SaveResult::Saved;
    bool merged = false; // the table took another program's changes in: the windows show it again
    bool mergedLate = false; // PageWrite: some of them came in after the caller's work had begun
};

// Steps 1 to 3 without a write: another program's changes go into table (Save As and the conversion take
// them in before they write elsewhere).
TakeIn takeIn(RecordTable &table, const DataFileTarget &target, Asking asking, QWidget *parent = nullptr);
// Steps 1 to 3 for a page that holds nothing unsaved and simply shows what came in: what must be asked is
// asked, but nothing is told of what came in.
TakeIn takeInUntold(RecordTable &table, const DataFileTarget &target, QWidget *parent = nullptr);

// The whole road: steps 1 to 5. table gets the merged rows.
Written write(RecordTable &table, const DataFileTarget &target, Layout layout, Asking asking,
    QWidget *parent = nullptr);

// The page save with other work beside it (the month step): steps 1 to 3 here, the write on a worker
// thread that looks again just before writing, while the caller fills the next page from the (merged) table
// and leaves it alone otherwise. finish() waits and, when the file changed meanwhile, goes round again.
class PageWrite
{
public:
    // alsoRead, when given, gets the table as the write takes it (what came in merged), on the worker while
    // it reads the table, or on the caller's thread when nothing is to be written: work the table is needed
    // for, off the caller's thread (a copy of it brought up to date, say). What it touches the caller leaves
    // alone until finish returns, or after endBehind until pendingwrite::waitTableRead() has.
    PageWrite(RecordTable &table, const DataFileTarget &target, Asking asking, QWidget *parent,
        std::function<void(const RecordTable &)> alsoRead = {});
    ~PageWrite();
    PageWrite(const PageWrite &) = delete;
    PageWrite &operator=(const PageWrite &) = delete;

    // The table took another program's changes in before the write started.
    bool merged() const;
    Written finish();

    // Lets the write end behind the caller, who may show the next page before the file is written. Returns
    // at once, while the worker may still read the table: until pendingwrite::waitTableRead() has returned
    // (settle() runs it), the table does not change and what alsoRead writes is left alone. The write is
    // finished at the next settle() (the event loop runs one as soon as the worker is done), and ended gets
    // what finish() returned. Until then the table must not change: whatever changes it, or reads or writes
    // the data file, settles first.
    static void endBehind(std::unique_ptr<PageWrite> write, std::function<void(const Written &)> ended);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Ends a page write still going on behind a month step (see PageWrite::endBehind). Every road of this gate
// and every load of a data file runs it first.
void settle();

// True when the data file at path changed since this program last read or wrote it (a stat, mostly).
bool changedSince(std::string_view path);

// The load's own rewrites of the file it has just read (the UTF-8 conversion after its question, the rich
// colour step): steps 4 and 5 for bytes made from what the load read. Nothing is merged, as no table goes
// over the file; the file is written only while it still holds wasRead, and a file protected from the
// writers is rewritten all the same, as the load is reading it afresh. What the new bytes are is for the
// load that follows to remember.
enum class Rewrite {
    Written,
    Changed, // the file is no longer what the load read (changed, gone, replaced): nothing written
    Failed, // the write failed (*errorNumber says why): the file is as it was
    BeingWritten, // a program holds the file open for writing: nothing written
};
Rewrite rewriteAsRead(std::string_view path, std::string_view wasRead, std::string_view bytes,
    int *errorNumber = nullptr, fileio::FileStamp *written = nullptr);

} // namespace datafilegate
