#include "records/DataFileRows.h"

#include "records/DataFileFormat.h"
#include "records/Words.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <cstring>

#include <algorithm>
#include <array>
#include <deque>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace datafilerows {

// Bytes [off, off + len) of a line, as many as there are.
std::string_view take(std::string_view line, long long off, long long len)
{
    if (off < 0)
        off = 0;
    if (static_cast<std::size_t>(off) >= line.size())
        return {};
    return len < 0 ? line.substr(static_cast<std::size_t>(off))
                   : line.substr(static_cast<std::size_t>(off), static_cast<std::size_t>(len));
}

namespace {

using std::string_view;

constexpr std::size_t kOldLayoutHeaderMax = 13; // the first files had a short four-column header
constexpr string_view kNewEntryMarker = ",][{";

enum class Kind : unsigned char { Dated, Yearly, Monthly, Weekday };

using datafilelines::blank;
using datafilelines::FieldTracker;
using datafilelines::Lines;

// "0" followed by each byte value: a month or day written with one digit is widened to a view into this.
constexpr std::array<char, 512> kZeroPadded = [] {
    std::array<char, 512> a {};
    for (int b = 0; b < 256; ++b) {
        a[static_cast<std::size_t>(2 * b)] = '0';
        a[static_cast<std::size_t>(2 * b + 1)] = static_cast<char>(b);
    }
    return a;
}();

// One row as it comes from a line: views into the line (or into kZeroPadded and the word constants).
// Nothing is copied until the row goes into the table.
struct RowText
{
    std::array<string_view, DayRecord::kColumns> f {};
    // Columns the separator search found to hold neither a quote nor a comma: neither the quoting test nor
    // the unquoting has to look at them again.
    unsigned clean = 0;

    string_view &operator[](int c) { return f[static_cast<std::size_t>(c)]; }
    const string_view &operator[](int c) const { return f[static_cast<std::size_t>(c)]; }
    bool isClean(int c) const { return (clean >> c) & 1U; }
    void setClean(int c) { clean |= 1U << c; }
};

// "0" and the byte at off, the way a one-digit month or day is widened.
string_view withZero(string_view line, long long off)
{
    const string_view digit = take(line, off, 1);
    if (digit.empty())
        return { kZeroPadded.data(), 1 };
    return { kZeroPadded.data() + 2 * static_cast<unsigned char>(digit[0]), 2 };
}

long long findComma(string_view line, long long from)
{
    // The commas looked for here sit a byte or two on; a few steps by hand are cheaper than a memchr call.
    std::size_t i = static_cast<std::size_t>(from < 0 ? 0 : from);
    for (const std::size_t near = std::min(line.size(), i + 8); i < near; ++i)
        if (line[i] == ',')
            return static_cast<long long>(i);
    const std::size_t p = line.find(',', i);
    return p == string_view::npos ? -1 : static_cast<long long>(p);
}

// The first ',' or '"' from i on, or the end of the line.
std::size_t nextCommaOrQuote(string_view line, std::size_t i)
{
    const char *d = line.data();
    const std::size_t n = line.size();
#if defined(__x86_64__)
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i quote = _mm_set1_epi8('"');
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + i));
        if (const int m = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, comma), _mm_cmpeq_epi8(x, quote))))
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(m)));
    }
    // The last few bytes: the sixteen that end the view, with the ones before i masked off, rather than a
    // byte loop (most fields run to the end of their line).
    if (i < n && n >= 16) {
        const std::size_t base = n - 16;
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + base));
        const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(
                               _mm_or_si128(_mm_cmpeq_epi8(x, comma), _mm_cmpeq_epi8(x, quote))))
            & (0xFFFFu << (i - base));
        return m ? base + static_cast<std::size_t>(__builtin_ctz(m)) : n;
    }
#endif
    while (i < n && d[i] != ',' && d[i] != '"')
        ++i;
    return i;
}

bool hasCommaOrQuote(string_view s)
{
    return nextCommaOrQuote(s, 0) < s.size();
}

// The first comma from s on that lies outside double quotes (an even number of quotes seen so far). Both
// bytes are below 0x40, so no double-byte character hides one. *clean tells whether the field before the
// comma (or, without one, the rest of the line) held no quote at all, and so, being cut at the first comma,
// no comma either.
long long quoteAwareSeparator(string_view line, long long s, bool *clean = nullptr)
{
    bool inQuotes = false;
    bool quoteSeen = false;
    for (std::size_t i = nextCommaOrQuote(line, static_cast<std::size_t>(s < 0 ? 0 : s)); i < line.size();
         i = nextCommaOrQuote(line, i + 1)) {
        if (line[i] == '"') {
            inQuotes = !inQuotes;
            quoteSeen = true;
        } else if (!inQuotes) {
            if (clean)
                *clean = !quoteSeen;
            return static_cast<long long>(i);
        }
    }
    if (clean)
        *clean = !quoteSeen;
    return -1;
}

struct Commas
{
    long long c1, c2, cm;
};

Commas commasOf(string_view line)
{
    Commas c;
    c.c1 = line.size() < 5 ? -1 : findComma(line, 5);
    c.c2 = findComma(line, c.c1 + 1);
    c.cm = line.size() < 10 ? -1 : findComma(line, 10);
    return c;
}

Kind kindOf(string_view line)
{
    // Asked of every line, and nearly every line is dated: four bytes compared in one go.
    static_assert(sizeof words::kEveryYear == 5);
    if (line.size() < 4 || std::memcmp(line.data(), words::kEveryYear, 4) != 0)
        return Kind::Dated;
    const string_view k = take(line, 5, 4);
    if (k == words::kEveryMonth)
        return Kind::Monthly;
    if (k == words::kEveryWeek || k == words::kNth1 || k == words::kNth2 || k == words::kNth3
        || k == words::kNth4)
        return Kind::Weekday;
    return Kind::Yearly;
}

// Year, month and day of a line read as the given kind. Returns where the article starts after them.
long long readKey(string_view l, Kind kind, const Commas &c, RowText &t)
{
    switch (kind) {
    case Kind::Dated:
        t[DayRecord::Year] = take(l, 0, 4);
        t[DayRecord::Month] = c.c1 == 6 ? withZero(l, 5) : take(l, 5, 2);
        break;
    case Kind::Yearly:
        t[DayRecord::Year] = words::kEveryYear;
        if (c.c1 == 6)
            t[DayRecord::Month] = withZero(l, 5);
        else if (c.c1 == 7)
            t[DayRecord::Month] = take(l, 5, 2);
        break;
    case Kind::Monthly:
        t[DayRecord::Year] = words::kEveryYear;
        t[DayRecord::Month] = words::kEveryMonth;
        t[DayRecord::Day] = c.cm == 11 ? withZero(l, 10) : take(l, 10, 2);
        return c.cm + 1;
    case Kind::Weekday:
        t[DayRecord::Year] = words::kEveryYear;
        t[DayRecord::Month] = take(l, 5, 4);
        t[DayRecord::Day] = take(l, 10, 2);
        return c.cm + 1;
    }
    // Dated and yearly lines carry the day between the first two commas.
    t[DayRecord::Day] = c.c2 == c.c1 + 2 ? withZero(l, c.c1 + 1) : take(l, c.c1 + 1, 2);
    return c.c2 + 1;
}

// The fields of a plain line read as the given kind.
void plainFields(string_view l, Kind as, bool oldLayout, RowText &t)
{
    const long long from = readKey(l, as, commasOf(l), t);
    if (as == Kind::Weekday) {
        if (oldLayout) {
            t[DayRecord::Day] = take(l, 10, 6);
            t[DayRecord::Plain] = take(l, 17);
        } else {
            t[DayRecord::Plain] = take(l, 13);
        }
    } else if (as == Kind::Dated && !oldLayout) {
        // Article and images; an article without a separator behind it runs to the end of the line.
        bool clean = false;
        const long long sep = quoteAwareSeparator(l, from, &clean);
        if (sep >= 0) {
            t[DayRecord::Plain] = take(l, from, sep - from);
            if (clean)
                t.setClean(DayRecord::Plain);
            t[DayRecord::Images] = take(l, sep + 1);
        } else {
            t[DayRecord::Plain] = take(l, from);
            if (clean)
                t.setClean(DayRecord::Plain);
        }
    } else {
        t[DayRecord::Plain] = take(l, from);
    }
}

// Article, images and rich article of a dated rich line from offset `from` on: article up to the first
// separator, images up to the second, the rich article to the end of the line.
void richDatedFields(string_view l, long long from, RowText &t)
{
    bool clean = false;
    const long long s1 = quoteAwareSeparator(l, from, &clean);
    if (s1 < 0)
        return;
    t[DayRecord::Plain] = take(l, from, s1 - from);
    if (clean)
        t.setClean(DayRecord::Plain);
    const long long s2 = quoteAwareSeparator(l, s1 + 1, &clean);
    if (s2 < 0)
        return;
    t[DayRecord::Images] = take(l, s1 + 1, s2 - (s1 + 1));
    if (clean)
        t.setClean(DayRecord::Images);
    t[DayRecord::Rich] = take(l, s2 + 1);
}

// Recurring rich lines: the image field is always empty, so the rich article starts after its comma.
void richRecurringFields(string_view l, long long from, RowText &t)
{
    bool clean = false;
    const long long s = quoteAwareSeparator(l, from, &clean);
    if (s < 0)
        return;
    t[DayRecord::Plain] = take(l, from, s - from);
    if (clean)
        t.setClean(DayRecord::Plain);
    t[DayRecord::Rich] = take(l, s + 2);
}

// The row a line gives, read as the given kind.
RowText parseLine(string_view l, Kind as, bool rich, bool oldLayout)
{
    RowText t;
    if (!rich) {
        plainFields(l, as, oldLayout, t);
        // Fields that run to the end of the line were not searched yet.
        for (const int c : { int(DayRecord::Plain), int(DayRecord::Images) })
            if (!t.isClean(c) && !hasCommaOrQuote(t[c]))
                t.setClean(c);
        return t;
    }
    const long long from = readKey(l, as, commasOf(l), t);
    if (as == Kind::Dated)
        richDatedFields(l, from, t);
    else
        richRecurringFields(l, from, t);
    return t;
}

// The line as the writer writes a dated row whose article and image field hold no quote ("2026,04,12,text" or
// "2026,04,12,text,a.jpg;b.jpg", in rich files always with the image field and the rich article), read in one
// go: the row the general reading gives, which the writer writes back as this very line. Nearly every line of
// a file is one; false sends the others through the general reading, which settles what the writer would
// change. True sets every field of t, so the caller need not empty it first; false leaves t as it was.
bool usualDatedRow(string_view l, bool rich, RowText &t)
{
    const std::size_t n = l.size();
    const char *d = l.data();
    if (n < 11 || l[4] != ',' || l[5] == ',' || l[6] == ',' || l[7] != ',' || l[8] == ',' || l[9] == ','
        || l[10] != ',')
        return false;
    constexpr std::size_t from = 11;
    const std::size_t s1 = nextCommaOrQuote(l, from);
    if (!rich) {
        if (s1 < n) {
            // The image field: not empty (a trailing comma is written without it) and plain text.
            if (l[s1] != ',' || s1 + 1 == n || nextCommaOrQuote(l, s1 + 1) < n)
                return false;
            t[DayRecord::Images] = string_view(d + s1 + 1, n - s1 - 1);
        } else {
            t[DayRecord::Images] = {};
        }
        t[DayRecord::Plain] = string_view(d + from, s1 - from);
        t[DayRecord::Rich] = {};
    } else {
        if (s1 == n || l[s1] != ',')
            return false;
        const std::size_t s2 = nextCommaOrQuote(l, s1 + 1);
        if (s2 == n || l[s2] != ',')
            return false;
        t[DayRecord::Plain] = string_view(d + from, s1 - from);
        t[DayRecord::Images] = string_view(d + s1 + 1, s2 - s1 - 1);
        t[DayRecord::Rich] = string_view(d + s2 + 1, n - s2 - 1);
    }
    t[DayRecord::Year] = string_view(d, 4);
    t[DayRecord::Month] = string_view(d + 5, 2);
    t[DayRecord::Day] = string_view(d + 8, 2);
    t.clean = 1U << DayRecord::Plain | 1U << DayRecord::Images;
    return true;
}

// Undoes the quoting of the writers in place: "" inside the field becomes ".
void collapseDoubledQuotes(std::string &a)
{
    std::size_t w = 0;
    for (std::size_t k = 0; k < a.size(); ++k) {
        a[w++] = a[k];
        if (a[k] == '"' && k + 1 < a.size() && a[k + 1] == '"')
            ++k;
    }
    a.resize(w);
}

string_view withoutOuterQuotes(string_view s)
{
    return s.size() >= 2 && s.front() == '"' && s.back() == '"' ? s.substr(1, s.size() - 2) : s;
}

// Copies n bytes (1 to 64) with fixed-size moves, two of them overlapping where n is not a power of two: the
// keys are two to four bytes, and a library call per key would cost more than the copy.
[[gnu::always_inline]] inline void copySmall(char *d, const char *p, std::size_t n)
{
    if (n >= 32) {
        std::memcpy(d, p, 32);
        std::memcpy(d + n - 32, p + n - 32, 32);
    } else if (n >= 16) {
        std::memcpy(d, p, 16);
        std::memcpy(d + n - 16, p + n - 16, 16);
    } else if (n >= 8) {
        std::memcpy(d, p, 8);
        std::memcpy(d + n - 8, p + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(d, p, 4);
        std::memcpy(d + n - 4, p + n - 4, 4);
    } else if (n >= 2) {
        std::memcpy(d, p, 2);
        std::memcpy(d + n - 2, p + n - 2, 2);
    } else {
        d[0] = p[0];
    }
}

[[gnu::always_inline]] inline void assign(std::string &s, string_view v)
{
    const std::size_t n = v.size();
    // A reload mostly finds each field as long as the one it replaces: overwrite it in place.
    if (n == s.size() && n > 0) {
        if (n <= 64)
            copySmall(s.data(), v.data(), n);
        else
            std::memcpy(s.data(), v.data(), n);
        return;
    }
    if (n > 0 || !s.empty())
        s.assign(v.data(), n);
}

// The same bytes into a row and its mirror row. Where both already hold a value of that length (a reload of
// a file that kept its shape) the bytes are read from the line once and stored twice.
[[gnu::always_inline]] inline void assignBoth(std::string &a, std::string &b, string_view v)
{
    const std::size_t n = v.size();
    if ((n | a.size() | b.size()) == 0)
        return;
    if (n == a.size() && n == b.size() && n <= 64) {
        char *d = a.data();
        char *e = b.data();
        const char *p = v.data();
        const auto twice = [&](auto width) __attribute__((always_inline)) {
            constexpr std::size_t w = decltype(width)::value;
            char head[w];
            char tail[w];
            std::memcpy(head, p, w);
            std::memcpy(tail, p + n - w, w);
            std::memcpy(d, head, w);
            std::memcpy(d + n - w, tail, w);
            std::memcpy(e, head, w);
            std::memcpy(e + n - w, tail, w);
        };
        if (n >= 32)
            twice(std::integral_constant<std::size_t, 32> {});
        else if (n >= 16)
            twice(std::integral_constant<std::size_t, 16> {});
        else if (n >= 8)
            twice(std::integral_constant<std::size_t, 8> {});
        else if (n >= 4)
            twice(std::integral_constant<std::size_t, 4> {});
        else if (n >= 2)
            twice(std::integral_constant<std::size_t, 2> {});
        else
            d[0] = e[0] = p[0];
        return;
    }
    assign(a, v);
    assign(b, v);
}

// The row's values: the article and the image field lose the writers' quoting (the old layout had none).
void toRecord(const RowText &t, DayRecord &r, bool unquote = true)
{
    for (int c = 0; c < DayRecord::kColumns; ++c) {
        string_view v = t[c];
        const bool quoted = unquote && (c == DayRecord::Plain || c == DayRecord::Images) && !t.isClean(c);
        if (quoted)
            v = withoutOuterQuotes(v);
        assign(r[c], v);
        if (quoted && r[c].find("\"\"") != std::string::npos)
            collapseDoubledQuotes(r[c]);
    }
}

// True when the writers give a field holding the value that `raw` reads as exactly the bytes of `raw`: no
// quote or comma in it, or quoted whole with every quote inside doubled (and a reason to be quoted).
bool writtenAsRead(string_view raw)
{
    const bool quote = raw.find('"') != string_view::npos;
    if (!quote)
        return raw.find(',') == string_view::npos && raw.find('\n') == string_view::npos;
    if (raw.size() < 2 || raw.front() != '"' || raw.back() != '"')
        return false;
    const string_view inner = raw.substr(1, raw.size() - 2);
    bool needed = inner.find(',') != string_view::npos || inner.find('\n') != string_view::npos;
    for (std::size_t k = 0; k < inner.size(); ++k) {
        if (inner[k] != '"')
            continue;
        if (k + 1 >= inner.size() || inner[k + 1] != '"')
            return false;
        needed = true;
        ++k;
    }
    return needed;
}

// True when the writer, given the row this line reads as, writes this very line: then a save and a load
// give the line and the row back unchanged. A cheap test on the views; a false "no" only costs the slow road.
bool isWriterShaped(string_view l, const RowText &t, bool rich)
{
    std::size_t pos = 0;
    // Called for every line: kept inline, the views that point into the line cost one comparison each.
    const auto field = [&](string_view v) __attribute__((always_inline)) {
        if (v.size() > l.size() - pos)
            return false;
        if (v.data() != l.data() + pos && l.compare(pos, v.size(), v) != 0)
            return false;
        pos += v.size();
        return true;
    };
    const auto comma = [&]() __attribute__((always_inline)) {
        if (pos >= l.size() || l[pos] != ',')
            return false;
        ++pos;
        return true;
    };
    if (t[DayRecord::Year].empty())
        return false;
    if (!field(t[DayRecord::Year]) || !comma() || !field(t[DayRecord::Month]) || !comma()
        || !field(t[DayRecord::Day]) || !comma())
        return false;
    const string_view plain = t[DayRecord::Plain];
    const auto asRead = [&](int c) { return t.isClean(c) || writtenAsRead(t[c]); };
    if (!asRead(DayRecord::Plain) || !field(plain))
        return false;
    const string_view images = t[DayRecord::Images];
    if (rich) {
        if (!comma() || !asRead(DayRecord::Images) || !field(images) || !comma()
            || !field(t[DayRecord::Rich]))
            return false;
    } else if (!images.empty()) {
        if (!comma() || !asRead(DayRecord::Images) || !field(images))
            return false;
    }
    return pos == l.size() && (rich || t[DayRecord::Rich].empty());
}

// True when a load splits the line, as the writer writes it, nowhere: it holds no CR, and each LF lies in a
// field that began with a double quote and is still open. (An LF in a rich line's RTF is read as part of
// the line only where another program left it; the writer never writes one.)
bool readsAsOneLine(string_view line, bool rich)
{
    FieldTracker fields;
    fields.richLine = rich;
    for (const char c : line) {
        if (c == '\r' || (c == '\n' && !fields.insideQuotes()))
            return false;
        fields.feed(c);
    }
    return true;
}

bool hasMarker(string_view l)
{
    return l.find(kNewEntryMarker) != string_view::npos;
}

// Gives a damaged key the widths the reader takes it back in: a four-byte year, a two-byte month and day,
// no comma in any of them (a comma moves every field after it on each save). Used only when a row does not
// settle by itself.
void fixKey(DayRecord &r)
{
    const auto fit = [](std::string &s, std::size_t width) {
        std::replace(s.begin(), s.end(), ',', '0');
        if (s.size() > width)
            s.resize(width);
        s.insert(0, width - s.size(), '0');
    };
    const std::string &month = r[DayRecord::Month];
    if (r[DayRecord::Year] != words::kEveryYear) {
        fit(r[DayRecord::Year], 4);
        fit(r[DayRecord::Month], 2);
    } else if (month != words::kEveryMonth && month != words::kEveryWeek && month != words::kNth1
        && month != words::kNth2 && month != words::kNth3 && month != words::kNth4) {
        fit(r[DayRecord::Month], 2);
    }
    fit(r[DayRecord::Day], 2);
}

// True for a key word the writer writes in field 0, 1 or 2 of a line (a year, a month, a day), a one-digit
// month or day too.
bool isKeyWord(int field, string_view w)
{
    const auto digits = [&](std::size_t from, std::size_t to) {
        if (w.size() < from || w.size() > to)
            return false;
        return std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    switch (field) {
    case 0:
        return digits(4, 4) || w == words::kEveryYear;
    case 1:
        return digits(1, 2) || w == words::kEveryMonth || w == words::kEveryWeek || w == words::kNth1
            || w == words::kNth2 || w == words::kNth3 || w == words::kNth4;
    default:
        return digits(1, 2) || w == words::kMemoDay;
    }
}

// A line as a spreadsheet program gives a plain file back, read as this program's writer writes it: the
// key's words without the quotes some put round every text, a weekday code without its leading zero (taken as
// a number) widened, and the empty image field it adds behind a recurring row's article, as every row gets as
// many fields as the widest one, left out. The reader's byte positions would otherwise take a byte of the
// article into the key, or the separator into the article, and every save after it would move more. None of
// these is a shape the writer gives. Empty when the line needs none of it.
std::string spreadsheetLine(string_view l)
{
    std::string out;
    // The key's fields: a key word enclosed in quotes is read without them.
    std::size_t pos = 0;
    bool unquoted = false;
    for (int field = 0; field < 3 && pos < l.size(); ++field) {
        std::size_t end = l.find(',', pos);
        if (l[pos] == '"') {
            const std::size_t close = l.find('"', pos + 1);
            if (close == string_view::npos || (close + 1 < l.size() && l[close + 1] != ',')
                || !isKeyWord(field, l.substr(pos + 1, close - pos - 1)))
                break;
            out.append(l.substr(pos + 1, close - pos - 1));
            unquoted = true;
            end = close + 1 < l.size() ? close + 1 : string_view::npos;
        } else {
            out.append(l.substr(pos, end == string_view::npos ? string_view::npos : end - pos));
        }
        if (end == string_view::npos) {
            pos = l.size();
            break;
        }
        out += ',';
        pos = end + 1;
    }
    if (!unquoted)
        out.assign(l);
    else if (pos < l.size())
        out.append(l.substr(pos));

    bool changed = unquoted;
    const Kind kind = kindOf(out);
    if (kind == Kind::Dated)
        return changed ? out : std::string();
    if (kind == Kind::Weekday && out.size() >= 11 && out[10] >= '0' && out[10] <= '9'
        && (out.size() == 11 || out[11] == ',')) {
        out.insert(10, 1, '0');
        changed = true;
    }
    const Commas c = commasOf(out);
    const long long from = kind == Kind::Yearly ? (c.c2 < 0 ? -1 : c.c2 + 1)
        : kind == Kind::Monthly                 ? (c.cm < 0 ? -1 : c.cm + 1)
                                                : 13;
    if (from >= 0 && static_cast<std::size_t>(from) < out.size()
        && quoteAwareSeparator(out, from) == static_cast<long long>(out.size()) - 1) {
        out.pop_back();
        changed = true;
    }
    return changed ? out : std::string();
}

// True where a plain line may be one a spreadsheet program changed the shape of (see spreadsheetLine): a
// quote opening its year, its month or its day, or a recurring line. A look at a few bytes, as it is asked of
// every line.
bool maySpreadsheetShaped(string_view l)
{
    const std::size_t n = l.size();
    if (n == 0)
        return false;
    if (l[0] == '"' || (n >= 4 && std::memcmp(l.data(), words::kEveryYear, 4) == 0))
        return true;
    // A dated line's month, and its day after a month of two digits or one.
    return (n > 5 && l[4] == ',' && l[5] == '"') || (n > 8 && l[7] == ',' && l[8] == '"')
        || (n > 7 && l[6] == ',' && l[7] == '"');
}

// A line read: its row and whether it carries the new-entry marker.
struct ReadLine
{
    RowText row;
    bool marked = false;
};

// Reads the data lines one by one. A line the writer would not write back as it stands (a damaged row, a
// one-digit month, the old layout) is replaced by the line the writer gives for its row, read again until the
// two agree: so the load shows what the next load after a save shows, and a save, a load and a save give the
// same bytes. Such a line keeps its kind (the writer keeps "毎年" and the week words where the reader found
// them), so it stays in its group of the table.
class LineReader
{
    static constexpr std::size_t kLookAhead = 8;

public:
    LineReader(const Lines &lines, bool rich)
        : m_lines(lines)
        , m_rich(rich)
        , m_oldLayout(!rich && lines.header.size() <= kOldLayoutHeaderMax)
        , m_data(&lines.data)
    {
        if (rich || m_oldLayout)
            return;
        // Plain files are the ones spreadsheet programs open and save: their lines are read in this
        // program's shape. The few lines that need it are read from copies.
        for (std::size_t i = 0; i < lines.data.size(); ++i) {
            if (!maySpreadsheetShaped(lines.data[i]))
                continue;
            std::string line = spreadsheetLine(lines.data[i]);
            if (line.empty())
                continue;
            if (m_data == &lines.data) {
                m_ownData = lines.data;
                m_data = &m_ownData;
            }
            m_ownData[i] = m_rewritten.emplace_back(std::move(line));
        }
    }

    std::size_t lineCount() const { return m_data->size(); }

    // The kind line i is read as. In the old layout every recurring line that is neither monthly nor weekly
    // is read as a yearly one.
    Kind kindAt(std::size_t i) const
    {
        // The scan that found the lines has long moved on from the first of them in a file of megabytes: the
        // first bytes of the lines are asked for ahead, rather than waited for one by one.
        if (i + kLookAhead < m_data->size())
            __builtin_prefetch((*m_data)[i + kLookAhead].data());
        const string_view l = (*m_data)[i];
        const Kind kind = kindOf(l);
        if (m_oldLayout && kind != Kind::Dated && kind != Kind::Monthly)
            return take(l, 5, 4) == words::kEveryWeek ? Kind::Weekday : Kind::Yearly;
        return kind;
    }

    // Fills row with the row line i gives; true when that row carries the new-entry marker.
    bool read(std::size_t i, Kind kind, RowText &row)
    {
        const string_view l = (*m_data)[i];
        const bool marked = m_rich && m_lines.marked[i];
        // A line break in the RTF is no line the writer writes: such a line is always settled, which puts
        // the line-break marker in its place (read back as CR LF, which the RTF reader passes over).
        const bool rtfBreak = !m_lines.rtfBreaks.empty() && m_lines.rtfBreaks[i];
        if (kind == Kind::Dated && !m_oldLayout && !rtfBreak && usualDatedRow(l, m_rich, row))
            return marked;
        row = parseLine(l, kind, m_rich, m_oldLayout);
        // A blank line gives no row; there is nothing to settle.
        if (row[DayRecord::Year].empty() || (!m_oldLayout && !rtfBreak && isWriterShaped(l, row, m_rich)))
            return marked;
        const ReadLine settled = settle(row);
        row = settled.row;
        return settled.marked;
    }

private:
    ReadLine settle(const RowText &first)
    {
        constexpr int kRounds = 8;
        DayRecord read;
        toRecord(first, read, !m_oldLayout);
        DayRecord r = read;
        ReadLine out;
        for (int round = 0; round < kRounds; ++round) {
            // Most rows settle in a round or two as they are; one that keeps moving has a key that cannot be
            // read back, and gets one that can. That key is made from the line's own fields, not from where
            // the rounds have moved them: each round shifts bytes of the text into the key and the key's into
            // the image list, which would show the line's text on some other day as a picture.
            if (round == kRounds / 2) {
                r = read;
                fixKey(r);
            }
            std::string line = datafile::recordLine(r, m_rich);
            line.resize(line.size() - datafile::kCrLf.size());
            if (!readsAsOneLine(line, m_rich)) {
                // An LF that would end the written line outside a quoted field stands for what it is, a line
                // break inside the text.
                for (std::string &f : r.f)
                    if (f.find('\n') != std::string::npos)
                        f = datafile::replaceAll(f, "\n", datafile::kLineBreakMarker);
                line = datafile::recordLine(r, m_rich);
                line.resize(line.size() - datafile::kCrLf.size());
            }
            if (!m_rich) {
                // Read as every load reads a plain line, so the next load finds what this one settled on.
                if (std::string shaped = spreadsheetLine(line); !shaped.empty())
                    line = std::move(shaped);
            }
            const Kind kind = kindOf(line);
            const std::string &kept = m_rewritten.emplace_back(std::move(line));
            out.row = parseLine(kept, kind, m_rich, false);
            out.marked = m_rich && hasMarker(kept);
            DayRecord again;
            toRecord(out.row, again);
            std::string back = datafile::recordLine(again, m_rich);
            back.resize(back.size() - datafile::kCrLf.size());
            if (back == kept || again[DayRecord::Year].empty())
                break;
            r = std::move(again);
        }
        return out;
    }

    const Lines &m_lines;
    const bool m_rich;
    const bool m_oldLayout;
    const std::vector<string_view> *m_data; // the lines read: the file's, or m_ownData
    std::vector<string_view> m_ownData; // the file's lines with a spreadsheet's lines in this program's shape
    std::deque<std::string> m_rewritten; // the lines put in place of lines the writer would change
};

// The rows a load produces, written straight over the table's rows in order: a row keeps its buffers, so a
// reload copies into memory it already has, and each row is copied into the mirror while it is still at
// hand. A line that would give a row without a year (a blank line among the data) is left out: such a row
// would end the table there and hide every row after it.
class RowSink
{
public:
    RowSink(RecordTable &records, RecordTable &mirror, int mirrorColumns)
        : m_records(records)
        , m_mirror(mirror)
        , m_mirrorColumns(mirrorColumns)
    { }

    void add(const RowText &t)
    {
        if (t[DayRecord::Year].empty() || m_row >= RecordTable::kMaxRecords)
            return;
        DayRecord &r = m_records[m_row];
        // A mirror that takes no column is not touched at all: one still waiting to read a load's rows later
        // (see RecordTable::later) would read them now, to no end. Its row stands for r then, never written.
        const bool mirrored = m_mirrorColumns > 0;
        DayRecord &m = mirrored ? m_mirror[m_row] : r;
        // Between rows of a rich file lie kilobytes of copying, which the processor does not look past for
        // the rows that follow: the next ones are asked for while this one is copied.
        if (m_row + kAhead < RecordTable::kRows) {
            const auto *next = reinterpret_cast<const char *>(&m_records[m_row + kAhead]);
            const auto *nextMirror
                = mirrored ? reinterpret_cast<const char *>(&m_mirror[m_row + kAhead]) : nullptr;
            for (std::size_t b = 0; b < sizeof(DayRecord); b += 64) {
                __builtin_prefetch(next + b, 1);
                if (nextMirror)
                    __builtin_prefetch(nextMirror + b, 1);
            }
        }
        if (m_row + kAhead / 2 < RecordTable::kRows) {
            // The article's own buffer, reached through the row asked for before.
            __builtin_prefetch(m_records[m_row + kAhead / 2][DayRecord::Plain].data(), 1);
            if (mirrored)
                __builtin_prefetch(m_mirror[m_row + kAhead / 2][DayRecord::Plain].data(), 1);
        }
        constexpr unsigned kQuotable = 1U << DayRecord::Plain | 1U << DayRecord::Images;
        if ((t.clean & kQuotable) == kQuotable) {
            // Nothing to unquote: the values are the views, copied straight from the line into both tables.
            if (r[DayRecord::Year].empty()) {
                copyIntoEmptyRow(t, r, m, m_mirrorColumns);
                ++m_row;
                return;
            }
            switch (m_mirrorColumns) {
            case 0:
                copyColumns<0>(t, r, m);
                break;
            case DayRecord::Rich:
                copyColumns<DayRecord::Rich>(t, r, m);
                break;
            case DayRecord::kColumns:
                copyColumns<DayRecord::kColumns>(t, r, m);
                break;
            default:
                for (int c = 0; c < DayRecord::kColumns; ++c) {
                    if (c < m_mirrorColumns)
                        assignBoth(r[c], m[c], t[c]);
                    else
                        assign(r[c], t[c]);
                }
            }
        } else {
            toRecord(t, r);
            for (int c = 0; c < m_mirrorColumns; ++c)
                assign(m[c], r[c]);
        }
        ++m_row;
    }

    // Empties the rows after the last one written, and returns how many were written.
    int finish()
    {
        for (int i = m_row; i < RecordTable::kRows; ++i) {
            m_records[i].clear();
            for (int c = 0; c < m_mirrorColumns; ++c)
                if (!m_mirror[i][c].empty())
                    m_mirror[i][c].clear();
        }
        return m_row;
    }

private:
    // A row past the end of what the table held (all of them at the first load of a run): each value is
    // made anew, in the table and then in the mirror.
    [[gnu::noinline]] static void copyIntoEmptyRow(
        const RowText &t, DayRecord &r, DayRecord &m, int mirrorColumns)
    {
        for (int c = 0; c < DayRecord::kColumns; ++c)
            assign(r[c], t[c]);
        for (int c = 0; c < mirrorColumns; ++c)
            assign(m[c], t[c]);
    }

    // The six columns of a row, the first kMirrored into the mirror as well, as straight-line code.
    template <int kMirrored>
    [[gnu::always_inline]] static void copyColumns(const RowText &t, DayRecord &r, DayRecord &m)
    {
        const auto columns = [&]<std::size_t... c>(std::index_sequence<c...>) __attribute__((always_inline)) {
            ((int(c) < kMirrored ? assignBoth(r[int(c)], m[int(c)], t[int(c)])
                                 : assign(r[int(c)], t[int(c)])),
                ...);
        };
        if (copyUsualKey<kMirrored>(t, r, m))
            columns(std::index_sequence<DayRecord::Plain, DayRecord::Images, DayRecord::Rich> {});
        else
            columns(std::make_index_sequence<DayRecord::kColumns> {});
    }

    // The key as nearly every row has it, a four-byte year and a two-byte month and day, over a key of the
    // same widths: eight bytes, read once and stored where they go. False, having copied nothing, otherwise.
    template <int kMirrored>
    [[gnu::always_inline]] static bool copyUsualKey(const RowText &t, DayRecord &r, DayRecord &m)
    {
        static_assert(DayRecord::Year == 0 && DayRecord::Month == 1 && DayRecord::Day == 2);
        static_assert(kMirrored == 0 || kMirrored > DayRecord::Day, "a mirror takes the whole key or none");
        const auto usual = [](const auto &k) __attribute__((always_inline)) {
            return ((k[DayRecord::Year].size() ^ 4) | (k[DayRecord::Month].size() ^ 2)
                       | (k[DayRecord::Day].size() ^ 2))
                == 0;
        };
        if (!usual(t) || !usual(r))
            return false;
        if constexpr (kMirrored > DayRecord::Day) {
            if (!usual(m))
                return false;
        }
        char year[4];
        char month[2];
        char day[2];
        std::memcpy(year, t[DayRecord::Year].data(), 4);
        std::memcpy(month, t[DayRecord::Month].data(), 2);
        std::memcpy(day, t[DayRecord::Day].data(), 2);
        std::memcpy(r[DayRecord::Year].data(), year, 4);
        std::memcpy(r[DayRecord::Month].data(), month, 2);
        std::memcpy(r[DayRecord::Day].data(), day, 2);
        if constexpr (kMirrored > DayRecord::Day) {
            std::memcpy(m[DayRecord::Year].data(), year, 4);
            std::memcpy(m[DayRecord::Month].data(), month, 2);
            std::memcpy(m[DayRecord::Day].data(), day, 2);
        }
        return true;
    }

    static constexpr int kAhead = 6;
    RecordTable &m_records;
    RecordTable &m_mirror;
    const int m_mirrorColumns;
    int m_row = 0;
};

// Hands the rows to the sink kind by kind (dated, yearly, monthly, weekday: the order of the table, whatever
// the order of the file), in file order within a kind. A dated line holding the marker of a freshly added
// entry is read after the other dated lines.
void addInTableOrder(LineReader &reader, RowSink &sink)
{
    // Dated lines, most of any file, are read in the one pass that meets them; the few recurring ones are
    // noted there and read after them, kind by kind.
    std::vector<std::pair<std::size_t, Kind>> recurring;
    std::vector<RowText> deferred;
    // One row for every line: each reading sets all of it.
    RowText row;
    for (std::size_t i = 0, n = reader.lineCount(); i < n; ++i) {
        const Kind kind = reader.kindAt(i);
        if (kind != Kind::Dated) {
            recurring.emplace_back(i, kind);
            continue;
        }
        if (reader.read(i, kind, row))
            deferred.push_back(row);
        else
            sink.add(row);
    }
    for (const RowText &row : deferred)
        sink.add(row);
    for (const Kind kind : { Kind::Yearly, Kind::Monthly, Kind::Weekday })
        for (const auto &[i, k] : recurring)
            if (k == kind) {
                RowText row;
                reader.read(i, kind, row);
                sink.add(row);
            }
}

} // namespace

int read(const Lines &lines, bool rich, RecordTable &records, RecordTable &mirror, int mirrorColumns)
{
    LineReader reader(lines, rich);
    RowSink sink(records, mirror, mirrorColumns);
    addInTableOrder(reader, sink);
    return sink.finish();
}

} // namespace datafilerows
