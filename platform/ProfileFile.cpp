#include "platform/ProfileFile.h"

#include "platform/Cp932.h"
#include "platform/FileIo.h"
#include "platform/ProgramInfo.h"

#include <QFile>

#include <algorithm>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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

// One line of the file as it stands, kept so that a write changes only the lines it must.
struct Line
{
    enum Kind { Other, Section, Key } kind = Other;
    std::string text; // without the line end
    std::string name; // section name or key name, trimmed
    std::string value; // trimmed, for keys
};

std::vector<Line> parse(std::string_view data)
{
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < data.size()) {
        std::size_t end = data.find('\n', pos);
        if (end == std::string_view::npos)
            end = data.size();
        std::string_view raw = data.substr(pos, end - pos);
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        pos = end + 1;

        Line line;
        line.text = std::string(raw);
        const std::string_view t = trim(raw);
        if (!t.empty() && t.front() == '[') {
            // A missing ']' still names a section: read what can be read.
            const std::size_t close = t.find(']');
            line.kind = Line::Section;
            line.name = std::string(trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
        } else {
            const std::size_t eq = cp932::find(raw, "=");
            if (eq != std::string_view::npos && !trim(raw.substr(0, eq)).empty()) {
                line.kind = Line::Key;
                line.name = std::string(trim(raw.substr(0, eq)));
                line.value = std::string(trim(raw.substr(eq + 1)));
            }
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string serialise(const std::vector<Line> &lines)
{
    std::string out;
    for (const Line &l : lines) {
        out += l.text;
        out += "\r\n";
    }
    return out;
}

std::string readFile(const QString &path)
{
    if (!fileio::exists(path))
        return {};
    return fileio::readWholeFile(path).value_or(std::string());
}

// [begin, end) of the lines of the first section with this name (the header line excluded); begin == npos
// when absent.
struct Range
{
    std::size_t header = std::string::npos;
    std::size_t begin = 0;
    std::size_t end = 0;
};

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
        if (lines[i].kind == Line::Key && cp932::equalsIgnoreAsciiCase(lines[i].name, key))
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

Line keyLine(std::string_view key, std::string_view value)
{
    Line l;
    l.kind = Line::Key;
    l.name = std::string(key);
    l.value = std::string(trim(value));
    l.text = l.name + "=" + l.value;
    return l;
}

Range appendSection(std::vector<Line> &lines, std::string_view section)
{
    Line h;
    h.kind = Line::Section;
    h.name = std::string(section);
    h.text = "[" + h.name + "]";
    lines.push_back(std::move(h));
    Range r;
    r.header = lines.size() - 1;
    r.begin = r.end = lines.size();
    return r;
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

// Holds the advisory lock that serialises writers of one settings file. The lock lives on a file of its
// own beside the settings file, because each write replaces the settings file's inode.
class WriteLock
{
public:
    explicit WriteLock(const QString &path)
    {
        m_fd = ::open(QFile::encodeName(path + QStringLiteral(".lock")).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX);
    }
    ~WriteLock()
    {
        if (m_fd >= 0) {
            ::flock(m_fd, LOCK_UN);
            ::close(m_fd);
        }
    }
    WriteLock(const WriteLock &) = delete;
    WriteLock &operator=(const WriteLock &) = delete;

private:
    int m_fd = -1;
};

} // namespace

ProfileFile::ProfileFile(QString path) : m_path(std::move(path)) {}

ProfileFile ProfileFile::programSettings()
{
    return ProfileFile(programinfo::settingsFilePath());
}

bool ProfileFile::sectionNamesEqual(std::string_view a, std::string_view b)
{
    const auto hasPrefix = [](std::string_view s) {
        return s.size() >= kTokuteibiPrefix.size()
               && cp932::equalsIgnoreAsciiCase(s.substr(0, kTokuteibiPrefix.size()), kTokuteibiPrefix);
    };
    if (hasPrefix(a) && hasPrefix(b))
        return a.substr(kTokuteibiPrefix.size()) == b.substr(kTokuteibiPrefix.size());
    return cp932::equalsIgnoreAsciiCase(a, b);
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

template<typename Fn>
bool ProfileFile::modify(Fn &&edit)
{
    WriteLock lock(m_path);
    std::vector<Line> lines = parse(readFile(m_path));
    if (!edit(lines))
        return true; // nothing to change
    return fileio::writeFileAtomic(m_path, serialise(lines));
}

std::string ProfileFile::readString(std::string_view section, std::string_view key, std::string_view defaultValue,
                                    std::size_t limit) const
{
    const std::vector<Line> lines = parse(readFile(m_path));
    const Range r = findSection(lines, section);
    if (r.header != std::string::npos) {
        const std::size_t k = findKey(lines, r, key);
        if (k != std::string::npos)
            return cutToLimit(lines[k].value, limit);
    }
    return cutToLimit(defaultValue, limit);
}

int ProfileFile::readInt(std::string_view section, std::string_view key, int defaultValue) const
{
    if (!hasKey(section, key))
        return defaultValue;
    const std::string v = readString(section, key, {}, 4096);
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
    const std::vector<Line> lines = parse(readFile(m_path));
    const Range r = findSection(lines, section);
    return r.header != std::string::npos && findKey(lines, r, key) != std::string::npos;
}

bool ProfileFile::writeString(std::string_view section, std::string_view key, std::string_view value)
{
    if (!isValidSectionName(section) || !isValidKeyName(key) || value.find_first_of("\r\n") != std::string_view::npos)
        return false;
    return modify([&](std::vector<Line> &lines) {
        Range r = findSection(lines, section);
        if (r.header == std::string::npos)
            r = appendSection(lines, section);
        const std::size_t k = findKey(lines, r, key);
        if (k != std::string::npos) {
            if (lines[k].value == trim(value))
                return false;
            lines[k] = keyLine(lines[k].name, value);
        } else {
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertionPoint(lines, r)), keyLine(key, value));
        }
        return true;
    });
}

bool ProfileFile::writeInt(std::string_view section, std::string_view key, long long value)
{
    return writeString(section, key, std::to_string(value));
}

bool ProfileFile::deleteKey(std::string_view section, std::string_view key)
{
    return modify([&](std::vector<Line> &lines) {
        const Range r = findSection(lines, section);
        if (r.header == std::string::npos)
            return false;
        const std::size_t k = findKey(lines, r, key);
        if (k == std::string::npos)
            return false;
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(k));
        return true;
    });
}

bool ProfileFile::deleteSection(std::string_view section)
{
    return modify([&](std::vector<Line> &lines) {
        const Range r = findSection(lines, section);
        if (r.header == std::string::npos)
            return false;
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(r.header), lines.begin() + static_cast<std::ptrdiff_t>(r.end));
        return true;
    });
}

std::vector<std::string> ProfileFile::sectionNames() const
{
    std::vector<std::string> names;
    for (const Line &l : parse(readFile(m_path)))
        if (l.kind == Line::Section)
            names.push_back(l.name);
    return names;
}

ProfileFile::Entries ProfileFile::readSection(std::string_view section) const
{
    Entries entries;
    const std::vector<Line> lines = parse(readFile(m_path));
    const Range r = findSection(lines, section);
    if (r.header == std::string::npos)
        return entries;
    for (std::size_t i = r.begin; i < r.end; ++i)
        if (lines[i].kind == Line::Key)
            entries.emplace_back(lines[i].name, lines[i].value);
    return entries;
}

bool ProfileFile::writeSection(std::string_view section, const Entries &entries)
{
    if (!isValidSectionName(section))
        return false;
    for (const auto &[key, value] : entries)
        if (!isValidKeyName(key) || value.find_first_of("\r\n") != std::string::npos)
            return false;
    return modify([&](std::vector<Line> &lines) {
        Range r = findSection(lines, section);
        if (r.header == std::string::npos)
            r = appendSection(lines, section);
        // Keep blank and foreign lines; replace the key lines.
        std::vector<Line> body;
        for (std::size_t i = r.begin; i < r.end; ++i)
            if (lines[i].kind != Line::Key)
                body.push_back(lines[i]);
        std::vector<Line> keys;
        for (const auto &[key, value] : entries)
            keys.push_back(keyLine(key, value));
        // New keys before any trailing blank lines.
        std::size_t at = 0;
        for (std::size_t i = 0; i < body.size(); ++i)
            if (!trim(body[i].text).empty())
                at = i + 1;
        body.insert(body.begin() + static_cast<std::ptrdiff_t>(at), keys.begin(), keys.end());
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(r.begin), lines.begin() + static_cast<std::ptrdiff_t>(r.end));
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(r.begin), body.begin(), body.end());
        return true;
    });
}
