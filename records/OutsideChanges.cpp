#include "records/OutsideChanges.h"

#include "platform/Cp932.h"
#include "platform/FileIo.h"
#include "platform/MessageBox.h"
#include "records/DataFileFormat.h"
#include "records/DataFileGuard.h"
#include "records/DataFileLoader.h"
#include "records/RecordOps.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace outsidechanges {

namespace {

std::mutex &snapshotLock()
{
    static std::mutex m;
    return m;
}

// The page save writes on a worker thread, so the snapshot is only touched under the lock.
std::optional<Snapshot> &snapshot()
{
    static std::optional<Snapshot> s;
    return s;
}

// How far a stamp's times must lie behind the moment it was taken before a later write is certain to get
// other times: the file system stamps from a clock that runs up to a tick behind (a few milliseconds), and
// some file systems keep whole seconds (two, on the oldest).
constexpr long long kFineMarginNs = 10'000'000;
constexpr long long kCoarseMarginNs = 2'100'000'000;

bool trustworthy(const fileio::FileStamp &s, long long takenNs)
{
    const bool coarse = s.modifiedNs % 1'000'000'000 == 0 && s.changedNs % 1'000'000'000 == 0;
    const long long margin = coarse ? kCoarseMarginNs : kFineMarginNs;
    return s.changedNs < takenNs - margin && s.modifiedNs < takenNs - margin;
}

void store(std::optional<Snapshot> s)
{
    std::lock_guard lock(snapshotLock());
    snapshot() = std::move(s);
}

// The row key: rows of the same key are one date's rows, and a date's one-off specific-day row is apart from
// its own row (the album and the page never touch it).
std::string keyOf(const DayRecord &r)
{
    std::string k = r[DayRecord::Year];
    k += '\x1f';
    k += r[DayRecord::Month];
    k += '\x1f';
    k += r[DayRecord::Day];
    if (isOneOffRow(r))
        k += "\x1f*";
    return k;
}

// Where a row stands in the table's order: dated rows by date (the memo after day 31, a date's one-off row
// after its own row), every other row after them.
struct DatedRank
{
    bool dated = false;
    int year = 0;
    int month = 0;
    int day = 0;
    bool oneOff = false;

    bool operator<(const DatedRank &o) const
    {
        if (dated != o.dated)
            return dated;
        return std::tie(year, month, day, oneOff) < std::tie(o.year, o.month, o.day, o.oneOff);
    }
};

DatedRank datedRank(const DayRecord &r)
{
    DatedRank k;
    if (isRecurringRow(r))
        return k;
    k.dated = true;
    k.year = leadingNumber(r[DayRecord::Year]);
    k.month = leadingNumber(r[DayRecord::Month]);
    k.day = isMemoRow(r) ? kMemoDay : leadingNumber(r[DayRecord::Day]);
    k.oneOff = isOneOffRow(r);
    return k;
}

using Groups = std::map<std::string, std::vector<DayRecord>>;

Groups groupsOf(const RecordTable &t)
{
    Groups g;
    for (int i = 0, n = t.count(); i < n; ++i)
        g[keyOf(t[i])].push_back(t[i]);
    return g;
}

const std::vector<DayRecord> &rowsOf(const Groups &g, const std::string &key)
{
    static const std::vector<DayRecord> none;
    const auto it = g.find(key);
    return it == g.end() ? none : it->second;
}

} // namespace

QString dateName(const DayRecord &r)
{
    const auto digits = [](const std::string &s) {
        return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    QString name;
    if (digits(r[DayRecord::Year]) && digits(r[DayRecord::Month])) {
        name = QString::number(leadingNumber(r[DayRecord::Year])) + QStringLiteral(u"年")
            + QString::number(leadingNumber(r[DayRecord::Month])) + QStringLiteral(u"月");
        name += isMemoRow(r) ? QStringLiteral(u"のメモ")
                             : QString::number(leadingNumber(r[DayRecord::Day])) + QStringLiteral(u"日");
    } else {
        name = cp932::decode(r[DayRecord::Year]) + QLatin1Char(' ') + cp932::decode(r[DayRecord::Month])
            + QLatin1Char(' ') + cp932::decode(r[DayRecord::Day]);
    }
    if (isOneOffRow(r))
        name += QStringLiteral(u"（特定日）");
    return name;
}

namespace {

// A side's text as the box shows it: the plain articles, line breaks as line breaks, cut when long.
QString articleText(const std::vector<DayRecord> &rows)
{
    constexpr int kShown = 200;
    if (rows.empty())
        return QStringLiteral(u"（削除されています）");
    QString text;
    for (const DayRecord &r : rows) {
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += cp932::decode(datafile::markersToCrLf(r[DayRecord::Plain])).remove(QLatin1Char('\r'));
    }
    if (text.isEmpty())
        return QStringLiteral(u"（記事なし）");
    if (text.size() > kShown)
        text = text.left(kShown) + QStringLiteral(u"…");
    return text;
}

} // namespace

Keep askWhichToKeep(const std::vector<DayRecord> &ours, const std::vector<DayRecord> &theirs, QWidget *parent)
{
    const DayRecord &any = ours.empty() ? theirs.front() : ours.front();
    const QString text = dateName(any)
        + QStringLiteral(u" の記事が、ヒヨミ！とほかのプログラムの両方で変更されています。\n\n"
                         u"ヒヨミ！の内容：\n")
        + articleText(ours) + QStringLiteral(u"\n\nファイルの内容：\n") + articleText(theirs)
        + QStringLiteral(u"\n\nヒヨミ！の内容を残しますか？\n"
                         u"（「はい」でヒヨミ！の内容を、「いいえ」でファイルの内容を残します）");
    const int answer = msgbox::show(text, {}, msgbox::Buttons::YesNo, msgbox::Icon::Question, parent);
    return answer == msgbox::IdYes ? Keep::Ours : Keep::Theirs;
}

std::optional<Snapshot> current()
{
    std::lock_guard lock(snapshotLock());
    return snapshot();
}

void remember(std::string_view path, std::string_view bytes)
{
    remember(path, std::string(bytes));
}

void remember(std::string_view path, std::string &&bytes, std::optional<fileio::FileStamp> stamp)
{
    Snapshot s;
    s.path = std::string(path);
    s.bytes = std::make_shared<const std::string>(std::move(bytes));
    // A stamp taken apart from the read may belong to a later write: it is not trusted until a look has
    // compared the bytes.
    s.stamp = stamp ? stamp : fileio::stampOf(fileio::pathFromModel(path));
    s.trusted = false;
    store(std::move(s));
}

void clearAll()
{
    store(std::nullopt);
}

RecordTable merge(
    const RecordTable &base, const RecordTable &ours, const RecordTable &theirs, const Decide &decide)
{
    const Groups b = groupsOf(base);
    const Groups o = groupsOf(ours);
    const Groups t = groupsOf(theirs);

    // What each key becomes.
    Groups result;
    const auto settle = [&](const std::string &key) {
        if (result.count(key))
            return;
        const std::vector<DayRecord> &mine = rowsOf(o, key);
        const std::vector<DayRecord> &other = rowsOf(t, key);
        const std::vector<DayRecord> &was = rowsOf(b, key);
        if (mine == other || mine == was) {
            result[key] = other;
        } else if (other == was) {
            result[key] = mine;
        } else {
            switch (decide(mine, other)) {
            case Keep::Ours:
                result[key] = mine;
                break;
            case Keep::Theirs:
                result[key] = other;
                break;
            case Keep::Both: {
                std::vector<DayRecord> both = mine;
                for (const DayRecord &r : other)
                    if (std::find(mine.begin(), mine.end(), r) == mine.end())
                        both.push_back(r);
                result[key] = std::move(both);
                break;
            }
            }
        }
    };

    // Theirs' order first: the file as it now stands, each key's rows where its first row is.
    std::vector<std::string> order;
    std::set<std::string> placed;
    for (int i = 0, n = theirs.count(); i < n; ++i) {
        const std::string key = keyOf(theirs[i]);
        if (placed.insert(key).second)
            order.push_back(key);
    }
    // A dated key only ours has goes where a new day goes: before the first later date (a date's one-off
    // row after its own row) or recurring row. Any other goes after the key before it in ours, behind the
    // dated rows.
    std::map<std::string, DatedRank> rankOf;
    for (int i = 0, n = theirs.count(); i < n; ++i)
        rankOf.emplace(keyOf(theirs[i]), datedRank(theirs[i]));
    std::string previous;
    for (int i = 0, n = ours.count(); i < n; ++i) {
        const std::string key = keyOf(ours[i]);
        if (placed.insert(key).second) {
            const DatedRank rank = datedRank(ours[i]);
            auto at = order.end();
            if (rank.dated)
                at = std::find_if(order.begin(), order.end(),
                    [&](const std::string &other) { return rank < rankOf.at(other); });
            else if (!previous.empty()) {
                at = std::find(order.begin(), order.end(), previous) + 1;
                // Never among the dated rows: those the other program added may follow the one before it.
                while (at != order.end() && rankOf.at(*at).dated)
                    ++at;
            }
            order.insert(at, key);
            rankOf.emplace(key, rank);
        }
        previous = key;
    }

    RecordTable out;
    int row = 0;
    for (const std::string &key : order) {
        settle(key);
        for (const DayRecord &r : result[key])
            if (row < RecordTable::kRows)
                out[row++] = r;
    }
    return out;
}

namespace {

std::atomic<unsigned long long> g_reads { 0 };

struct Read
{
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    std::string_view view() const { return { data.get(), size }; }
};

// The file's bytes, read once into a buffer of the size its stamp gives (a pipe put under the name is not
// waited for). Empty when it cannot be read, or holds more than a load takes.
std::optional<Read> readAt(const QString &file, const fileio::FileStamp &stamp)
{
    if (stamp.size > kMaxDataFileBytes)
        return std::nullopt;
    ++g_reads;
    const QByteArray native = QFile::encodeName(file);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    // One byte more than the stamp said, so a file that grew meanwhile reads as changed.
    const auto want = static_cast<std::size_t>(std::min<long long>(st.st_size, kMaxDataFileBytes) + 1);
    auto buffer = std::make_unique_for_overwrite<char[]>(want);
    std::size_t got = 0;
    while (got < want) {
        const ssize_t n = ::read(fd, buffer.get() + got, want - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (static_cast<long long>(got) > kMaxDataFileBytes)
        return std::nullopt;
    return Read { std::move(buffer), got };
}

} // namespace

Look look(std::string_view path)
{
    Look out;
    const std::optional<Snapshot> last = current();
    if (!last || last->path != path)
        return out;
    const QString file = fileio::pathFromModel(path);
    const long long takenNs = fileio::nowNs();
    // A file that is gone is written anew, as it always was; something else under its name (a folder) makes
    // the write fail and say so, and is no file of records to protect.
    out.stamp = fileio::stampOf(file);
    if (!out.stamp)
        return out;
    if (last->trusted && last->stamp == out.stamp)
        return out;
    // The stamp cannot tell (or tells a change): the bytes are compared, a rewrite of the same size within
    // one tick of the clock among them. They are copied out only when they differ.
    const std::optional<Read> read = readAt(file, *out.stamp);
    out.changed = !read || read->view() != *last->bytes;
    if (out.changed) {
        if (read)
            out.now = std::string(read->view());
        return out;
    }
    if (trustworthy(*out.stamp, takenNs) && fileio::stampOf(file) == out.stamp) {
        // The same bytes under a stamp no later write can share: from now on a stat tells. Only when no
        // write has remembered other bytes meanwhile.
        std::lock_guard lock(snapshotLock());
        std::optional<Snapshot> &s = snapshot();
        if (s && s->bytes == last->bytes) {
            s->stamp = out.stamp;
            s->trusted = true;
        }
    }
    return out;
}

unsigned long long readsForTesting()
{
    return g_reads.load();
}

bool changedSince(std::string_view path)
{
    return look(path).changed;
}

} // namespace outsidechanges
