#include "records/DataFileGate.h"

#include "platform/Cp932.h"
#include "platform/MessageBox.h"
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
#include <map>
#include <set>
#include <string>
#include <vector>

namespace datafilegate {

namespace {

// Rounds of reading, asking and looking again before a file that keeps changing is given up on.
constexpr int kRounds = 4;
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

bool keepGone(const std::vector<std::string> &gone, const Groups &base, Asking asking, QWidget *parent)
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
    return msgbox::show(
               text, {}, msgbox::Buttons::YesNo, msgbox::Icon::Question, parent, msgbox::IdYes, msgbox::IdYes)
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

TakeIn refuse(std::string_view path, datafileguard::Reason reason)
{
    datafileguard::protect(path, reason);
    return TakeIn::Refused;
}

// How the file is looked at before the merge.
enum class FirstLook {
    Full, // a stamp that cannot tell has the bytes compared
    // A stamp unchanged since the last read or write is taken at its word: for the page write, whose worker
    // looks in full just before it writes, and whose finish takes in a change found then.
    StampOnly,
};

// Dates whose text went back to one this program held before and saw replaced (an older copy put back):
// asked about, the newer kept unless the user says otherwise. Keeping the newer takes the file's change of
// those dates back out of theirs, so the merge keeps this program's rows. Adds the dates to decided.
void askAboutReverted(const std::string &path, const Groups &b, const Groups &o, RecordTable &theirs,
    Asking asking, QWidget *parent, std::set<std::string> &decided)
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
    if (asking == Asking::Ask && !outsidechanges::askKeepNewer(dates, parent))
        return;
    // Each such date's rows as this program last read or wrote them, where the file's first row of it was.
    RecordTable kept;
    int row = 0;
    std::set<std::string> placed;
    for (int i = 0, n = theirs.count(); i < n; ++i) {
        const std::string key = keyOf(theirs[i]);
        if (std::find(reverted.begin(), reverted.end(), key) == reverted.end()) {
            kept[row++] = theirs[i];
        } else if (placed.insert(key).second) {
            for (const DayRecord &r : rowsIn(b, key))
                if (row < RecordTable::kRows)
                    kept[row++] = r;
        }
    }
    theirs = std::move(kept);
}

// Steps 1 to 3. *before gets the table as it was before the first merge of this write (moved, not copied);
// decided, the dates the user answered for.
TakeIn takeInto(RecordTable &table, const DataFileTarget &target, Asking asking, QWidget *parent,
    std::optional<RecordTable> *before, std::set<std::string> &decided, FirstLook firstLook = FirstLook::Full)
{
    const std::string &path = target.path;
    const bool rich = target.richMode == 1;
    const bool wasProtected = datafileguard::isProtected(path);
    // A file that never loaded is not read into a table that holds nothing of it.
    if (wasProtected && !datafileguard::endsWhenReadWhole(datafileguard::reasonFor(path)))
        return TakeIn::Refused;
    const std::optional<outsidechanges::Snapshot> last = outsidechanges::current();
    if (!last || last->path != path)
        return wasProtected ? TakeIn::Refused : TakeIn::Unchanged;

    outsidechanges::Look seen = firstLook == FirstLook::StampOnly && last->stamp
            && fileio::stampOf(fileio::pathFromModel(path)) == last->stamp
        ? outsidechanges::Look { false, std::nullopt, last->stamp }
        : outsidechanges::look(path);
    if (!seen.stamp) {
        // Gone (written anew) or no regular file (the write fails and says so): nothing to take in.
        if (wasProtected)
            datafileguard::release(path);
        outsidechanges::noteHeld(path, table);
        return TakeIn::Unchanged;
    }
    if (!seen.changed && !wasProtected) {
        outsidechanges::noteHeld(path, table);
        return TakeIn::Unchanged;
    }
    // A protected file that has not changed is judged again as it stands: the rows that overflowed may fit
    // now, and a half-written file read once may have been the last look's mistake.
    // A file over the size a load takes, or one that cannot be read, is not a file a load would take.
    if (seen.changed && !seen.now)
        return refuse(path, datafileguard::Reason::NotLoaded);
    std::string now = seen.changed ? std::move(*seen.now) : std::string(last->bytes->view());

    RecordTable theirs;
    CheckedRead read = ReadDataFileChecked(now, rich, theirs);
    if (read == CheckedRead::NotShiftJis && asking == Asking::Ask) {
        // As a load would: the question, the original kept beside the file; the write that follows
        // leaves the file in Shift-JIS. Never a file of two encodings.
        std::string converted;
        if (askToConvertUtf8(fileio::pathFromModel(path), now, parent, converted))
            read = ReadDataFileChecked(converted, rich, theirs);
    }
    if (read != CheckedRead::Complete)
        return refuse(path, reasonOf(read));

    // What was read last, as this program took it in (a UTF-8 file as converted).
    RecordTable base;
    if (ReadDataFileChecked(last->bytes->view(), rich, base) == CheckedRead::NotShiftJis)
        ReadDataFileBytes(datafilekind::fromUtf8(last->bytes->view()).bytes, rich, base);
    const Groups b = groupsOf(base);
    const Groups o = groupsOf(table);
    askAboutReverted(path, b, o, theirs, asking, parent, decided);
    const Groups t = groupsOf(theirs);
    const std::vector<std::string> gone = goneFromTheFile(b, o, t);
    decided.insert(gone.begin(), gone.end());
    if (!gone.empty() && keepGone(gone, b, asking, parent)) {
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
            return asking == Asking::Nobody ? outsidechanges::Keep::Both
                                            : outsidechanges::askWhichToKeep(ours, other, parent);
        });
    // The merge keeps one row over the limit at most: a full table means rows were cut.
    if (merged.count() > RecordTable::kMaxRecords)
        return refuse(path, datafileguard::Reason::TooManyRows);

    if (wasProtected)
        datafileguard::release(path);
    // The file as it stands has been read: the next look, and a write that fails now, compare with it.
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

std::string bytesFor(const RecordTable &table, const DataFileTarget &target, Layout layout, QWidget *parent)
{
    bool dropped = false;
    const bool rich = target.richMode != 0;
    std::string text = layout == Layout::Page
        ? datafile::formatTableForSave(table, rich, target.articleColour, &dropped)
        : datafile::formatTable(table, rich, target.articleColour, &dropped);
    if (dropped)
        msgbox::show(kLimitReached, {}, msgbox::Buttons::Ok, msgbox::Icon::None, parent);
    return text;
}

// Steps 1 to 5, `rounds` times at most.
SaveResult writeRounds(RecordTable &table, const DataFileTarget &target, Layout layout, Asking asking,
    QWidget *parent, std::optional<RecordTable> *before, std::set<std::string> &decided, int rounds)
{
    for (int round = 0; round < rounds; ++round) {
        if (takeInto(table, target, asking, parent, before, decided) == TakeIn::Refused) {
            msgbox::show(protectedText(target.path), {}, msgbox::Buttons::Ok, msgbox::Icon::None, parent);
            return SaveResult::Protected;
        }
        std::string bytes = bytesFor(table, target, layout, parent);
        if (outsidechanges::look(target.path).changed)
            continue;
        return writeDataFileBytes(target.path, std::move(bytes), target.backup, parent);
    }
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
    std::set<std::string> decided {};
};

PageWrite::PageWrite(RecordTable &table, const DataFileTarget &target, Asking asking, QWidget *parent)
    : m_state(new State { table, target, asking, parent, {}, false, {} })
{
    settle();
    State &s = *m_state;
    s.refused = takeInto(table, target, asking, parent, &s.before, s.decided, FirstLook::StampOnly)
        == TakeIn::Refused;
    if (s.refused)
        return;
    const std::string path = target.path;
    s.save.emplace(
        table, target, [path] { return !outsidechanges::look(path).changed; },
        [id = s.id] { pendingwrite::wake(id); });
}

void PageWrite::endBehind(std::unique_ptr<PageWrite> write, std::function<void(const Written &)> ended)
{
    State &s = *write->m_state;
    if (s.refused) {
        // Nothing is being written: the user hears of it now.
        ended(write->finish());
        return;
    }
    s.save->waitTableRead();
    const pendingwrite::Id id = s.id;
    std::shared_ptr<PageWrite> held(std::move(write));
    pendingwrite::hold(id, [held, ended = std::move(ended)] { ended(held->finish()); });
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
        if (s.save->changedMeanwhile()) {
            std::optional<RecordTable> late;
            w.save = writeRounds(
                s.table, s.target, Layout::Page, s.asking, s.parent, &late, s.decided, kRounds - 1);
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

} // namespace datafilegate
