#include "records/DataFileGate.h"

#include "platform/Cp932.h"
#include "platform/MessageBox.h"
#include "platform/OpenWriters.h"
#include "platform/WriterLock.h"
#include "records/DataFileFormat.h"
#include "records/DataFileGuard.h"
#include "records/DataFileKind.h"
#include "records/DataFileLoader.h"
#include "records/OutsideChanges.h"
#include "records/PendingWrite.h"
#include "records/RecordOps.h"
#include "records/WaitCursor.h"

#include <QStringList>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <thread>
#include <string>
#include <utility>
#include <vector>

namespace datafilegate {

namespace {

// Rounds of reading, asking and looking again before a file that keeps changing is given up on.
constexpr int kRounds = 4;
// Rounds that write again with another program's bytes in hand before the write is given up on.
constexpr int kSwaps = 32;
// How long a half-written file is given to become whole before it is protected.
constexpr int kHalfWrittenWaitMs = 300;
// A file that has not been written for this long is no write going on.
constexpr int kFinishedAfterMs = 2000;
// How many dates a box names before "ほか N 件".
constexpr int kDatesNamed = 5;

using outsidechanges::Groups;
using outsidechanges::groupsOf;
using outsidechanges::keyOf;

// "2026年12月13日、2026年12月14日 ほか 3 件"
QString namesOf(const std::vector<const DayRecord *> &rows)
{
    QStringList names;
    for (std::size_t i = 0; i < rows.size() && i < static_cast<std::size_t>(kDatesNamed); ++i)
        names << outsidechanges::dateName(*rows[i]);
    QString text = names.join(QStringLiteral(u"、"));
    if (rows.size() > static_cast<std::size_t>(kDatesNamed))
        text += QStringLiteral(u" ほか %1 件").arg(rows.size() - kDatesNamed);
    return text;
}

// What came in, for the box that tells of it: the dates the merge added, changed and removed in the table,
// but for those the user decided in a question of this write.
QString summaryOf(const RecordTable &before, const RecordTable &after, const std::set<std::string> &decided)
{
    const Groups b = groupsOf(before);
    const Groups a = groupsOf(after);
    std::vector<const DayRecord *> added, changed, removed;
    for (const auto &[key, rows] : a) {
        if (decided.count(key))
            continue;
        const auto was = b.find(key);
        if (was == b.end())
            added.push_back(&rows.front());
        else if (was->second != rows)
            changed.push_back(&rows.front());
    }
    for (const auto &[key, rows] : b)
        if (!a.count(key) && !decided.count(key))
            removed.push_back(&rows.front());
    QString text;
    const auto line = [&](const QString &label, const std::vector<const DayRecord *> &rows) {
        if (!rows.empty())
            text += label + namesOf(rows) + QLatin1Char('\n');
    };
    line(QStringLiteral(u"追加："), added);
    line(QStringLiteral(u"変更："), changed);
    line(QStringLiteral(u"削除："), removed);
    return text;
}

// Tells what came in that the user did not decide already; nothing, when no date changed (rows put in
// another order, or only what the user answered for).
void tellMerged(const RecordTable &before, const RecordTable &after, const std::set<std::string> &decided,
    std::string_view path, QWidget *parent)
{
    const QString what = summaryOf(before, after, decided);
    if (what.isEmpty())
        return;
    QString text = QStringLiteral(u"データファイルがほかのプログラムで変更されていました。\n"
                                  u"その変更を取り込みました。\n\n");
    text += what + QLatin1Char('\n');
    text += cp932::decode(path);
    msgbox::show(text, {}, msgbox::Buttons::Ok, msgbox::Icon::Information, parent);
}

// Rows this program read or wrote, left alone here, that the file no longer has. A sync tool bringing back
// an older copy, or a file emptied elsewhere, looks just like a deletion: the user says which it is.
// Returns the keys to keep.
std::vector<std::string> goneFromTheFile(const Groups &base, const Groups &ours, const Groups &theirs)
{
    std::vector<std::string> gone;
    for (const auto &[key, rows] : base) {
        const auto mine = ours.find(key);
        if (mine != ours.end() && mine->second == rows && !theirs.count(key))
            gone.push_back(key);
    }
    return gone;
}

// Runs a box with the writers' lock let go (nobody waits on another copy's user), and takes it back after.
template <class Box>
auto unlocked(WriterLock *lock, Box box)
{
    if (!lock)
        return box();
    lock->release();
    auto answer = box();
    lock->lock();
    return answer;
}

bool keepGone(const std::vector<std::string> &gone, const Groups &base, Asking asking, QWidget *parent,
    WriterLock *lock)
{
    if (asking == Asking::Nobody)
        return true;
    std::vector<const DayRecord *> rows;
    for (const std::string &key : gone)
        rows.push_back(&base.at(key).front());
    const QString text
        = QStringLiteral(u"ほかのプログラムで、データファイルから次の日の記事が消されています：\n\n")
        + namesOf(rows)
        + QStringLiteral(u"\n\n（ファイルが古い写しで置き換えられたり、空にされたりすると、こうなります）\n\n"
                         u"ヒヨミ！の記事を残しますか？\n"
                         u"（「はい」で残します。「いいえ」でファイルのとおり消します）");
    // Escape and the close button are no answer: the days stay.
    return unlocked(lock,
               [&] {
                   return msgbox::show(text, {}, msgbox::Buttons::YesNo, msgbox::Icon::Question, parent,
                       msgbox::IdYes, msgbox::IdYes);
               })
        != msgbox::IdNo;
}

datafileguard::Reason reasonOf(CheckedRead r)
{
    switch (r) {
    case CheckedRead::OtherFormat:
        return datafileguard::Reason::OtherFormat;
    case CheckedRead::NoLineEnd:
    case CheckedRead::NotDataFile:
        return datafileguard::Reason::NotDataFile;
    case CheckedRead::NotShiftJis:
        return datafileguard::Reason::NotShiftJis;
    case CheckedRead::TooManyLines:
        return datafileguard::Reason::TooManyLines;
    case CheckedRead::Truncated:
        return datafileguard::Reason::Truncated;
    case CheckedRead::TooLarge:
    case CheckedRead::Complete:
        break;
    }
    return datafileguard::Reason::NotLoaded;
}

// Whether the file under path was last written at least ms ago: every write of a writer at work moves the
// time on, and a copy that sets an older one does so only once it is done.
bool untouchedFor(std::string_view path, int ms)
{
    const std::optional<fileio::FileStamp> stamp = fileio::stampOf(fileio::pathFromModel(path));
    return stamp && fileio::nowNs() - stamp->modifiedNs >= ms * 1000000LL;
}

TakeIn refuse(std::string_view path, datafileguard::Reason reason)
{
    datafileguard::protect(path, reason);
    return TakeIn::Refused;
}

// How the file is looked at before the merge.
enum class FirstLook {
    Full, // a stamp that cannot tell has the bytes compared
    // A stamp unchanged since the last read or write is taken at its word: for the page write, whose worker
    // looks in full just before it writes, and whose finish takes in a change found then. The texts of a
    // table that takes nothing in are noted as held by that worker, beside the write.
    StampOnly,
};

// Dates whose text went back to one this program held before and saw replaced (an older copy put back):
// asked about, the newer kept unless the user says otherwise. Keeping the newer takes the file's change of
// those dates back out of theirs, so the merge keeps this program's rows. Adds the dates to decided.
void askAboutReverted(const std::string &path, const Groups &b, const Groups &o, RecordTable &theirs,
    Asking asking, QWidget *parent, std::set<std::string> &decided, WriterLock *lock)
{
    const Groups t = groupsOf(theirs);
    const std::vector<std::string> reverted = outsidechanges::revertedKeys(path, b, t);
    if (reverted.empty())
        return;
    const auto rowsIn = [](const Groups &g, const std::string &key) {
        const auto it = g.find(key);
        return it == g.end() ? std::vector<DayRecord>() : it->second;
    };
    std::vector<outsidechanges::Reverted> dates;
    for (const std::string &key : reverted)
        dates.push_back({ rowsIn(o, key), rowsIn(t, key) });
    decided.insert(reverted.begin(), reverted.end());
    // With nobody to answer (an end request), both texts are kept, as for a date both sides changed.
    const outsidechanges::Keep keep = asking == Asking::Ask
        ? unlocked(lock, [&] { return outsidechanges::askWhichOfReverted(dates, parent); })
        : outsidechanges::Keep::Both;
    if (keep == outsidechanges::Keep::Theirs)
        return;
    // Each such date's rows as this program last read or wrote them (with the file's older text after them,
    // where both are kept), where the file's first row of it was. The merge then finds the file holding what
    // this program last had, or both.
    RecordTable kept;
    int row = 0;
    std::set<std::string> placed;
    for (int i = 0, n = theirs.count(); i < n; ++i) {
        const std::string key = keyOf(theirs[i]);
        if (std::find(reverted.begin(), reverted.end(), key) == reverted.end()) {
            kept[row++] = theirs[i];
        } else if (placed.insert(key).second) {
            const std::vector<DayRecord> newer = rowsIn(b, key);
            for (const DayRecord &r : keep == outsidechanges::Keep::Both
                    ? outsidechanges::keptBoth(newer, newer, rowsIn(t, key))
                    : newer)
                if (row < RecordTable::kRows)
                    kept[row++] = r;
        }
    }
    theirs = std::move(kept);
}

// Steps 1 to 3. *before gets the table as it was before the first merge of this write (moved, not copied);
// decided, the dates the user answered for. inHand, when given, is a file another program wrote that this
// program's write replaced: it is taken in as the file as it stands, against what the last look had seen
// before it (the file on disk is this program's own write, which stays remembered).
// lookAgain, when given and still false, lets a round that would ask about rows gone or dates gone back
// while the writers' lock was not had (its wait was given up) wait for the lock once more instead: another
// copy between its write and the taking in of what that write replaced leaves such a file for a moment,
// which is no deletion. It is set when the lock was had at last; the caller then looks again under it.
TakeIn takeInto(RecordTable &table, const DataFileTarget &target, Asking asking, QWidget *parent,
    std::optional<RecordTable> *before, std::set<std::string> &decided, FirstLook firstLook = FirstLook::Full,
    WriterLock *lock = nullptr, const Displaced *inHand = nullptr, bool *lookAgain = nullptr)
{
    const std::string &path = target.path;
    const bool rich = target.richMode == 1;
    const bool wasProtected = datafileguard::isProtected(path);
    // A file that never loaded is not read into a table that holds nothing of it.
    if (wasProtected && !datafileguard::endsWhenReadWhole(datafileguard::reasonFor(path)))
        return TakeIn::Refused;
    std::optional<outsidechanges::Snapshot> last = outsidechanges::current();
    if (inHand) {
        // The merge's base is what the other program started from; nothing is remembered of its bytes.
        last = outsidechanges::Snapshot { path, inHand->seen, std::nullopt, false };
    }
    if (!last || last->path != path)
        return wasProtected ? TakeIn::Refused : TakeIn::Unchanged;

    outsidechanges::Look seen = inHand ? outsidechanges::Look { true, inHand->bytes, fileio::FileStamp {} }
        : firstLook == FirstLook::StampOnly && last->stamp
            && fileio::stampOf(fileio::pathFromModel(path)) == last->stamp
            && fileio::stampsTellChanges(fileio::pathFromModel(path))
        ? outsidechanges::Look { false, std::nullopt, last->stamp }
        : outsidechanges::look(path);
    if (!seen.stamp) {
        // Gone (written anew) or no regular file (the write fails and says so): nothing to take in.
        if (wasProtected)
            datafileguard::release(path);
        if (firstLook == FirstLook::Full)
            outsidechanges::noteHeld(path, table);
        return TakeIn::Unchanged;
    }
    if (!seen.changed && !wasProtected) {
        if (firstLook == FirstLook::Full)
            outsidechanges::noteHeld(path, table);
        return TakeIn::Unchanged;
    }
    // A protected file that has not changed is judged again as it stands: the rows that overflowed may fit
    // now, and a half-written file read once may have been the last look's mistake.
    // A file over the size a load takes, or one that cannot be read, is not a file a load would take.
    if (seen.changed && !seen.now)
        return refuse(path,
            seen.stamp->size > kMaxDataFileBytes ? datafileguard::Reason::TooLarge
                                                 : datafileguard::Reason::Unreadable);
    std::string now = seen.changed ? std::move(*seen.now) : std::string(last->bytes->view());

    // Rows read as a load would give them: in the article colour of now.
    const std::optional<COLORREF> colour
        = rich ? std::optional<COLORREF>(target.articleColour) : std::nullopt;
    RecordTable theirs;
    CheckedRead read = ReadDataFileChecked(now, rich, theirs, colour);
    const auto halfAFile = [&] {
        return read == CheckedRead::NoLineEnd || read == CheckedRead::Truncated || read == CheckedRead::NotDataFile;
    };
    // A file as the last look left it is no write going on: the load that read it stopped at the same NUL or
    // unended last line, and its own cause is what the user must hear (waiting would never mend it).
    if (!inHand && seen.changed && halfAFile()) {
        // A read that met a write going on (the file grew while it was read), or a sync tool writing the file
        // in place: half of it now, all of it a moment later. Read again at once, then once after a wait.
        bool moved = false;
        for (int attempt = 0; attempt < 2 && read != CheckedRead::Complete; ++attempt) {
            if (attempt > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(kHalfWrittenWaitMs));
            std::optional<std::string> again = fileio::readRegularFile(
                fileio::pathFromModel(path), static_cast<std::size_t>(kMaxDataFileBytes) + 1);
            if (!again || *again == now)
                continue;
            moved = true;
            if (again->size() > static_cast<std::size_t>(kMaxDataFileBytes))
                return refuse(path, datafileguard::Reason::TooLarge);
            now = std::move(*again);
            seen.stamp.reset(); // taken when remembered
            theirs = RecordTable();
            read = ReadDataFileChecked(now, rich, theirs, colour);
            if (!halfAFile())
                break;
        }
        // Unchanged through the wait and untouched for a while before it, it is a finished file whose data
        // stops early (an editor that leaves the last line without its line end): its own cause, as a load
        // would give it, and not a wait that would never mend it.
        if (halfAFile() && !moved && untouchedFor(path, kFinishedAfterMs))
            return refuse(path, reasonOf(read));
        if (halfAFile() && (moved || read != CheckedRead::NotDataFile))
            return refuse(path, datafileguard::Reason::BeingWritten);
    }
    if (read == CheckedRead::NotShiftJis && asking == Asking::Ask && !inHand) {
        // A file a program holds open for writing is not replaced, so it is not converted either: the
        // question would come for nothing, and the original kept for it would be a copy cut short under the
        // name the question gives the whole.
        if (openwriters::stillHeldAfter(fileio::pathFromModel(path), kHeldOpenWaitMs))
            return refuse(path, datafileguard::Reason::BeingWritten);
        // As a load would: the question, the original kept beside the file; the write that follows
        // leaves the file in Shift-JIS. Never a file of two encodings.
        std::string converted;
        if (unlocked(lock, [&] { return askToConvertUtf8(fileio::pathFromModel(path), now, parent, converted); }))
            read = ReadDataFileChecked(converted, rich, theirs, colour);
    }
    if (read != CheckedRead::Complete)
        return refuse(path, reasonOf(read));

    // What was read last, as this program took it in (a UTF-8 file as converted).
    RecordTable base;
    if (ReadDataFileChecked(last->bytes->view(), rich, base, colour) == CheckedRead::NotShiftJis)
        ReadDataFileBytes(datafilekind::fromUtf8(last->bytes->view()).bytes, rich, base);
    const Groups b = groupsOf(base);
    const Groups o = groupsOf(table);
    if (lookAgain && !*lookAgain && lock && !lock->held() && asking == Asking::Ask) {
        const Groups t = groupsOf(theirs);
        if (!goneFromTheFile(b, o, t).empty() || !outsidechanges::revertedKeys(path, b, t).empty()) {
            if (lock->lock()) {
                *lookAgain = true;
                return TakeIn::Unchanged;
            }
        }
    }
    askAboutReverted(path, b, o, theirs, asking, parent, decided, lock);
    const Groups t = groupsOf(theirs);
    const std::vector<std::string> gone = goneFromTheFile(b, o, t);
    decided.insert(gone.begin(), gone.end());
    if (!gone.empty() && keepGone(gone, b, asking, parent, lock)) {
        // Kept rows count as this program's own additions.
        RecordTable withoutGone;
        int row = 0;
        for (int i = 0, n = base.count(); i < n; ++i)
            if (std::find(gone.begin(), gone.end(), keyOf(base[i])) == gone.end())
                withoutGone[row++] = base[i];
        base = std::move(withoutGone);
    }

    RecordTable merged = outsidechanges::merge(
        base, table, theirs, [&](const std::vector<DayRecord> &ours, const std::vector<DayRecord> &other) {
            decided.insert(keyOf(ours.empty() ? other.front() : ours.front()));
            return asking == Asking::Nobody
                ? outsidechanges::Keep::Both
                : unlocked(lock, [&] { return outsidechanges::askWhichToKeep(ours, other, parent); });
        });
    // The merge keeps one row over the limit at most: a full table means rows were cut.
    if (merged.count() > RecordTable::kMaxRecords)
        return refuse(path, datafileguard::Reason::TooManyRows);

    if (wasProtected)
        datafileguard::release(path);
    // The file as it stands has been read: the next look, and a write that fails now, compare with it.
    if (!inHand)
        outsidechanges::remember(path, std::move(now), seen.stamp);
    // The file's texts were read, and those the merge did not keep are replaced.
    outsidechanges::noteHeld(path, theirs);
    outsidechanges::noteHeld(path, merged);
    if (merged == table)
        return TakeIn::Unchanged;
    if (!before->has_value())
        *before = std::move(table);
    table = std::move(merged);
    return TakeIn::Merged;
}

std::string bytesFor(const RecordTable &table, const DataFileTarget &target, Layout layout, QWidget *parent,
    WriterLock *lock = nullptr)
{
    bool dropped = false;
    const bool rich = target.richMode != 0;
    std::string text = layout == Layout::Page
        ? datafile::formatTableForSave(table, rich, target.articleColour, &dropped)
        : datafile::formatTable(table, rich, target.articleColour, &dropped);
    if (dropped)
        unlocked(lock, [&] { return msgbox::show(kLimitReached, {}, msgbox::Buttons::Ok, msgbox::Icon::None, parent); });
    return text;
}

// Gives the other program's file that a write replaced its place back (the file under the name is then as
// that program left it), when this program cannot take it in or gives up the write. The file on disk was
// this program's last write; the last look's memory goes back to what it had seen before. That write may
// have been written to while it had the name (a row appended), or replaced by another program's file: what
// comes back in its place is returned, its file removed, for the caller to take in against that write.
std::optional<Displaced> putBack(Displaced &d, bool rich)
{
    const std::optional<outsidechanges::Snapshot> last = outsidechanges::current();
    if (d.exchange.leftover.isEmpty() || !last)
        return std::nullopt; // nothing under another name any more: what came in is in the table, and on disk
    std::optional<std::string> writtenOn;
    std::optional<Displaced> late;
    // Only a whole data file is taken away to be merged; anything else stays where it is.
    const auto whole = [rich](std::string_view bytes) {
        RecordTable probe;
        return ReadDataFileChecked(bytes, rich, probe) == CheckedRead::Complete;
    };
    if (fileio::putBack(d.exchange, last->bytes->view(), &writtenOn, whole)) {
        outsidechanges::remember(last->path, std::string(d.seen->view()));
        if (writtenOn) {
            late.emplace();
            late->bytes = std::move(*writtenOn);
            late->readWhole = true;
            late->seen = last->bytes;
        }
    }
    d.exchange.leftover.clear();
    return late;
}

// Ends what a write replaced once the next write is in place: that write holds its rows. A program that had
// it open may have written on after it was read: then those bytes are in hand again.
void dropLeftover(std::optional<Displaced> &d)
{
    if (d && !d->exchange.leftover.isEmpty()) {
        // The removal compares the file as it is now with what was read of it, which the round took over.
        if (d->readWhole)
            d->exchange.replaced = std::move(d->bytes);
        if (fileio::removeLeftover(d->exchange)) {
            d->readWhole = d->exchange.replaced.has_value();
            d->bytes = d->readWhole ? *d->exchange.replaced : std::string();
            return;
        }
    }
    d.reset();
}

// Steps 1 to 5, `rounds` times at most, under the writers' lock (let go while a box is up). A round whose
// write replaced another program's later write goes round again with those bytes in hand.
SaveResult writeRounds(RecordTable &table, const DataFileTarget &target, Layout layout, Asking asking,
    QWidget *parent, std::optional<RecordTable> *before, std::set<std::string> &decided, int rounds,
    std::optional<Displaced> inHand = {})
{
    WriterLock lock(fileio::pathFromModel(target.path));
    bool backup = target.backup && !inHand;
    const bool rich = target.richMode == 1;
    int looks = 0;
    int swaps = 0;
    bool lookedAgain = false;
    // Rows taken in from a file this write removed (written to after it was set aside, or to this program's
    // own write while that had the name) are on disk nowhere else until a write holds them. While the table
    // holds such rows, a file that keeps changing does not end the write after `rounds` looks: it goes on
    // as long as a round with bytes in hand may.
    bool owes = false;
    const auto mergeable = [&](const Displaced &d) {
        RecordTable probe;
        return d.readWhole && ReadDataFileChecked(d.bytes, rich, probe) == CheckedRead::Complete;
    };
    // Bytes whose file is gone from beside the data file (written to after this program set it aside, or
    // after it wrote it): nothing else holds them now, so they go into the table at once.
    const auto takeInLate = [&](std::optional<Displaced> late) {
        if (!late || !mergeable(*late))
            return TakeIn::Unchanged;
        const TakeIn took
            = takeInto(table, target, asking, parent, before, decided, FirstLook::Full, &lock, &*late);
        owes = owes || took != TakeIn::Refused;
        return took;
    };
    const auto giveBack = [&](Displaced &d) { takeInLate(putBack(d, rich)); };
    for (;;) {
        if (inHand && !mergeable(*inHand)) {
            // Not a file to merge as it stands (half written, too large, another format): it goes back
            // under its name, and this round looks at it as any round would.
            giveBack(*inHand);
            inHand.reset();
        }
        // A round with bytes in hand asks nothing new as a rule and costs one write: it may run more often
        // than a round that looks.
        if (inHand ? ++swaps > kSwaps : ++looks > (owes ? kSwaps : rounds))
            break;
        const bool hadLock = lookedAgain;
        const TakeIn took = takeInto(table, target, asking, parent, before, decided, FirstLook::Full, &lock,
            inHand ? &*inHand : nullptr, &lookedAgain);
        // Bytes in hand whose file is no longer beside the data file.
        owes = owes || (inHand && inHand->exchange.leftover.isEmpty() && took != TakeIn::Refused);
        if (lookedAgain && !hadLock) {
            // The look made without the lock does not count: the lock is had now.
            --(inHand ? swaps : looks);
            continue;
        }
        if (took == TakeIn::Refused) {
            if (inHand)
                giveBack(*inHand);
            lock.release();
            msgbox::show(protectedText(target.path), {}, msgbox::Buttons::Ok, msgbox::Icon::None, parent);
            return SaveResult::Protected;
        }
        std::string bytes = bytesFor(table, target, layout, parent, &lock);
        // The look before the write: a change made while a box was up goes round again as it is (the write
        // itself then catches only what comes in the moment after).
        if (!inHand && outsidechanges::look(target.path).changed)
            continue;
        std::optional<Displaced> displaced;
        bool changedBefore = false;
        const SaveResult r
            = swapDataFileBytes(target.path, std::move(bytes), backup, parent, &lock, &displaced, &changedBefore);
        if (changedBefore)
            continue;
        if (r == SaveResult::Saved) {
            dropLeftover(inHand);
        } else if (inHand) {
            giveBack(*inHand);
            inHand.reset();
        }
        if (inHand && !displaced) {
            displaced = std::move(inHand); // written on after it was read: round once more
            inHand.reset();
        } else if (inHand && takeInLate(std::exchange(inHand, std::nullopt)) == TakeIn::Refused) {
            // Written on after it was read, and this write replaced another program's write as well: the
            // first is taken in now, the second goes round. Unless the first cannot be taken in.
            giveBack(*displaced);
            lock.release();
            msgbox::show(protectedText(target.path), {}, msgbox::Buttons::Ok, msgbox::Icon::None, parent);
            return SaveResult::Protected;
        }
        if (!displaced)
            return r;
        // The .bak copy was made before the first write; later writes of this save leave it.
        backup = false;
        inHand = std::move(displaced);
    }
    if (inHand)
        giveBack(*inHand);
    lock.release();
    datafileguard::protect(target.path, datafileguard::Reason::KeepsChanging);
    msgbox::show(protectedText(target.path), {}, msgbox::Buttons::Ok, msgbox::Icon::None, parent);
    return SaveResult::Protected;
}

} // namespace

void settle()
{
    pendingwrite::settle();
}

TakeIn takeIn(RecordTable &table, const DataFileTarget &target, Asking asking, QWidget *parent)
{
    settle();
    std::optional<RecordTable> before;
    std::set<std::string> decided;
    const TakeIn r = takeInto(table, target, asking, parent, &before, decided);
    if (r == TakeIn::Merged && asking == Asking::Ask)
        tellMerged(*before, table, decided, target.path, parent);
    return r;
}

TakeIn takeInUntold(RecordTable &table, const DataFileTarget &target, QWidget *parent)
{
    settle();
    std::optional<RecordTable> before;
    std::set<std::string> decided;
    return takeInto(table, target, Asking::Ask, parent, &before, decided);
}

Written write(RecordTable &table, const DataFileTarget &target, Layout layout, Asking asking, QWidget *parent)
{
    settle();
    WaitCursor wait;
    std::optional<RecordTable> before;
    std::set<std::string> decided;
    Written w;
    w.save = writeRounds(table, target, layout, asking, parent, &before, decided, kRounds);
    w.merged = before.has_value();
    if (w.merged && asking == Asking::Ask)
        tellMerged(*before, table, decided, target.path, parent);
    return w;
}

struct PageWrite::State
{
    RecordTable &table;
    DataFileTarget target;
    Asking asking;
    QWidget *parent;
    std::optional<RecordTable> before;
    bool refused = false;
    std::optional<PageSave> save;
    pendingwrite::Id id = pendingwrite::newId();
    // Held from the first look to the write on the worker, which lets it go.
    std::shared_ptr<WriterLock> lock;
    std::set<std::string> decided {};
};

PageWrite::PageWrite(RecordTable &table, const DataFileTarget &target, Asking asking, QWidget *parent,
    std::function<void(const RecordTable &)> alsoRead)
    : m_state(new State { table, target, asking, parent, {}, false, {}, pendingwrite::newId(), {}, {} })
{
    settle();
    State &s = *m_state;
    s.lock = std::make_shared<WriterLock>(fileio::pathFromModel(target.path));
    bool lookedAgain = false;
    TakeIn took = takeInto(table, target, asking, parent, &s.before, s.decided, FirstLook::StampOnly,
        s.lock.get(), nullptr, &lookedAgain);
    if (lookedAgain)
        took = takeInto(table, target, asking, parent, &s.before, s.decided, FirstLook::Full, s.lock.get());
    s.refused = took == TakeIn::Refused;
    // The worker replaces the file, as a gate write does: not while a program holds it open for writing.
    if (!s.refused && openwriters::stillHeldAfter(fileio::pathFromModel(target.path), kHeldOpenWaitMs)) {
        datafileguard::protect(target.path, datafileguard::Reason::BeingWritten);
        s.refused = true;
    }
    if (s.refused) {
        s.lock->release();
        if (alsoRead)
            alsoRead(table);
        return;
    }
    const std::string path = target.path;
    // The worker notes the table's texts as held, where the first look left that to it (a file remembered
    // under this path): every road that could ask what was held settles this write first.
    const std::optional<outsidechanges::Snapshot> last = outsidechanges::current();
    const bool noteHeld = last && last->path == path;
    // The two touch nothing of each other's, and may run side by side.
    std::vector<std::function<void(const RecordTable &)>> reads;
    if (noteHeld)
        reads.emplace_back([path](const RecordTable &t) { outsidechanges::noteHeld(path, t); });
    if (alsoRead)
        reads.push_back(std::move(alsoRead));
    s.save.emplace(
        table, target, [path] { return !outsidechanges::look(path).changed; },
        [id = s.id, lock = s.lock] {
            lock->release();
            pendingwrite::wake(id);
        },
        std::move(reads));
}

void PageWrite::endBehind(std::unique_ptr<PageWrite> write, std::function<void(const Written &)> ended)
{
    State &s = *write->m_state;
    if (s.refused) {
        // Nothing is being written: the user hears of it now.
        ended(write->finish());
        return;
    }
    const pendingwrite::Id id = s.id;
    std::shared_ptr<PageWrite> held(std::move(write));
    // The caller goes on while the worker still reads the table: whatever would change it first waits here.
    PageSave *save = &*s.save;
    pendingwrite::hold(
        id, [held, ended = std::move(ended)] { ended(held->finish()); }, [save] { save->waitTableRead(); });
}

PageWrite::~PageWrite() = default;

bool PageWrite::merged() const
{
    return m_state->before.has_value();
}

Written PageWrite::finish()
{
    State &s = *m_state;
    Written w;
    if (s.refused) {
        msgbox::show(protectedText(s.target.path), {}, msgbox::Buttons::Ok, msgbox::Icon::None, s.parent);
        w.save = SaveResult::Protected;
    } else {
        w.save = s.save->finish(s.parent);
        std::optional<Displaced> displaced = s.save->takeDisplaced();
        if (s.save->changedMeanwhile() || displaced) {
            std::optional<RecordTable> late;
            w.save = writeRounds(
                s.table, s.target, Layout::Page, s.asking, s.parent, &late, s.decided, kRounds - 1,
                std::move(displaced));
            w.mergedLate = late.has_value();
            if (w.mergedLate && !s.before)
                s.before = std::move(late);
        }
    }
    w.merged = s.before.has_value();
    if (w.merged && s.asking == Asking::Ask)
        tellMerged(*s.before, s.table, s.decided, s.target.path, s.parent);
    return w;
}

bool changedSince(std::string_view path)
{
    settle();
    return outsidechanges::look(path).changed;
}

Rewrite rewriteAsRead(std::string_view path, std::string_view wasRead, std::string_view bytes,
    int *errorNumber, fileio::FileStamp *written)
{
    settle();
    const QString file = fileio::pathFromModel(path);
    WriterLock lock(file);
    // The look compares bytes: the stamp of a file read a moment ago cannot tell a rewrite within the same
    // tick of the clock, and a load's rewrite is rare enough to read the file once more.
    const auto stillAsRead = [&] {
        const std::optional<std::string> now
            = fileio::readRegularFile(file, static_cast<std::size_t>(kMaxDataFileBytes) + 1);
        return now && *now == wasRead;
    };
    if (!stillAsRead())
        return Rewrite::Changed;
    if (openwriters::stillHeldAfter(file, kHeldOpenWaitMs))
        return Rewrite::BeingWritten;
    // The replacement is a swap, as every write of the file is: what another program wrote in the moment
    // after that look is found under the temporary's name and goes back, for the load to read afresh.
    fileio::Exchange ex;
    if (!fileio::writeFileExchanging(file, bytes, static_cast<std::size_t>(kMaxDataFileBytes) + 1, &ex,
            stillAsRead, errorNumber, written))
        return ex.changedBeforeRename ? Rewrite::Changed : Rewrite::Failed;
    if (!ex.exchanged)
        return Rewrite::Written;
    if (!ex.replaced || *ex.replaced != wasRead) {
        fileio::putBack(ex, bytes);
        return Rewrite::Changed;
    }
    if (fileio::removeLeftover(ex)) {
        // Written on through a handle opened before the swap: those bytes are the file as its writer left
        // it, and they go back under the name.
        fileio::writeFileAtomic(file, *ex.replaced, nullptr, errorNumber);
        return Rewrite::Changed;
    }
    return Rewrite::Written;
}

} // namespace datafilegate
