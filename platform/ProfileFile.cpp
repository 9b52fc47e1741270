#include "platform/ProfileFile.h"

#include "platform/Cp932.h"
#include "platform/FileIo.h"
#include "platform/LockHolder.h"
#include "platform/MessageBox.h"
#include "platform/ProgramInfo.h"
#include "platform/SystemErrorText.h"
#include "platform/Utf8Text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr std::string_view kTokuteibiPrefix = "Tokuteibi@";

std::string_view trim(std::string_view s)
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// cp932::equalsIgnoreAsciiCase without making two lowered copies: it runs once per section line of a
// large file.
bool equalsFold(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size();) {
        const std::size_t len = cp932::charLength(a, i);
        if (len == 1 ? lowerAscii(a[i]) != lowerAscii(b[i]) : a.compare(i, 2, b, i, 2) != 0)
            return false;
        i += len;
    }
    return true;
}

bool hasTokuteibiPrefix(std::string_view s)
{
    return s.size() >= kTokuteibiPrefix.size() && equalsFold(s.substr(0, kTokuteibiPrefix.size()), kTokuteibiPrefix);
}

// The form under which two section names are equal exactly when sectionNamesEqual says so.
std::string sectionKey(std::string_view name)
{
    if (hasTokuteibiPrefix(name)) {
        std::string key = "tokuteibi@";
        key += name.substr(kTokuteibiPrefix.size());
        return key;
    }
    return cp932::toLowerAscii(name);
}

// One line of the file as it stands, kept so that a write changes only the lines it must. The views point
// into the file's bytes, or into text an edit made.
struct Line
{
    enum Kind : unsigned char { Other, Section, Key } kind = Other;
    std::string_view text; // without the line end
    std::string_view name; // section name or key name, trimmed
    std::string_view value; // trimmed, for keys
};

// The first '=' at a character boundary (a trail byte can never be '=', but a lead byte before it can make
// the pair one damaged character).
std::size_t findEquals(std::string_view raw)
{
    for (std::size_t pos = 0; pos < raw.size(); pos += cp932::charLength(raw, pos))
        if (raw[pos] == '=')
            return pos;
    return std::string_view::npos;
}

Line parseLine(std::string_view raw)
{
    Line line;
    line.text = raw;
    const std::string_view t = trim(raw);
    if (!t.empty() && t.front() == '[') {
        // A missing ']' still names a section: read what can be read.
        const std::size_t close = t.find(']');
        line.kind = Line::Section;
        line.name = trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    } else {
        const std::size_t eq = findEquals(raw);
        if (eq != std::string_view::npos && !trim(raw.substr(0, eq)).empty()) {
            line.kind = Line::Key;
            line.name = trim(raw.substr(0, eq));
            line.value = trim(raw.substr(eq + 1));
        }
    }
    return line;
}

// The file's bytes, its lines and where each section starts. Made once per change of the file and shared
// by every call until the file changes again; never changed once made.
struct Snapshot
{
    std::string data;
    // The file's own bytes where they were UTF-8 (an editor saved it so) and data holds them in CP932.
    std::string utf8Original;
    // The characters of utf8Original that CP932 lacks (data holds '?' for them), each once.
    QString lost;
    std::vector<Line> lines;
    std::vector<std::size_t> headers; // the section lines, in file order
    std::unordered_map<std::string, std::size_t> first; // section key -> its first header, as an index into headers

    Snapshot() = default;
    Snapshot(const Snapshot &) = delete; // the lines point into data
    Snapshot &operator=(const Snapshot &) = delete;

    void index()
    {
        const std::string_view all = data;
        // An editor that saved the file as UTF-8 may have put a byte-order mark in front: it belongs to no
        // line, and read as part of the first it would hide that section (and a write would add a second).
        // The lines go back without it, as this program writes the file.
        std::size_t pos = all.substr(0, utf8text::kBom.size()) == utf8text::kBom ? utf8text::kBom.size() : 0;
        lines.reserve(all.size() / 24 + 1);
        while (pos < all.size()) {
            std::size_t end = all.find('\n', pos);
            if (end == std::string_view::npos)
                end = all.size();
            std::string_view raw = all.substr(pos, end - pos);
            if (!raw.empty() && raw.back() == '\r')
                raw.remove_suffix(1);
            pos = end + 1;
            lines.push_back(parseLine(raw));
            if (lines.back().kind == Line::Section) {
                first.try_emplace(sectionKey(lines.back().name), headers.size());
                headers.push_back(lines.size() - 1);
            }
        }
    }
};

// [begin, end) of the lines of the first section with this name (the header line excluded); header == npos
// when absent.
struct Range
{
    std::size_t header = std::string::npos;
    std::size_t begin = 0;
    std::size_t end = 0;
};

Range findSection(const Snapshot &snap, std::string_view section)
{
    Range r;
    const auto it = snap.first.find(sectionKey(section));
    if (it == snap.first.end())
        return r;
    r.header = snap.headers[it->second];
    r.begin = r.header + 1;
    r.end = it->second + 1 < snap.headers.size() ? snap.headers[it->second + 1] : snap.lines.size();
    return r;
}

// The same on lines an edit is changing.
Range findSection(const std::vector<Line> &lines, std::string_view section)
{
    Range r;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != Line::Section)
            continue;
        if (r.header != std::string::npos) {
            r.end = i;
            return r;
        }
        if (ProfileFile::sectionNamesEqual(lines[i].name, section)) {
            r.header = i;
            r.begin = i + 1;
        }
    }
    if (r.header != std::string::npos)
        r.end = lines.size();
    return r;
}

std::size_t findKey(const std::vector<Line> &lines, const Range &r, std::string_view key)
{
    for (std::size_t i = r.begin; i < r.end; ++i)
        if (lines[i].kind == Line::Key && equalsFold(lines[i].name, key))
            return i;
    return std::string::npos;
}

// Where a new key of the section goes: after its last key line (blank lines before the next section stay
// where they are).
std::size_t insertionPoint(const std::vector<Line> &lines, const Range &r)
{
    std::size_t at = r.begin;
    for (std::size_t i = r.begin; i < r.end; ++i)
        if (lines[i].kind != Line::Other || !trim(lines[i].text).empty())
            at = i + 1;
    return at;
}

std::string cutToLimit(std::string_view value, std::size_t limit)
{
    if (limit == 0)
        return {};
    if (value.size() < limit)
        return std::string(value);
    std::size_t pos = 0;
    while (pos < value.size()) {
        const std::size_t len = cp932::charLength(value, pos);
        if (pos + len > limit - 1)
            break;
        pos += len;
    }
    return std::string(value.substr(0, pos));
}

// --- Reading the file, once per change -------------------------------------------------------------------

// Why the file cannot be read, in the user's words: it is shown in the box at the start.
QString errnoText()
{
    return systemerror::text(errno);
}

// What tells one state of the file from another. Every change of a file, and the making of a new one, sets
// its change time to the present, which no program can set back; so once that time lies in the past (see
// settledNow), a new state cannot share the fingerprint, not even when a new file is given the inode number
// of the one it replaced.
struct Fingerprint
{
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime {};
    timespec ctime {};

    static Fingerprint of(const struct stat &st)
    {
        return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    }
    bool operator==(const Fingerprint &o) const
    {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec
               && mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec
               && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

struct Loaded
{
    ProfileFile::Status status = ProfileFile::Status::Absent;
    std::shared_ptr<const Snapshot> snap;
    QString reason;
};

std::shared_ptr<const Snapshot> emptySnapshot()
{
    static const auto empty = std::make_shared<const Snapshot>();
    return empty;
}

Loaded unreadable(const QString &reason)
{
    return {ProfileFile::Status::Unreadable, emptySnapshot(), reason};
}

Loaded readable(std::shared_ptr<const Snapshot> snap)
{
    if (snap->lost.isEmpty())
        return { ProfileFile::Status::Readable, std::move(snap), {} };
    QString reason = QStringLiteral(u"UTF-8 で保存されていて、Shift-JIS で表せない文字（%1）を含んでいます。")
                         .arg(snap->lost);
    return { ProfileFile::Status::Lossy, std::move(snap), std::move(reason) };
}

// The characters of a text CP932 cannot hold, each once, in the order they come.
QString charactersLost(const QString &text)
{
    QString lost;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QStringView c = QStringView(text).mid(i, n);
        // A byte-order mark is no character of the file's; the conversion drops it.
        if (c != QStringView(u"\uFEFF") && !cp932::canHold(c) && !lost.contains(c))
            lost += c;
        i += n;
    }
    return lost;
}

// A write within the same tick of the file system's clock can leave size and times as they were. Only
// once the file's times lie this far in the past can its fingerprint alone vouch for its bytes; until then
// each call compares the bytes (a plain read, no parse).
constexpr time_t kSettleSeconds = 1;

bool settledNow(const struct stat &st)
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const time_t latest = std::max(st.st_mtim.tv_sec, st.st_ctim.tv_sec);
    return now.tv_sec - latest > kSettleSeconds;
}

class SnapshotCache
{
public:
    static SnapshotCache &instance()
    {
        static SnapshotCache cache;
        return cache;
    }

    struct Hit
    {
        std::shared_ptr<const Snapshot> snap;
        bool settled = false;
    };

    Hit find(const QString &path, const Fingerprint &fp)
    {
        const std::lock_guard lock(m_mutex);
        for (const Entry &e : m_entries)
            if (e.path == path && e.fp == fp)
                return {e.snap, e.settled};
        return {};
    }

    void markSettled(const QString &path, const Fingerprint &fp)
    {
        const std::lock_guard lock(m_mutex);
        for (Entry &e : m_entries)
            if (e.path == path && e.fp == fp)
                e.settled = true;
    }

    void store(const QString &path, const Fingerprint &fp, std::shared_ptr<const Snapshot> snap, bool settled)
    {
        const std::lock_guard lock(m_mutex);
        const auto same = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &e) { return e.path == path; });
        if (same != m_entries.end())
            m_entries.erase(same);
        // A program reads one or two settings files; a handful of entries is plenty.
        if (m_entries.size() >= 4)
            m_entries.pop_back();
        m_entries.insert(m_entries.begin(), Entry {path, fp, std::move(snap), settled});
    }

private:
    struct Entry
    {
        QString path;
        Fingerprint fp;
        std::shared_ptr<const Snapshot> snap;
        bool settled;
    };
    std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

// Reads the whole file from fd; false with errno on a read error.
bool readAll(int fd, off_t sizeHint, std::string &data)
{
    data.resize(static_cast<std::size_t>(sizeHint) + 1);
    std::size_t got = 0;
    for (;;) {
        if (got == data.size())
            data.resize(data.size() * 2);
        const ssize_t n = ::pread(fd, data.data() + got, data.size() - got, static_cast<off_t>(got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    data.resize(got);
    return true;
}

// True when the file holds exactly these bytes. Compared a block at a time: no copy of the whole file is
// made just to find it unchanged.
bool holdsBytes(int fd, std::string_view expected)
{
    thread_local char block[64 * 1024];
    std::size_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, block, sizeof block, static_cast<off_t>(at));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return at == expected.size();
        const auto got = static_cast<std::size_t>(n);
        if (at + got > expected.size() || std::memcmp(block, expected.data() + at, got) != 0)
            return false;
        at += got;
    }
}

Loaded load(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (::stat(native.constData(), &st) != 0) {
        if (errno == ENOENT)
            return {ProfileFile::Status::Absent, emptySnapshot(), {}};
        return unreadable(errnoText());
    }
    if (!S_ISREG(st.st_mode))
        return unreadable(QStringLiteral(u"通常のファイルではありません。"));
    SnapshotCache &cache = SnapshotCache::instance();
    SnapshotCache::Hit hit = cache.find(path, Fingerprint::of(st));
    if (hit.snap && hit.settled)
        return readable(std::move(hit.snap));

    // O_NONBLOCK: the name may have become a pipe since the stat, and opening one must not wait.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT)
            return {ProfileFile::Status::Absent, emptySnapshot(), {}};
        return unreadable(errnoText());
    }
    const auto give_up = [fd](const QString &why) {
        ::close(fd);
        return unreadable(why);
    };
    if (::fstat(fd, &st) != 0)
        return give_up(errnoText());
    if (!S_ISREG(st.st_mode))
        return give_up(QStringLiteral(u"通常のファイルではありません。"));
    const Fingerprint fp = Fingerprint::of(st);

    if (hit.snap && static_cast<std::size_t>(st.st_size) == hit.snap->data.size() && holdsBytes(fd, hit.snap->data)) {
        ::close(fd);
        if (settledNow(st))
            cache.markSettled(path, fp);
        return readable(std::move(hit.snap));
    }
    auto snap = std::make_shared<Snapshot>();
    if (!readAll(fd, st.st_size, snap->data))
        return give_up(errnoText());
    ::close(fd);
    // Read as Shift-JIS, a file an editor saved as UTF-8 would name another data file, hide its specific
    // days under another section name and come back in two encodings after a write.
    if (utf8text::isUtf8(snap->data)) {
        snap->utf8Original = std::move(snap->data);
        snap->data = utf8text::toCp932(snap->utf8Original);
        snap->lost = charactersLost(QString::fromUtf8(snap->utf8Original));
    }
    snap->index();
    cache.store(path, fp, snap, settledNow(st));
    return readable(std::move(snap));
}

// --- Editing ---------------------------------------------------------------------------------------------

// The lines of the file being changed; the text of new lines lives here.
struct Edit
{
    std::vector<Line> lines;
    std::deque<std::string> made;

    std::string_view keep(std::string text)
    {
        made.push_back(std::move(text));
        return made.back();
    }

    Line keyLine(std::string_view key, std::string_view value)
    {
        Line l;
        l.kind = Line::Key;
        const std::string_view v = trim(value);
        std::string text(key);
        text += '=';
        text += v;
        l.text = keep(std::move(text));
        l.name = l.text.substr(0, key.size());
        l.value = l.text.substr(key.size() + 1);
        return l;
    }

    Range appendSection(std::string_view section)
    {
        Line h;
        h.kind = Line::Section;
        std::string text = "[";
        text += section;
        text += ']';
        h.text = keep(std::move(text));
        h.name = h.text.substr(1, section.size());
        lines.push_back(h);
        Range r;
        r.header = lines.size() - 1;
        r.begin = r.end = lines.size();
        return r;
    }

    std::string serialise() const
    {
        std::size_t size = 0;
        for (const Line &l : lines)
            size += l.text.size() + 2;
        std::string out;
        out.reserve(size);
        for (const Line &l : lines) {
            out += l.text;
            out += "\r\n";
        }
        return out;
    }
};

// A writer holds the lock for as long as one read, edit and replace takes: a few seconds without it mean a
// writer that hangs, and waiting on would keep the program from ever showing its window.
std::atomic<int> g_lockWaitMs { 3000 };

// The lock files whose holder this run has been told about and that were still held at the last write: a
// later write tries once and does not wait again, so a hung peer costs one wait, not one for each key.
std::mutex g_givenUpMutex;
std::unordered_set<std::string> g_givenUp;

// Set while a hold's writes are being written: those that cannot be written now stay held and are tried
// again, so the box about the lock tells the user they need not change anything again.
thread_local bool t_writingHeld = false;

// Holds the advisory lock that serialises writers of one settings file. The lock lives on a file of its
// own beside the settings file, because each write replaces the settings file's inode.
class WriteLock
{
public:
    explicit WriteLock(const QString &path)
    {
        const QString lockPath = path + QStringLiteral(".lock");
        const QByteArray local = QFile::encodeName(lockPath);
        m_fd = ::open(local.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0)
            return; // no lock file can be made: the write goes ahead as it always has
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
            forgive(local);
            m_held = true;
            return;
        }
        if (errno != EWOULDBLOCK) {
            m_unlocked = true; // a file system without locks: the write goes ahead as it always has
            return;
        }
        bool givenUp;
        {
            const std::lock_guard lock(g_givenUpMutex);
            givenUp = g_givenUp.count(local.toStdString()) != 0;
        }
        if (!givenUp) {
            const auto deadline
                = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_lockWaitMs.load());
            while (std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
                    m_held = true;
                    return;
                }
            }
            {
                const std::lock_guard lock(g_givenUpMutex);
                g_givenUp.insert(local.toStdString());
            }
            tellHolder(path, lockholder::find(m_fd));
        }
    }
    ~WriteLock()
    {
        if (m_fd >= 0) {
            if (m_held)
                ::flock(m_fd, LOCK_UN);
            ::close(m_fd);
        }
    }
    WriteLock(const WriteLock &) = delete;
    WriteLock &operator=(const WriteLock &) = delete;

    // False when another writer kept the lock past the wait: nothing may be written then.
    bool ok() const { return m_fd < 0 || m_held || m_unlocked; }

private:
    static void forgive(const QByteArray &local)
    {
        const std::lock_guard lock(g_givenUpMutex);
        g_givenUp.erase(local.toStdString());
    }
    // Says which program keeps the settings file and what the user can do about it. The program's name is
    // whatever that program called itself: shown escaped, so no line break or direction mark in it can
    // reshape the box.
    static void tellHolder(const QString &path, const std::optional<lockholder::Holder> &holder)
    {
        QString who;
        if (!holder)
            who = QStringLiteral(u"ほかのプログラム");
        else if (holder->name.isEmpty())
            who = QStringLiteral(u"ほかのプログラム（番号 %1）").arg(holder->pid);
        else
            who = QStringLiteral(u"ほかのプログラム「%1」（番号 %2）")
                      .arg(holder->name, QString::number(holder->pid));
        // Held writes are tried again on their own; any other write is the user's to make again.
        const QString unknown = holder ? QString()
                                       : QStringLiteral(u"どのプログラムかは分かりませんでした。ほかに開いている"
                                                        u"ヒヨミ！やdevididがあれば");
        const QString text
            = QStringLiteral(u"設定ファイルを%1が使ったままになっているため、%2\n\n%3\n\n")
                  .arg(who,
                      t_writingHeld ? QStringLiteral(u"設定をまだ保存できていません。")
                                    : QStringLiteral(u"設定を保存できませんでした。"),
                      QDir::toNativeSeparators(path))
            + (holder ? QStringLiteral(u"そのプログラムを") : unknown)
            + (t_writingHeld ? (holder ? QStringLiteral(u"終了すると、設定はそのあと自動的に保存されます。")
                                       : QStringLiteral(u"終了してください。設定はそのあと自動的に保存されます。"))
                             : QStringLiteral(u"終了してから、設定をもう一度変更してください。"));
        // A box only where boxes can be: a write from a worker thread says it on standard error.
        if (QCoreApplication::instance()
            && QThread::currentThread() == QCoreApplication::instance()->thread())
            msgbox::show(text, {}, msgbox::Buttons::Ok, msgbox::Icon::Warning);
        else
            std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    }

    int m_fd = -1;
    bool m_held = false;
    bool m_unlocked = false;
};

} // namespace

ProfileFile::ProfileFile(QString path) : m_path(std::move(path)) {}

int ProfileFile::setLockWaitMs(int ms)
{
    return g_lockWaitMs.exchange(ms);
}

ProfileFile ProfileFile::programSettings()
{
    return ProfileFile(programinfo::settingsFilePath());
}

ProfileFile::Status ProfileFile::status(QString *reason) const
{
    Loaded file = load(m_path);
    if (reason)
        *reason = std::move(file.reason);
    return file.status;
}

bool ProfileFile::sectionNamesEqual(std::string_view a, std::string_view b)
{
    if (hasTokuteibiPrefix(a) && hasTokuteibiPrefix(b))
        return a.substr(kTokuteibiPrefix.size()) == b.substr(kTokuteibiPrefix.size());
    return equalsFold(a, b);
}

bool ProfileFile::isValidSectionName(std::string_view name)
{
    return !name.empty() && name.find_first_of("\r\n]") == std::string_view::npos && trim(name) == name;
}

bool ProfileFile::isValidKeyName(std::string_view name)
{
    return !name.empty() && name.find_first_of("\r\n=") == std::string_view::npos && trim(name) == name
           && name.front() != '[';
}

namespace {

bool applyChange(Edit &e, const ProfileFile::Change &c)
{
    std::vector<Line> &lines = e.lines;
    switch (c.kind) {
    case ProfileFile::Change::Write: {
        Range r = findSection(lines, c.section);
        if (r.header == std::string::npos)
            r = e.appendSection(c.section);
        const std::size_t k = findKey(lines, r, c.key);
        if (k != std::string::npos) {
            if (lines[k].value == trim(c.value))
                return false;
            lines[k] = e.keyLine(lines[k].name, c.value);
        } else {
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertionPoint(lines, r)),
                e.keyLine(c.key, c.value));
        }
        return true;
    }
    case ProfileFile::Change::DeleteKey: {
        const Range r = findSection(lines, c.section);
        if (r.header == std::string::npos)
            return false;
        const std::size_t k = findKey(lines, r, c.key);
        if (k == std::string::npos)
            return false;
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(k));
        return true;
    }
    case ProfileFile::Change::DeleteSection: {
        const Range r = findSection(lines, c.section);
        if (r.header == std::string::npos)
            return false;
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(r.header),
            lines.begin() + static_cast<std::ptrdiff_t>(r.end));
        return true;
    }
    case ProfileFile::Change::WriteSection: {
        Range r = findSection(lines, c.section);
        if (r.header == std::string::npos)
            r = e.appendSection(c.section);
        // Keep blank and foreign lines; replace the key lines.
        std::vector<Line> body;
        for (std::size_t i = r.begin; i < r.end; ++i)
            if (lines[i].kind != Line::Key)
                body.push_back(lines[i]);
        std::vector<Line> keys;
        for (const auto &[key, value] : c.entries)
            keys.push_back(e.keyLine(key, value));
        // New keys before any trailing blank lines.
        std::size_t at = 0;
        for (std::size_t i = 0; i < body.size(); ++i)
            if (!trim(body[i].text).empty())
                at = i + 1;
        body.insert(body.begin() + static_cast<std::ptrdiff_t>(at), keys.begin(), keys.end());
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(r.begin),
            lines.begin() + static_cast<std::ptrdiff_t>(r.end));
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(r.begin), body.begin(), body.end());
        return true;
    }
    }
    return false;
}

bool applyChanges(Edit &e, const std::vector<ProfileFile::Change> &changes)
{
    bool changed = false;
    for (const ProfileFile::Change &c : changes)
        changed = applyChange(e, c) || changed;
    return changed;
}

// The edited lines as the file will hold them: its bytes, and the lines moved onto them as index() would
// find them there (a name and a value are always part of their line's text), without parsing it again.
std::shared_ptr<Snapshot> snapshotOf(const Edit &e)
{
    auto snap = std::make_shared<Snapshot>();
    snap->data = e.serialise();
    snap->lines.reserve(e.lines.size());
    const char *at = snap->data.data();
    const auto moved = [](std::string_view part, const Line &from, const char *to) {
        return part.data() ? std::string_view(to + (part.data() - from.text.data()), part.size())
                           : std::string_view();
    };
    for (const Line &l : e.lines) {
        Line n;
        n.kind = l.kind;
        n.text = std::string_view(at, l.text.size());
        n.name = moved(l.name, l, at);
        n.value = moved(l.value, l, at);
        at += l.text.size() + 2;
        snap->lines.push_back(n);
        if (n.kind == Line::Section) {
            snap->first.try_emplace(sectionKey(n.name), snap->headers.size());
            snap->headers.push_back(snap->lines.size() - 1);
        }
    }
    return snap;
}

// The writes held back on a file (ProfileFile::Hold), and the file with them applied as the last read
// made it: reads come one after another during a start, and each need not apply them again.
struct HeldWrites
{
    QString path;
    int holds = 1; // a file held twice is let go by the second release
    std::vector<ProfileFile::Change> changes;
    std::shared_ptr<const Snapshot> base;
    std::size_t applied = 0;
    std::shared_ptr<const Snapshot> overlay;
};

std::mutex g_heldMutex;
std::vector<HeldWrites> g_held;
// Reads and writes look up the held writes only while there are any.
std::atomic<int> g_heldCount { 0 };

HeldWrites *findHeld(const QString &path)
{
    for (HeldWrites &h : g_held)
        if (h.path == path)
            return &h;
    return nullptr;
}

// One hold of the file ends; the last takes what is still held with it. Called with g_heldMutex held.
void endHold(const QString &path)
{
    HeldWrites *h = findHeld(path);
    if (!h || --h->holds > 0)
        return;
    g_held.erase(g_held.begin() + (h - g_held.data()));
    --g_heldCount;
}

// Adds the changes to those held back on the file; false when none are held back on it.
bool holdBack(const QString &path, std::vector<ProfileFile::Change> &&changes)
{
    if (g_heldCount.load() == 0)
        return false;
    // A file no write can change as it stands (it cannot be read, or Shift-JIS would lose its characters)
    // takes none into the hold: the write fails now, where its caller says so, not unseen at the release.
    const ProfileFile::Status status = load(path).status;
    if (status == ProfileFile::Status::Unreadable || status == ProfileFile::Status::Lossy)
        return false;
    const std::lock_guard lock(g_heldMutex);
    HeldWrites *h = findHeld(path);
    if (!h)
        return false;
    std::move(changes.begin(), changes.end(), std::back_inserter(h->changes));
    return true;
}

std::shared_ptr<const Snapshot> withHeld(const QString &path, std::shared_ptr<const Snapshot> snap)
{
    if (g_heldCount.load() == 0)
        return snap;
    const std::lock_guard lock(g_heldMutex);
    HeldWrites *h = findHeld(path);
    if (!h || h->changes.empty())
        return snap;
    if (h->base != snap || h->applied != h->changes.size()) {
        Edit e;
        e.lines = snap->lines;
        h->overlay = applyChanges(e, h->changes) ? snapshotOf(e) : snap;
        h->base = std::move(snap);
        h->applied = h->changes.size();
    }
    return h->overlay;
}

// The file as reads through a file with an open batch see it: as it stands, with the writes held back on it
// and then the collected writes applied.
Loaded loadWith(const QString &path, const std::vector<ProfileFile::Change> *pending)
{
    Loaded file = load(path);
    if (file.status == ProfileFile::Status::Unreadable)
        return file;
    file.snap = withHeld(path, std::move(file.snap));
    if (!pending || pending->empty())
        return file;
    Edit e;
    e.lines = file.snap->lines;
    if (!applyChanges(e, *pending))
        return file;
    file.snap = snapshotOf(e);
    return file;
}

} // namespace

template <typename Fn> bool ProfileFile::modify(Fn &&edit)
{
    WriteLock lock(m_path);
    if (!lock.ok())
        return false;
    const Loaded file = load(m_path);
    // Writing what could not be read would replace every setting with the one being written; writing a
    // file whose characters came through as '?' would store them so.
    if (file.status == Status::Unreadable || file.status == Status::Lossy)
        return false;
    Edit e;
    e.lines = file.snap->lines;
    if (!edit(e))
        return true; // nothing to change
    std::shared_ptr<Snapshot> written = snapshotOf(e);
    // A file read from UTF-8 is written in the program's own encoding; its bytes as they were stay beside
    // it, since a character Shift-JIS lacks cannot come through: a new file, the user's alone like the
    // notes it holds.
    if (!file.snap->utf8Original.empty()
        && !fileio::writeNewFile(utf8text::keepPathFor(m_path), file.snap->utf8Original))
        return false;
    if (!fileio::writeFileAtomic(m_path, written->data))
        return false;
    // What was written is what the next call reads: it compares the bytes (the file is new, so its
    // fingerprint alone cannot vouch for them) instead of reading and indexing the whole file again.
    struct stat st;
    if (::stat(QFile::encodeName(m_path).constData(), &st) == 0 && S_ISREG(st.st_mode))
        SnapshotCache::instance().store(m_path, Fingerprint::of(st), std::move(written), false);
    return true;
}

bool ProfileFile::change(Change c)
{
    if (m_batch) {
        m_batch->push_back(std::move(c));
        return true;
    }
    if (g_heldCount.load() != 0 && holdBack(m_path, { c }))
        return true;
    return modify([&c](Edit &e) { return applyChange(e, c); });
}

ProfileFile::Batch::Batch(ProfileFile &file)
    : m_file(file)
{
    // One batch at a time on one file: a second would take the first one's writes.
    Q_ASSERT(!file.m_batch);
    m_file.m_batch = &m_changes;
}

ProfileFile::Batch::~Batch()
{
    if (m_file.m_batch == &m_changes)
        m_file.m_batch = nullptr;
}

bool ProfileFile::Batch::commit()
{
    if (m_file.m_batch == &m_changes)
        m_file.m_batch = nullptr;
    const std::vector<Change> changes = std::move(m_changes);
    m_changes.clear();
    if (changes.empty())
        return true;
    if (g_heldCount.load() != 0 && holdBack(m_file.m_path, std::vector<Change>(changes)))
        return true;
    return m_file.modify([&changes](Edit &e) { return applyChanges(e, changes); });
}

ProfileFile::Hold::Hold(QString path)
    : m_path(std::move(path))
{
    const std::lock_guard lock(g_heldMutex);
    if (HeldWrites *h = findHeld(m_path)) {
        ++h->holds;
        return;
    }
    g_held.push_back(HeldWrites { m_path, 1, {}, {}, 0, {} });
    ++g_heldCount;
}

ProfileFile::Hold::~Hold()
{
    if (writeHeld(false))
        return;
    // Nothing is left to try again: what could not be written is lost, as a failed write is.
    const std::lock_guard lock(g_heldMutex);
    endHold(m_path);
}

bool ProfileFile::Hold::release()
{
    return writeHeld(true);
}

bool ProfileFile::Hold::writeHeld(bool keptForLater)
{
    if (m_released)
        return true;
    const bool wasWritingHeld = t_writingHeld;
    t_writingHeld = keptForLater;
    const auto restore = qScopeGuard([wasWritingHeld] { t_writingHeld = wasWritingHeld; });
    for (;;) {
        // The writes stay held while they are written: a write made meanwhile (in a box's loop) queues
        // behind them, and one that fails leaves them all for the next release.
        std::vector<Change> changes;
        {
            const std::lock_guard lock(g_heldMutex);
            const HeldWrites *h = findHeld(m_path);
            if (!h || h->changes.empty()) {
                endHold(m_path);
                m_released = true;
                return true;
            }
            changes = h->changes;
        }
        if (!ProfileFile(m_path).modify([&changes](Edit &e) { return applyChanges(e, changes); }))
            return false;
        const std::lock_guard lock(g_heldMutex);
        if (HeldWrites *h = findHeld(m_path)) {
            const auto written = static_cast<std::ptrdiff_t>(changes.size());
            h->changes.erase(h->changes.begin(), h->changes.begin() + written);
            h->base.reset();
            h->overlay.reset();
            h->applied = 0;
        }
    }
}

namespace {

// The value of a key as the file holds it now.
std::optional<std::string_view> lookUp(const Snapshot &snap, std::string_view section, std::string_view key)
{
    const Range r = findSection(snap, section);
    if (r.header == std::string::npos)
        return std::nullopt;
    const std::size_t k = findKey(snap.lines, r, key);
    if (k == std::string::npos)
        return std::nullopt;
    return snap.lines[k].value;
}

} // namespace

std::string ProfileFile::readString(std::string_view section, std::string_view key, std::string_view defaultValue,
                                    std::size_t limit) const
{
    const Loaded file = loadWith(m_path, m_batch);
    const std::optional<std::string_view> v = lookUp(*file.snap, section, key);
    return cutToLimit(v ? *v : defaultValue, limit);
}

int ProfileFile::readInt(std::string_view section, std::string_view key, int defaultValue) const
{
    const Loaded file = loadWith(m_path, m_batch);
    const std::optional<std::string_view> found = lookUp(*file.snap, section, key);
    if (!found)
        return defaultValue;
    const std::string_view v = *found;
    std::size_t i = 0;
    bool negative = false;
    if (i < v.size() && (v[i] == '-' || v[i] == '+')) {
        negative = v[i] == '-';
        ++i;
    }
    long long n = 0;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
        n = n * 10 + (v[i] - '0');
        if (n > 0xFFFFFFFFLL)
            n = 0xFFFFFFFFLL; // saturate instead of overflowing on junk
    }
    // Like the desktop's own reader, values wrap to 32 bits (a COLORREF above INT_MAX stays intact in bits).
    return static_cast<int>(static_cast<unsigned int>(negative ? -n : n));
}

bool ProfileFile::hasKey(std::string_view section, std::string_view key) const
{
    const Loaded file = loadWith(m_path, m_batch);
    return lookUp(*file.snap, section, key).has_value();
}

bool ProfileFile::writeString(std::string_view section, std::string_view key, std::string_view value)
{
    if (!isValidSectionName(section) || !isValidKeyName(key) || value.find_first_of("\r\n") != std::string_view::npos)
        return false;
    return change({Change::Write, std::string(section), std::string(key), std::string(value), {}});
}

bool ProfileFile::writeInt(std::string_view section, std::string_view key, long long value)
{
    return writeString(section, key, std::to_string(value));
}

bool ProfileFile::deleteKey(std::string_view section, std::string_view key)
{
    return change({ Change::DeleteKey, std::string(section), std::string(key), {}, {} });
}

bool ProfileFile::deleteSection(std::string_view section)
{
    return change({ Change::DeleteSection, std::string(section), {}, {}, {} });
}

std::vector<std::string> ProfileFile::sectionNames() const
{
    const Loaded file = loadWith(m_path, m_batch);
    std::vector<std::string> names;
    names.reserve(file.snap->headers.size());
    for (std::size_t h : file.snap->headers)
        names.emplace_back(file.snap->lines[h].name);
    return names;
}

ProfileFile::Entries ProfileFile::readSection(std::string_view section) const
{
    Entries entries;
    const Loaded file = loadWith(m_path, m_batch);
    const Snapshot &snap = *file.snap;
    const Range r = findSection(snap, section);
    if (r.header == std::string::npos)
        return entries;
    for (std::size_t i = r.begin; i < r.end; ++i)
        if (snap.lines[i].kind == Line::Key)
            entries.emplace_back(snap.lines[i].name, snap.lines[i].value);
    return entries;
}

bool ProfileFile::writeSection(std::string_view section, const Entries &entries)
{
    if (!isValidSectionName(section))
        return false;
    for (const auto &[key, value] : entries)
        if (!isValidKeyName(key) || value.find_first_of("\r\n") != std::string::npos)
            return false;
    return change({ Change::WriteSection, std::string(section), {}, {}, entries });
}
