#include "records/DataFileLoader.h"

#include "platform/Cp932.h"
#include "platform/FileIo.h"
#include "platform/MessageBox.h"
#include "platform/ProfileFile.h"
#include "platform/SystemErrorText.h"
#include "records/DataFileFormat.h"
#include "records/DataFileGuard.h"
#include "records/DataFileKind.h"
#include "records/DataFileLines.h"
#include "records/DataFileWriter.h"
#include "records/OutsideChanges.h"
#include "records/PendingWrite.h"
#include "records/Words.h"

#include <QFile>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <deque>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

namespace {

using std::string_view;

// The data-file path is read from the settings file whole, however long: a path cut short names another
// file, and the first-run road would then go on with an empty default file and leave the user's behind.
constexpr std::size_t kFilePathLimit = std::string::npos;
constexpr std::size_t kOldLayoutHeaderMax = 13; // the first files had a short four-column header
constexpr std::size_t kRichHeaderTextLen = 41; // the rich header text before the stored colour
constexpr string_view kTokuteibiPrefix = "Tokuteibi@";
constexpr string_view kNewEntryMarker = ",][{";

const QString kPlainWelcome = QStringLiteral(
    u"直接記入式カレンダー「ヒヨミ！」をお試し戴き、有り難うございます。\n\n"
    u"カレンダーの大きさは、ウィンドウのエッジやコーナーをドラッグすれば自由に変えられます。\n\n"
    u"色や文字フォントなどは、メニューの「スタイル設定」で好みのものに変えられます。\n\n"
    u"データファイルは、既定では実行ファイルと同じフォルダに Hiyomi.CSV が作成されますが、"
    u"メニューの「別のファイル名で保存」でフォルダとファイル名を指定すると、そのファイルが作成されます。\n\n"
    u"また、「スタイル設定」で 【リッチモード】 "
    u"に切り替えると、記事欄の文字の色を変えたり太字にしたり装飾できるようになります。\n"
    u"この場合、ファイル形式が CSV ではなく独自の hyrc 形式となります。\n\n\n"
    u"【マウス操作】 カレンダー上（年月あたり）で右クリックするとメニューが出ます。\n"
    u"【キー操作】 F1 または Ctrl + H でヘルプが出ます。メニューのショートカットキーを見てください。\n\n\n"
    u"＜注＞\nCSV 形式のデータファイルは、エクセル等の外部アプリで編集できます。\n"
    u"hyrc 形式のファイルは、外部アプリで編集できません。");

const QString kRichWelcome = QStringLiteral(
    u"直接記入式カレンダー「ヒヨミ！」をお試し戴き、有り難うございます。\n\n"
    u"カレンダーの大きさは、ウィンドウのエッジやコーナーをドラッグすれば自由に変えられます。\n\n"
    u"色や文字フォントなどは、メニューの「スタイル設定」で好みのものに変えられます。\n\n"
    u"データファイルは、既定では実行ファイルと同じフォルダに Hiyomi.hyrc が作成されますが、"
    u"メニューの「別のファイル名で保存」でフォルダとファイル名を指定すると、そのファイルが作成されます。\n\n"
    u"\n"
    u"【マウス操作】 カレンダー上（年月あたり）で右クリックするとメニューが出ます。\n"
    u"【キー操作】 Ctrl + H でヘルプが出ます。\n\n\n"
    u"＜注＞このメッセージが再び表示されることはありません。");

const QString kMissingRegistered = QStringLiteral(
    u"INIファイルに特定日の登録がされていますが、\n対応するデータファイルが見付かりません。\n\n"
    u"データファイルを移動（またはファイル名変更）したのであれば、\n"
    u"メニューの「ファイル選択」で移動先のファイル\n（またはファイル名変更したファイル）を指定してください"
    u"。");

const QString kLineWarning = QStringLiteral(
    u"件のデータが保存されています\n上限は3000件です\n\n新しい名前のデータファイルに切り替えてください\n\n"
    u"メニューの「ファイルを開く／新規作成(Ctrl+O)」\n\n特定日は改めて登録する必要があります");

enum class Kind : unsigned char { Dated, Yearly, Monthly, Weekday };

using datafilelines::blank;
using datafilelines::FieldTracker;
using datafilelines::Lines;
using datafilelines::scanLines;
using datafilelines::Unread;

// Cuts the text into lines; a text that is nothing but a header of either format, without the line end an
// editor may leave off, is a data file without rows. False when the text has no line end and is no header.
bool scanDataLines(string_view whole, Lines &lines, bool rich)
{
    if (scanLines(whole, lines, rich))
        return true;
    const datafilekind::Format format = datafilekind::formatOfHeader(lines.text);
    if (format != datafilekind::Format::Plain && format != datafilekind::Format::Rich)
        return false;
    lines.header = lines.text;
    return true;
}

// Bytes [off, off + len) of a line, as many as there are.
string_view take(string_view line, long long off, long long len = -1)
{
    if (off < 0)
        off = 0;
    if (static_cast<std::size_t>(off) >= line.size())
        return {};
    return len < 0 ? line.substr(static_cast<std::size_t>(off))
                   : line.substr(static_cast<std::size_t>(off), static_cast<std::size_t>(len));
}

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
    if (take(line, 0, 4) != words::kEveryYear)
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
// change.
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
        }
        t[DayRecord::Plain] = string_view(d + from, s1 - from);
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
    t.setClean(DayRecord::Plain);
    t.setClean(DayRecord::Images);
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
// field that began with a double quote and is still open.
bool readsAsOneLine(string_view line)
{
    FieldTracker fields;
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
    { }

    std::size_t lineCount() const { return m_lines.data.size(); }

    // The kind line i is read as. In the old layout every recurring line that is neither monthly nor weekly
    // is read as a yearly one.
    Kind kindAt(std::size_t i) const
    {
        // The scan that found the lines has long moved on from the first of them in a file of megabytes: the
        // first bytes of the lines are asked for ahead, rather than waited for one by one.
        if (i + kLookAhead < m_lines.data.size())
            __builtin_prefetch(m_lines.data[i + kLookAhead].data());
        const string_view l = m_lines.data[i];
        const Kind kind = kindOf(l);
        if (m_oldLayout && kind != Kind::Dated && kind != Kind::Monthly)
            return take(l, 5, 4) == words::kEveryWeek ? Kind::Weekday : Kind::Yearly;
        return kind;
    }

    // Fills row with the row line i gives; true when that row carries the new-entry marker.
    bool read(std::size_t i, Kind kind, RowText &row)
    {
        const string_view l = m_lines.data[i];
        const bool marked = m_rich && m_lines.marked[i];
        if (kind == Kind::Dated && !m_oldLayout && usualDatedRow(l, m_rich, row))
            return marked;
        row = parseLine(l, kind, m_rich, m_oldLayout);
        // A blank line gives no row; there is nothing to settle.
        if (row[DayRecord::Year].empty() || (!m_oldLayout && isWriterShaped(l, row, m_rich)))
            return marked;
        const ReadLine settled = settle(row);
        row = settled.row;
        return settled.marked;
    }

private:
    ReadLine settle(const RowText &first)
    {
        constexpr int kRounds = 8;
        DayRecord r;
        toRecord(first, r, !m_oldLayout);
        ReadLine out;
        for (int round = 0; round < kRounds; ++round) {
            // Most rows settle in a round or two as they are; one that keeps moving has a key that cannot be
            // read back, and gets one that can.
            if (round == kRounds / 2)
                fixKey(r);
            std::string line = datafile::recordLine(r, m_rich);
            line.resize(line.size() - datafile::kCrLf.size());
            if (!readsAsOneLine(line)) {
                // An LF that would end the written line outside a quoted field stands for what it is, a line
                // break inside the text.
                for (std::string &f : r.f)
                    if (f.find('\n') != std::string::npos)
                        f = datafile::replaceAll(f, "\n", datafile::kLineBreakMarker);
                line = datafile::recordLine(r, m_rich);
                line.resize(line.size() - datafile::kCrLf.size());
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
        DayRecord &m = m_mirror[m_row];
        // Between rows of a rich file lie kilobytes of copying, which the processor does not look past for
        // the rows that follow: the next ones are asked for while this one is copied.
        if (m_row + 2 < RecordTable::kRows) {
            const auto *next = reinterpret_cast<const char *>(&m_records[m_row + 2]);
            const auto *nextMirror = reinterpret_cast<const char *>(&m_mirror[m_row + 2]);
            for (std::size_t b = 0; b < sizeof(DayRecord); b += 64) {
                __builtin_prefetch(next + b, 1);
                __builtin_prefetch(nextMirror + b, 1);
            }
        }
        constexpr unsigned kQuotable = 1U << DayRecord::Plain | 1U << DayRecord::Images;
        if ((t.clean & kQuotable) == kQuotable) {
            // Nothing to unquote: the values are the views, copied straight from the line into both tables.
            for (int c = 0; c < DayRecord::kColumns; ++c)
                assign(r[c], t[c]);
            for (int c = 0; c < m_mirrorColumns; ++c)
                assign(m[c], t[c]);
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
    for (std::size_t i = 0, n = reader.lineCount(); i < n; ++i) {
        const Kind kind = reader.kindAt(i);
        if (kind != Kind::Dated) {
            recurring.emplace_back(i, kind);
            continue;
        }
        RowText row;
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

void clearColumns(RecordTable &table, int columns)
{
    for (int i = 0; i < RecordTable::kRows; ++i)
        for (int c = 0; c < columns; ++c)
            if (!table[i][c].empty())
                table[i][c].clear();
}

void showBox(const LoadContext &ctx, const QString &text, const QString &caption, msgbox::Icon icon)
{
    msgbox::show(text, caption, msgbox::Buttons::Ok, icon, ctx.parent);
}

// "\redR\greenG\blueB;": a whole entry of an RTF colour table, so that blue 12 never matches blue 128.
std::string colourEntry(COLORREF c)
{
    return "\\red" + std::to_string(redOf(c)) + "\\green" + std::to_string(greenOf(c)) + "\\blue"
        + std::to_string(blueOf(c)) + ";";
}

// Why a read failed: an errno value, or kNotRegular for a name that is no regular file.
constexpr int kNotRegular = -1;

// The whole file, read once into a string of its own: when the load has read it, the same buffer is handed
// to the outside-change check as what the file held, so a rich file of megabytes is never copied for that.
std::optional<std::string> readFile(const QByteArray &native, int &error)
{
    // Only a regular file is read; opening without blocking keeps a pipe under the name from holding us up.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = errno;
        return std::nullopt;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        error = errno;
        ::close(fd);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        error = kNotRegular;
        ::close(fd);
        return std::nullopt;
    }
    // A file that grew past the limit since it was measured is read one byte over it, and so refused.
    const auto size = static_cast<std::size_t>(std::min<long long>(st.st_size, kMaxDataFileBytes + 1));
    std::string bytes;
    std::size_t got = 0;
    try {
        bytes.resize(size);
    } catch (...) {
        ::close(fd);
        throw;
    }
    while (got < size) {
        const ssize_t n = ::read(fd, bytes.data() + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = errno;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(got); // a file that shrank meanwhile
    return bytes;
}

QString reasonText(int error)
{
    if (error == kNotRegular)
        return QStringLiteral(u"通常のファイルではありません。");
    return systemerror::text(error);
}

// The message of a data file that exists (or may exist) but cannot be read.
QString unreadableText(const QString &path, int error)
{
    return QStringLiteral(u"データファイルを読み込むことができません。\n\n") + path
        + QStringLiteral(u"\n\n理由：") + reasonText(error)
        + QStringLiteral(
            u"\n\nファイルのアクセス権などを確かめて読めるようにしてから、もう一度開いてください。");
}

// The message of a file that is no data file: what it is, and how to open one that is.
QString notDataFileText(const QString &path)
{
    return QStringLiteral(u"データファイルの形式ではないので、読み込みませんでした。\n\n") + path
        + QStringLiteral(u"\n\nメニューの「ファイルを開く／新規作成」で、ヒヨミ！のデータファイル"
                         u"（.CSV または .hyrc）を選んでください。");
}

enum class MissingRoad { FirstRun, Registered };

MissingRoad missingFile(const LoadContext &ctx, bool rich)
{
    // The section test uses the path as the settings file holds it, not the one we were asked for.
    const std::string stored = ctx.settings.readString("Settings", "FilePath", {}, kFilePathLimit);
    std::string needle(kTokuteibiPrefix);
    needle += stored;
    // Every section name is looked at, however long the names before it: a registered file whose section
    // went unseen would take the first-run road and leave its specific days orphaned.
    for (const std::string &name : ctx.settings.sectionNames()) {
        if (cp932::find(name, needle) != std::string::npos) {
            showBox(ctx, kMissingRegistered, QStringLiteral(u"ファイルエラー"), msgbox::Icon::Information);
            // The tables still hold what they held; nothing of them belongs under this name.
            datafileguard::protect(ctx.filePath);
            return MissingRoad::Registered;
        }
    }

    showBox(
        ctx, rich ? kRichWelcome : kPlainWelcome, QStringLiteral(u"初めての方へ"), msgbox::Icon::Information);
    fileio::createEmptyFile(fileio::pathFromModel(ctx.filePath));

    const QString folder = ctx.appFolder;
    const QString name = QString::fromLatin1(datafile::defaultFileName(rich));
    QString defaultPath = folder + QLatin1Char('/') + name;
    if (!cp932::canHold(defaultPath)) {
        // The settings file holds paths in Shift-JIS, and this folder name would come back from it with '?'
        // in it: a path no save could reach. The program folder is the current folder of both programs, so
        // the default file is named relative to it, whole.
        defaultPath = QStringLiteral("./") + name;
        showBox(ctx,
            QStringLiteral(u"プログラムのフォルダ名に、設定ファイルに記録できない文字が含まれています。\n\n")
                + folder
                + QStringLiteral(u"\n\nデータファイルは、このフォルダを基準にした名前 %1 で記録します。\n"
                                 u"このフォルダの外にあるデータファイルは、フォルダ名が Shift-JIS "
                                 u"で表せる場所にあるものだけを使えます。")
                      .arg(defaultPath),
            {}, msgbox::Icon::Information);
    }
    ctx.filePath = cp932::encode(defaultPath);
    ctx.settings.writeString("Settings", "FilePath", ctx.filePath);
    // The default file may hold data that is not in the tables; it must be loaded before anything is written
    // over it.
    if (fileio::size(defaultPath) > 0)
        datafileguard::protect(ctx.filePath);
    return MissingRoad::FirstRun;
}

// A data file saved as UTF-8 (by an editor or a spreadsheet here): read as Shift-JIS it would be mojibake,
// and the next save would turn every character it cannot hold into '?'. With the user's consent it is
// converted to Shift-JIS in place, its original kept beside it; otherwise it is not read. Loaded means the
// file now holds Shift-JIS and is to be read again.
LoadResult convertUtf8(const LoadContext &ctx, const QString &path, string_view whole)
{
    std::string converted;
    if (!askToConvertUtf8(path, whole, ctx.parent, converted)) {
        datafileguard::protect(ctx.filePath);
        return LoadResult::NotShiftJis;
    }
    QString why;
    if (!fileio::writeFileAtomic(path, converted, &why)) {
        showBox(ctx,
            QStringLiteral(u"UTF-8 のデータファイルを変換できなかったので、読み込みませんでした。\n\n") + path
                + (why.isEmpty() ? QString() : QStringLiteral(u"\n\n理由：") + why)
                + QStringLiteral(
                    u"\n\nこのフォルダに書き込めるか、ディスクの空き容量が足りているかを確かめてから、"
                    u"もう一度開いてください。"),
            {}, msgbox::Icon::Warning);
        datafileguard::protect(ctx.filePath);
        return LoadResult::NotShiftJis;
    }
    return LoadResult::Loaded;
}

// A file the reader of this mode cannot read: one whose header is the other format's, or one that declares
// neither format and holds no row the reader can place (a text file of some other kind). Read anyway, it
// would give an empty page, and the next save would write that over it. Shows why and gives the result; a
// file this reader can take gives Loaded.
LoadResult formatVerdict(const Lines &lines, bool rich)
{
    const datafilekind::Format format = datafilekind::formatOfHeader(lines.header);
    if (format == (rich ? datafilekind::Format::Plain : datafilekind::Format::Rich))
        return LoadResult::OtherFormat;
    if (format == datafilekind::Format::Plain || format == datafilekind::Format::Rich)
        return LoadResult::Loaded;
    if (std::any_of(lines.data.begin(), lines.data.end(), datafilekind::isPlaceable))
        return LoadResult::Loaded;
    // Nothing but blank lines: nothing to lose either.
    if (blank(lines.header) && std::all_of(lines.data.begin(), lines.data.end(), blank))
        return LoadResult::Loaded;
    return LoadResult::NotDataFile;
}

LoadResult checkFormat(const LoadContext &ctx, const QString &path, const Lines &lines, bool rich)
{
    const LoadResult verdict = formatVerdict(lines, rich);
    if (verdict == LoadResult::OtherFormat) {
        const QString text = rich
            ? QStringLiteral(u"このファイルはプレーンモード（CSV 形式）のデータファイルなので、\n"
                             u"リッチモードでは読み込みませんでした。\n\n")
            : QStringLiteral(u"このファイルはリッチモード（hyrc 形式）のデータファイルなので、\n"
                             u"プレーンモードでは読み込みませんでした。\n\n");
        showBox(ctx,
            text + path
                + QStringLiteral(u"\n\nメニューの「ファイルを開く／新規作成」で選ぶと、"
                                 u"ファイルに合ったモードで開けます。"),
            {}, msgbox::Icon::Warning);
        return LoadResult::OtherFormat;
    }
    if (verdict == LoadResult::Loaded)
        return LoadResult::Loaded;
    showBox(ctx, notDataFileText(path), {}, msgbox::Icon::Warning);
    return LoadResult::NotDataFile;
}

LoadResult load(RecordTable &records, RecordTable &mirror, int &recordCount, const LoadContext &ctx,
    const RichColourState *colours, bool checkEncoding = true)
{
    const bool rich = colours != nullptr;
    const int columns = rich ? DayRecord::kColumns : DayRecord::Rich;
    const QString path = fileio::pathFromModel(ctx.filePath);
    const QByteArray native = QFile::encodeName(path);

    // Only "no such file" is a missing file. Any other reason (a folder that cannot be entered, say) keeps
    // the path: the file is there, and the first-run road would put the default file in its place.
    struct stat st;
    if (::stat(native.constData(), &st) != 0) {
        const int error = errno;
        if (error == ENOENT)
            return missingFile(ctx, rich) == MissingRoad::FirstRun ? LoadResult::FirstRun
                                                                   : LoadResult::MissingRegistered;
        showBox(ctx, unreadableText(path, error), {}, msgbox::Icon::Warning);
        datafileguard::protect(ctx.filePath);
        return LoadResult::ReadFailed;
    }

    if (ctx.settings.readString("Settings", "FilePath", {}, kFilePathLimit).empty())
        ctx.settings.writeString("Settings", "FilePath", ctx.filePath);

    const QString tooLarge = QStringLiteral(u"指定されたファイルは、データ量が多すぎます");
    const QString limitCaption = QStringLiteral(u"ヒヨミ！のファイル制限");
    if (S_ISREG(st.st_mode) && st.st_size > kMaxDataFileBytes) {
        showBox(ctx, tooLarge, limitCaption, msgbox::Icon::Warning);
        datafileguard::protect(ctx.filePath);
        return LoadResult::TooLarge;
    }

    std::optional<std::string> bytes;
    int error = 0;
    try {
        bytes = readFile(native, error);
    } catch (const std::bad_alloc &) {
        showBox(ctx, QStringLiteral(u"メモリーを確保できませんでした"), QStringLiteral(u"ファイル読み込み"),
            msgbox::Icon::Warning);
        datafileguard::protect(ctx.filePath);
        return LoadResult::ReadFailed;
    }
    if (!bytes) {
        showBox(ctx, unreadableText(path, error), {}, msgbox::Icon::Warning);
        datafileguard::protect(ctx.filePath);
        return LoadResult::ReadFailed;
    }
    // Read once more in size: a file that grew past the limit between the two looks is refused all the same.
    if (static_cast<long long>(bytes->size()) > kMaxDataFileBytes) {
        showBox(ctx, tooLarge, limitCaption, msgbox::Icon::Warning);
        datafileguard::protect(ctx.filePath);
        return LoadResult::TooLarge;
    }
    const string_view whole(*bytes);

    // The data ends at a NUL byte. What follows is kept aside only so a rewrite puts it back untouched.
    Lines lines;
    const bool hasLineEnd = scanDataLines(whole, lines, rich);
    string_view text = lines.text;
    const string_view afterNul = whole.substr(text.size());

    // The scan has found any NUL already (a text holding one is no UTF-8 an editor wrote); the encoding test
    // itself stops at the first byte that is not UTF-8, which in a Shift-JIS file is its header's first.
    if (checkEncoding && afterNul.empty() && datafilekind::isUtf8(whole)) {
        const LoadResult converted = convertUtf8(ctx, path, whole);
        if (converted != LoadResult::Loaded)
            return converted;
        return load(records, mirror, recordCount, ctx, colours, false);
    }

    // A load that leaves records unread keeps the file from the writers, as a refused one: a save would
    // write back only what was read. Saving under another name is not held back.
    const auto finishLoaded = [&](Unread unread) {
        if (unread == Unread::Nothing)
            datafileguard::release(ctx.filePath);
        else
            datafileguard::protect(ctx.filePath,
                unread == Unread::MoreLines ? datafileguard::Reason::TooManyLines
                                            : datafileguard::Reason::Truncated);
        return LoadResult::Loaded;
    };

    if (text.empty()) {
        records.clear();
        clearColumns(mirror, columns);
        recordCount = 0;
        const Unread unread = lines.unread;
        outsidechanges::remember(ctx.filePath, std::move(*bytes));
        return finishLoaded(unread);
    }

    if (!hasLineEnd) {
        showBox(ctx, notDataFileText(path), {}, msgbox::Icon::Warning);
        datafileguard::protect(ctx.filePath);
        return LoadResult::NoLineEnd;
    }
    if (const LoadResult format = checkFormat(ctx, path, lines, rich); format != LoadResult::Loaded) {
        datafileguard::protect(ctx.filePath);
        return format;
    }
    const Unread unread = lines.unread;
    const int n = static_cast<int>(lines.data.size());
    if (n >= kLineWarningFrom)
        showBox(ctx, QString::number(n) + kLineWarning, {}, msgbox::Icon::None);

    std::string rewritten; // the text after the colour step, when it runs
    if (rich && colours->richMode == 1) {
        const string_view colourText = take(lines.header, static_cast<long long>(kRichHeaderTextLen));
        unsigned long long stored = 0;
        for (char ch : colourText) {
            if (ch < '0' || ch > '9')
                break;
            if (stored < (1ULL << 40))
                stored = stored * 10 + static_cast<unsigned>(ch - '0');
        }
        const bool run = (colours->kijiColourChanged == 1 && stored == colours->kijiColourBefore)
            || stored != colours->kijiCKongetsu;
        if (run) {
            const auto storedColour = static_cast<COLORREF>(stored);
            rewritten.reserve(text.size() + 64);
            const std::size_t headerEnd
                = static_cast<std::size_t>(lines.header.data() - text.data()) + lines.header.size();
            if (colourText.empty()) {
                rewritten.append(text, 0, headerEnd);
            } else {
                rewritten.append(text, 0, headerEnd - colourText.size());
                rewritten += std::to_string(colours->kijiCKongetsu);
            }
            rewritten.append(text, headerEnd, std::string::npos);
            const std::string from = colourEntry(storedColour);
            const std::string to = colourEntry(colours->kijiCKongetsu);
            if (from != to)
                rewritten = datafile::replaceAll(rewritten, from, to, datafile::Match::Characters);
            bool written = true;
            int errorNumber = 0;
            if (const std::size_t whole = rewritten.size() + afterNul.size();
                static_cast<long long>(whole) > kMaxDataFileBytes) {
                // Written, the file would be refused at the next load: it stays as it is, the tables take the
                // new colour, and the user hears why.
                showBox(ctx, tooLargeText(whole), {}, msgbox::Icon::Warning);
            } else if (afterNul.empty()) {
                written = fileio::writeFileAtomic(path, rewritten, nullptr, &errorNumber);
            } else {
                std::string wholeFile = rewritten;
                wholeFile.append(afterNul);
                written = fileio::writeFileAtomic(path, wholeFile, nullptr, &errorNumber);
            }
            if (!written) {
                showBox(ctx, cannotWriteText(errorNumber), {}, msgbox::Icon::None);
                datafileguard::protect(ctx.filePath);
                return LoadResult::RewriteFailed;
            }
            outsidechanges::remember(
                ctx.filePath, afterNul.empty() ? rewritten : rewritten + std::string(afterNul));
            // The rewritten text has no NUL; what lay behind one is still unread, as before.
            scanDataLines(rewritten, lines, rich);
            bytes.reset();
        }
    }

    LineReader reader(lines, rich);
    RowSink sink(records, mirror, columns);
    addInTableOrder(reader, sink);
    // The rows are dense and every one has its year, so the row after them ends the table.
    recordCount = sink.finish();
    // The rows are read: the bytes they were read from are what the file held, and are handed over whole.
    if (bytes)
        outsidechanges::remember(ctx.filePath, std::move(*bytes));
    return finishLoaded(unread);
}

} // namespace

LoadResult LoadPlainDataFile(
    RecordTable &records, RecordTable &mirror, int &recordCount, const LoadContext &ctx)
{
    // A write still ending behind a month step comes from these tables, or goes to this file.
    pendingwrite::settle();
    return load(records, mirror, recordCount, ctx, nullptr);
}

LoadResult LoadRichDataFile(RecordTable &records, RecordTable &mirror, int &recordCount,
    const LoadContext &ctx, const RichColourState &colours)
{
    pendingwrite::settle();
    return load(records, mirror, recordCount, ctx, &colours);
}

namespace {

// The rows of scanned lines into records, in table order, without the load's messages; what was left unread.
Unread readRows(const Lines &lines, bool rich, RecordTable &records)
{
    LineReader reader(lines, rich);
    RecordTable unused;
    RowSink sink(records, unused, 0);
    addInTableOrder(reader, sink);
    sink.finish();
    return lines.unread;
}

} // namespace

ParseResult ReadDataFileBytes(std::string_view bytes, bool rich, RecordTable &records)
{
    Lines lines;
    const bool hasLineEnd = scanDataLines(bytes, lines, rich);
    records.clear();
    if (lines.text.empty())
        return lines.unread == Unread::Nothing ? ParseResult::Complete : ParseResult::Truncated;
    if (!hasLineEnd)
        return ParseResult::NotDataFile;
    switch (readRows(lines, rich, records)) {
    case Unread::Nothing:
        return ParseResult::Complete;
    case Unread::MoreLines:
        return ParseResult::TooManyLines;
    case Unread::Rest:
        break;
    }
    return ParseResult::Truncated;
}

CheckedRead ReadDataFileChecked(std::string_view bytes, bool rich, RecordTable &records)
{
    records.clear();
    if (static_cast<long long>(bytes.size()) > kMaxDataFileBytes)
        return CheckedRead::TooLarge;
    if (bytes.find('\0') == string_view::npos && datafilekind::isUtf8(bytes))
        return CheckedRead::NotShiftJis;
    Lines lines;
    const bool hasLineEnd = scanDataLines(bytes, lines, rich);
    if (lines.text.empty())
        return lines.unread == Unread::Nothing ? CheckedRead::Complete : CheckedRead::Truncated;
    if (!hasLineEnd)
        return CheckedRead::NoLineEnd;
    switch (formatVerdict(lines, rich)) {
    case LoadResult::OtherFormat:
        return CheckedRead::OtherFormat;
    case LoadResult::NotDataFile:
        return CheckedRead::NotDataFile;
    default:
        break;
    }
    switch (readRows(lines, rich, records)) {
    case Unread::Nothing:
        return CheckedRead::Complete;
    case Unread::MoreLines:
        return CheckedRead::TooManyLines;
    case Unread::Rest:
        break;
    }
    return CheckedRead::Truncated;
}

bool askToConvertUtf8(const QString &path, std::string_view whole, QWidget *parent, std::string &converted)
{
    constexpr int kDaysNamed = 10;
    datafilekind::Converted c = datafilekind::fromUtf8(whole);
    const QString keep = datafilekind::keepPathFor(path);
    QString text = QStringLiteral(u"このデータファイルは文字コードが UTF-8 で保存されています。\n\n") + path
        + QStringLiteral(
            u"\n\nヒヨミ！のデータファイルは Shift-JIS なので、Shift-JIS に変換して読み込みます。\n"
            u"元のファイルは\n")
        + keep + QStringLiteral(u"\nとして残します。");
    if (!c.lossyDays.isEmpty()) {
        text += QStringLiteral(
                    u"\n\n次の日の記事には Shift-JIS で表せない文字があり、変換すると「?」になります：\n")
            + c.lossyDays.mid(0, kDaysNamed).join(QStringLiteral(u"、"));
        if (c.lossyDays.size() > kDaysNamed)
            text += QStringLiteral(u" ほか %1 件").arg(c.lossyDays.size() - kDaysNamed);
    }
    text += QStringLiteral(
        u"\n\n変換してよろしいですか？\n"
        u"（キャンセルすると、このファイルは読み込みません。ヒヨミ！で開くには、テキストエディタなどで"
        u"文字コードを Shift-JIS にして保存し直してください）");
    if (msgbox::show(text, QStringLiteral(u"文字コードの確認"), msgbox::Buttons::OkCancel,
            msgbox::Icon::Question, parent)
        != msgbox::IdOk)
        return false;
    QString why;
    // The kept original is a new file, the user's alone like the notes it holds, and never put in place of
    // something that took its name since the box named it.
    if (!fileio::writeNewFile(keep, whole, &why)) {
        msgbox::show(
            QStringLiteral(u"UTF-8 のデータファイルを変換できなかったので、読み込みませんでした。\n\n") + path
                + (why.isEmpty() ? QString() : QStringLiteral(u"\n\n理由：") + why)
                + QStringLiteral(
                    u"\n\nこのフォルダに書き込めるか、ディスクの空き容量が足りているかを確かめてから、"
                    u"もう一度開いてください。"),
            {}, msgbox::Buttons::Ok, msgbox::Icon::Warning, parent);
        return false;
    }
    converted = std::move(c.bytes);
    return true;
}
