#include "records/DataFileLoader.h"

#include "platform/Cp932.h"
#include "platform/FileIo.h"
#include "platform/MessageBox.h"
#include "platform/ProfileFile.h"
#include "records/DataFileFormat.h"
#include "records/DataFileGuard.h"
#include "records/Words.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

namespace {

using std::string_view;

constexpr std::size_t kFilePathLimit = 260; // the settings value is read into a buffer of this size
constexpr std::size_t kSectionNamesLimit = 5200; // and the section names into one of this size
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

enum class Kind { Dated, Yearly, Monthly, Weekday };

// One load: the file's text, the header and the data lines as views into it.
struct Lines
{
    string_view header;
    std::vector<string_view> data;
};

// Splits as the files have always been read: a line runs to the next CR anywhere further on (an LF right
// after it belongs to the line end), and only when no CR follows, to the next LF. Text after the last line
// end is not read. Returns nothing when the text has no line end at all.
bool splitLines(string_view text, Lines &lines)
{
    lines = Lines {};
    std::size_t nextCr = text.find('\r');
    std::size_t nextLf = text.find('\n');
    std::size_t pos = 0;
    auto takeLine = [&](string_view &line) -> bool {
        if (nextCr != string_view::npos && nextCr < pos)
            nextCr = text.find('\r', pos);
        if (nextCr != string_view::npos) {
            line = text.substr(pos, nextCr - pos);
            pos = nextCr + 1;
            if (pos < text.size() && text[pos] == '\n')
                ++pos;
            return true;
        }
        if (nextLf != string_view::npos && nextLf < pos)
            nextLf = text.find('\n', pos);
        if (nextLf != string_view::npos) {
            line = text.substr(pos, nextLf - pos);
            pos = nextLf + 1;
            return true;
        }
        return false;
    };
    if (!takeLine(lines.header))
        return false;
    lines.data.reserve(datafile::kMaxRecordLines);
    string_view line;
    while (static_cast<int>(lines.data.size()) < datafile::kMaxRecordLines && takeLine(line))
        lines.data.push_back(line);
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

// One row as it comes from a line: views into the line, or into `pad` for a month or day written with one
// digit. Nothing is copied until the row goes into the table.
struct RowText
{
    std::array<string_view, DayRecord::kColumns> f {};
    char pad[2][2]; // written before any view points into it

    RowText() = default;
    RowText(const RowText &) = delete;
    RowText &operator=(const RowText &) = delete;

    // "0" and the byte at off, the way a one-digit month (slot 0) or day (slot 1) is widened.
    string_view withZero(string_view line, long long off, int slot)
    {
        char *p = pad[slot];
        p[0] = '0';
        const string_view digit = take(line, off, 1);
        if (digit.empty())
            return { p, 1 };
        p[1] = digit[0];
        return { p, 2 };
    }
};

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

// The first comma from s on that lies outside double quotes (an even number of quotes seen so far). Both
// bytes are below 0x40, so no double-byte character hides one; memchr does the walking.
long long quoteAwareSeparator(string_view line, long long s)
{
    std::size_t from = static_cast<std::size_t>(s < 0 ? 0 : s);
    int quotes = 0;
    for (;;) {
        const std::size_t comma = line.find(',', from);
        if (comma == string_view::npos)
            return -1;
        // Quotes are looked for only up to the comma: a rich article behind it can be long.
        const string_view span = line.substr(from, comma - from);
        for (std::size_t q = span.find('"'); q != string_view::npos; q = span.find('"', q + 1))
            ++quotes;
        if (quotes % 2 == 0)
            return static_cast<long long>(comma);
        from = comma + 1;
    }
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
        t.f[DayRecord::Year] = take(l, 0, 4);
        t.f[DayRecord::Month] = c.c1 == 6 ? t.withZero(l, 5, 0) : take(l, 5, 2);
        break;
    case Kind::Yearly:
        t.f[DayRecord::Year] = words::kEveryYear;
        if (c.c1 == 6)
            t.f[DayRecord::Month] = t.withZero(l, 5, 0);
        else if (c.c1 == 7)
            t.f[DayRecord::Month] = take(l, 5, 2);
        break;
    case Kind::Monthly:
        t.f[DayRecord::Year] = words::kEveryYear;
        t.f[DayRecord::Month] = words::kEveryMonth;
        t.f[DayRecord::Day] = c.cm == 11 ? t.withZero(l, 10, 1) : take(l, 10, 2);
        return c.cm + 1;
    case Kind::Weekday:
        t.f[DayRecord::Year] = words::kEveryYear;
        t.f[DayRecord::Month] = take(l, 5, 4);
        t.f[DayRecord::Day] = take(l, 10, 2);
        return c.cm + 1;
    }
    // Dated and yearly lines carry the day between the first two commas.
    t.f[DayRecord::Day] = c.c2 == c.c1 + 2 ? t.withZero(l, c.c1 + 1, 1) : take(l, c.c1 + 1, 2);
    return c.c2 + 1;
}

// Undoes the quoting of the writers in place: "" inside the article becomes ".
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

// The rows a load produces, written straight over the table's rows in order: a row keeps its buffers, so a
// reload copies into memory it already has, and each row is copied into the mirror while it is still at
// hand. A line that would give a row without a year (a blank line among the data) is left out: such a row
// would end the table there and hide every row after it.
class RowSink
{
public:
    RowSink(RecordTable &records, RecordTable &mirror, int mirrorColumns, bool unquote)
        : m_records(records)
        , m_mirror(mirror)
        , m_mirrorColumns(mirrorColumns)
        , m_unquote(unquote)
    { }

    void add(const RowText &t)
    {
        if (t.f[DayRecord::Year].empty() || m_row >= RecordTable::kMaxRecords)
            return;
        DayRecord &r = m_records[m_row];
        for (int c = 0; c < DayRecord::kColumns; ++c) {
            string_view v = t.f[static_cast<std::size_t>(c)];
            if (m_unquote && (c == DayRecord::Plain || c == DayRecord::Images))
                v = withoutOuterQuotes(v);
            assign(r[c], v);
        }
        if (m_unquote && r[DayRecord::Plain].find("\"\"") != std::string::npos)
            collapseDoubledQuotes(r[DayRecord::Plain]);
        DayRecord &m = m_mirror[m_row];
        for (int c = 0; c < m_mirrorColumns; ++c)
            if (!r[c].empty() || !m[c].empty())
                m[c] = r[c];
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
    static void assign(std::string &s, string_view v)
    {
        if (!v.empty() || !s.empty())
            s.assign(v.data(), v.size());
    }

    RecordTable &m_records;
    RecordTable &m_mirror;
    const int m_mirrorColumns;
    const bool m_unquote;
    int m_row = 0;
};

// Hands the lines to `read` kind by kind (dated, yearly, monthly, weekday: the order of the table, whatever
// the order of the file), in file order within a kind. A dated line for which `later` holds is read after the
// other dated lines.
template <typename Later, typename Read>
void readInTableOrder(const std::vector<Kind> &kinds, Later later, Read read)
{
    std::vector<std::size_t> deferred;
    for (const Kind kind : { Kind::Dated, Kind::Yearly, Kind::Monthly, Kind::Weekday }) {
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            if (kinds[i] != kind)
                continue;
            if (kind == Kind::Dated && later(i))
                deferred.push_back(i);
            else
                read(i);
        }
        for (const std::size_t i : deferred)
            read(i);
        deferred.clear();
    }
}

// The fields of a plain line read as the given kind.
void plainFields(string_view l, Kind as, bool oldLayout, RowText &t)
{
    const long long from = readKey(l, as, commasOf(l), t);
    if (as == Kind::Weekday) {
        if (oldLayout) {
            t.f[DayRecord::Day] = take(l, 10, 6);
            t.f[DayRecord::Plain] = take(l, 17);
        } else {
            t.f[DayRecord::Plain] = take(l, 13);
        }
    } else if (as == Kind::Dated && !oldLayout) {
        // Article and images; an article without a separator behind it runs to the end of the line.
        const long long sep = quoteAwareSeparator(l, from);
        if (sep >= 0) {
            t.f[DayRecord::Plain] = take(l, from, sep - from);
            t.f[DayRecord::Images] = take(l, sep + 1);
        } else {
            t.f[DayRecord::Plain] = take(l, from);
        }
    } else {
        t.f[DayRecord::Plain] = take(l, from);
    }
}

void parsePlain(const Lines &lines, RowSink &sink, const std::vector<Kind> &kinds)
{
    const bool oldLayout = lines.header.size() <= kOldLayoutHeaderMax;
    const auto &data = lines.data;

    // Each line is read as its own kind, except in the old layout: there every recurring line that is
    // neither monthly nor weekly is read as a yearly one.
    std::vector<Kind> readAs = kinds;
    if (oldLayout) {
        for (std::size_t i = 0; i < data.size(); ++i)
            if (readAs[i] != Kind::Dated && readAs[i] != Kind::Monthly)
                readAs[i] = take(data[i], 5, 4) == words::kEveryWeek ? Kind::Weekday : Kind::Yearly;
    }
    const auto never = [](std::size_t) { return false; };
    readInTableOrder(readAs, never, [&](std::size_t i) {
        RowText t;
        plainFields(data[i], readAs[i], oldLayout, t);
        sink.add(t);
    });
}

// Article, images and rich article of a dated rich line from offset `from` on: article up to the first
// separator, images up to the second, the rich article to the end of the line.
void richDatedFields(string_view l, long long from, RowText &t)
{
    const long long s1 = quoteAwareSeparator(l, from);
    if (s1 < 0)
        return;
    t.f[DayRecord::Plain] = take(l, from, s1 - from);
    const long long s2 = quoteAwareSeparator(l, s1 + 1);
    if (s2 < 0)
        return;
    t.f[DayRecord::Images] = take(l, s1 + 1, s2 - (s1 + 1));
    t.f[DayRecord::Rich] = take(l, s2 + 1);
}

// Recurring rich lines: the image field is always empty, so the rich article starts after its comma.
void richRecurringFields(string_view l, long long from, RowText &t)
{
    const long long s = quoteAwareSeparator(l, from);
    if (s < 0)
        return;
    t.f[DayRecord::Plain] = take(l, from, s - from);
    t.f[DayRecord::Rich] = take(l, s + 2);
}

void parseRich(const Lines &lines, RowSink &sink, const std::vector<Kind> &kinds)
{
    const auto &data = lines.data;
    // Dated lines holding the marker of a freshly added entry go after the other dated lines. The marker is
    // looked for as each line comes to be read, while the line is at hand for its copy.
    const auto marked = [&](std::size_t i) { return data[i].find(kNewEntryMarker) != string_view::npos; };
    readInTableOrder(kinds, marked, [&](std::size_t i) {
        const string_view l = data[i];
        RowText t;
        const long long from = readKey(l, kinds[i], commasOf(l), t);
        if (kinds[i] == Kind::Dated)
            richDatedFields(l, from, t);
        else
            richRecurringFields(l, from, t);
        sink.add(t);
    });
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

// The whole file, read once into a buffer that is not cleared first (a rich file runs to megabytes).
struct FileBytes
{
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
};

std::optional<FileBytes> readFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // Only a regular file is read; opening without blocking keeps a pipe under the name from holding us up.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    // A file that grew past the limit since it was measured is read one byte over it, and so refused.
    const auto size = static_cast<std::size_t>(std::min<long long>(st.st_size, kMaxDataFileBytes + 1));
    FileBytes bytes;
    try {
        bytes.data = std::make_unique_for_overwrite<char[]>(std::max<std::size_t>(size, 1));
    } catch (...) {
        ::close(fd);
        throw;
    }
    while (bytes.size < size) {
        const ssize_t n = ::read(fd, bytes.data.get() + bytes.size, size - bytes.size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.size += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return bytes;
}

enum class MissingRoad { FirstRun, Registered };

MissingRoad missingFile(const LoadContext &ctx, bool rich)
{
    // The section test uses the path as the settings file holds it, not the one we were asked for.
    const std::string stored = ctx.settings.readString("Settings", "FilePath", {}, kFilePathLimit);
    std::string needle(kTokuteibiPrefix);
    needle += stored;
    std::size_t used = 0;
    for (const std::string &name : ctx.settings.sectionNames()) {
        used += name.size() + 1;
        if (used >= kSectionNamesLimit)
            break;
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
    const QString defaultPath
        = folder + QLatin1Char('/') + QString::fromLatin1(datafile::defaultFileName(rich));
    if (!cp932::canHold(defaultPath)) {
        showBox(ctx,
            QStringLiteral(u"プログラムのフォルダ名に、設定ファイルに記録できない文字が含まれています。\n\n")
                + defaultPath,
            {}, msgbox::Icon::Warning);
        return MissingRoad::FirstRun;
    }
    ctx.filePath = cp932::encode(defaultPath);
    ctx.settings.writeString("Settings", "FilePath", ctx.filePath);
    // The default file may hold data that is not in the tables; it must be loaded before anything is written
    // over it.
    if (fileio::size(defaultPath) > 0)
        datafileguard::protect(ctx.filePath);
    return MissingRoad::FirstRun;
}

LoadResult load(RecordTable &records, RecordTable &mirror, int &recordCount, const LoadContext &ctx,
    const RichColourState *colours)
{
    const bool rich = colours != nullptr;
    const int columns = rich ? DayRecord::kColumns : DayRecord::Rich;
    const QString path = fileio::pathFromModel(ctx.filePath);

    if (!fileio::exists(path))
        return missingFile(ctx, rich) == MissingRoad::FirstRun ? LoadResult::FirstRun
                                                               : LoadResult::MissingRegistered;

    if (ctx.settings.readString("Settings", "FilePath", {}, kFilePathLimit).empty())
        ctx.settings.writeString("Settings", "FilePath", ctx.filePath);

    if (fileio::size(path) > kMaxDataFileBytes) {
        showBox(ctx, QStringLiteral(u"指定されたファイルは、データ量が多すぎます"),
            QStringLiteral(u"ヒヨミ！のファイル制限"), msgbox::Icon::Warning);
        datafileguard::protect(ctx.filePath);
        return LoadResult::TooLarge;
    }

    std::optional<FileBytes> bytes;
    try {
        bytes = readFile(path);
    } catch (const std::bad_alloc &) {
        showBox(ctx, QStringLiteral(u"メモリーを確保できませんでした"), QStringLiteral(u"ファイル読み込み"),
            msgbox::Icon::Warning);
        datafileguard::protect(ctx.filePath);
        return LoadResult::ReadFailed;
    }
    // Read once more in size: a file that grew past the limit between the two looks is refused all the same.
    if (bytes && static_cast<long long>(bytes->size) > kMaxDataFileBytes) {
        showBox(ctx, QStringLiteral(u"指定されたファイルは、データ量が多すぎます"),
            QStringLiteral(u"ヒヨミ！のファイル制限"), msgbox::Icon::Warning);
        datafileguard::protect(ctx.filePath);
        return LoadResult::TooLarge;
    }
    if (!bytes) {
        showBox(ctx, QStringLiteral(u"データファイルを読み込むことができません。\n\n") + path, {},
            msgbox::Icon::Warning);
        datafileguard::protect(ctx.filePath);
        return LoadResult::ReadFailed;
    }
    string_view text(bytes->data.get(), bytes->size);
    // The data ends at a NUL byte. What follows is kept aside only so a rewrite puts it back untouched.
    string_view afterNul;
    if (const std::size_t nul = text.find('\0'); nul != string_view::npos) {
        afterNul = text.substr(nul);
        text = text.substr(0, nul);
    }

    if (text.empty()) {
        records.clear();
        clearColumns(mirror, columns);
        recordCount = 0;
        datafileguard::release(ctx.filePath);
        return LoadResult::Loaded;
    }

    Lines lines;
    if (!splitLines(text, lines)) {
        showBox(ctx, QStringLiteral(u"データファイルの形式ではないので、読み込みませんでした。\n\n") + path,
            {}, msgbox::Icon::Warning);
        datafileguard::protect(ctx.filePath);
        return LoadResult::NoLineEnd;
    }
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
            bool written;
            if (afterNul.empty()) {
                written = fileio::writeFileAtomic(path, rewritten);
            } else {
                std::string whole = rewritten;
                whole.append(afterNul);
                written = fileio::writeFileAtomic(path, whole);
            }
            if (!written) {
                showBox(ctx, QStringLiteral(u"ファイルを開くことができません"), {}, msgbox::Icon::None);
                datafileguard::protect(ctx.filePath);
                return LoadResult::RewriteFailed;
            }
            text = rewritten;
            splitLines(text, lines);
            bytes.reset();
        }
    }

    std::vector<Kind> kinds;
    kinds.reserve(lines.data.size());
    for (string_view l : lines.data)
        kinds.push_back(kindOf(l));

    const bool oldLayout = !rich && lines.header.size() <= kOldLayoutHeaderMax;
    RowSink sink(records, mirror, columns, !oldLayout);
    if (rich)
        parseRich(lines, sink, kinds);
    else
        parsePlain(lines, sink, kinds);
    // The rows are dense and every one has its year, so the row after them ends the table.
    recordCount = sink.finish();
    datafileguard::release(ctx.filePath);
    return LoadResult::Loaded;
}

} // namespace

LoadResult LoadPlainDataFile(
    RecordTable &records, RecordTable &mirror, int &recordCount, const LoadContext &ctx)
{
    return load(records, mirror, recordCount, ctx, nullptr);
}

LoadResult LoadRichDataFile(RecordTable &records, RecordTable &mirror, int &recordCount,
    const LoadContext &ctx, const RichColourState &colours)
{
    return load(records, mirror, recordCount, ctx, &colours);
}
