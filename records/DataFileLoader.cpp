#include "records/DataFileLoader.h"

#include "platform/Cp932.h"
#include "platform/FileIo.h"
#include "platform/MessageBox.h"
#include "platform/ProfileFile.h"
#include "records/DataFileFormat.h"
#include "records/DataFileGuard.h"
#include "records/Words.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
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

std::string withZero(string_view line, long long off)
{
    std::string s = "0";
    s.append(take(line, off, 1));
    return s;
}

long long findComma(string_view line, long long from)
{
    if (from < 0)
        from = 0;
    const std::size_t p = line.find(',', static_cast<std::size_t>(from));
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

std::string datedMonth(string_view line, const Commas &c)
{
    return c.c1 == 6 ? withZero(line, 5) : std::string(take(line, 5, 2));
}

std::string yearlyMonth(string_view line, const Commas &c)
{
    if (c.c1 == 6)
        return withZero(line, 5);
    if (c.c1 == 7)
        return std::string(take(line, 5, 2));
    return {};
}

std::string datedDay(string_view line, const Commas &c)
{
    return c.c2 == c.c1 + 2 ? withZero(line, c.c1 + 1) : std::string(take(line, c.c1 + 1, 2));
}

std::string monthlyDay(string_view line, const Commas &c)
{
    return c.cm == 11 ? withZero(line, 10) : std::string(take(line, 10, 2));
}

// The rows a load produces, written straight into the emptied table in pass order (the emptied rows keep
// their buffers, so a reload copies into memory it already has). A line that would give a row without a year
// (a blank line among the data) is left out: such a row would end the table there and hide every row after
// it.
class RowSink
{
public:
    explicit RowSink(RecordTable &table)
        : m_table(table)
    { }

    DayRecord *next() { return m_row < RecordTable::kMaxRecords ? &m_table[m_row] : &m_scratch; }
    void commit()
    {
        DayRecord &r = m_row < RecordTable::kMaxRecords ? m_table[m_row] : m_scratch;
        if (!r[DayRecord::Year].empty() && m_row < RecordTable::kMaxRecords)
            ++m_row;
        else
            r.clear();
    }
    int rows() const { return m_row; }

private:
    RecordTable &m_table;
    DayRecord m_scratch;
    int m_row = 0;
};

void parsePlain(const Lines &lines, RowSink &sink, const std::vector<Kind> &kinds)
{
    const bool oldLayout = lines.header.size() <= kOldLayoutHeaderMax;
    const auto &data = lines.data;

    // Dated lines.
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (kinds[i] != Kind::Dated)
            continue;
        const string_view l = data[i];
        const Commas c = commasOf(l);
        DayRecord &r = *sink.next();
        r[DayRecord::Year] = take(l, 0, 4);
        r[DayRecord::Month] = datedMonth(l, c);
        r[DayRecord::Day] = datedDay(l, c);
        if (oldLayout) {
            r[DayRecord::Plain] = take(l, c.c2 + 1);
        } else {
            const long long sep = quoteAwareSeparator(l, c.c2 + 1);
            if (sep >= 0) {
                r[DayRecord::Plain] = take(l, c.c2 + 1, sep - (c.c2 + 1));
                r[DayRecord::Images] = take(l, sep + 1);
            } else {
                r[DayRecord::Plain] = take(l, c.c2 + 1);
            }
        }
        sink.commit();
    }
    // Yearly lines; the old layout files every recurring line that is neither monthly nor weekly here.
    for (std::size_t i = 0; i < data.size(); ++i) {
        const string_view l = data[i];
        const bool take2 = oldLayout
            ? (kinds[i] != Kind::Dated && kinds[i] != Kind::Monthly && take(l, 5, 4) != words::kEveryWeek)
            : kinds[i] == Kind::Yearly;
        if (!take2)
            continue;
        const Commas c = commasOf(l);
        DayRecord &r = *sink.next();
        r[DayRecord::Year] = words::kEveryYear;
        r[DayRecord::Month] = yearlyMonth(l, c);
        r[DayRecord::Day] = datedDay(l, c);
        r[DayRecord::Plain] = take(l, c.c2 + 1);
        sink.commit();
    }
    // Monthly lines.
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (kinds[i] != Kind::Monthly)
            continue;
        const string_view l = data[i];
        const Commas c = commasOf(l);
        DayRecord &r = *sink.next();
        r[DayRecord::Year] = words::kEveryYear;
        r[DayRecord::Month] = words::kEveryMonth;
        r[DayRecord::Day] = monthlyDay(l, c);
        r[DayRecord::Plain] = take(l, c.cm + 1);
        sink.commit();
    }
    // Weekday lines.
    for (std::size_t i = 0; i < data.size(); ++i) {
        const string_view l = data[i];
        if (oldLayout) {
            if (kinds[i] == Kind::Dated || take(l, 5, 4) != words::kEveryWeek)
                continue;
            DayRecord &r = *sink.next();
            r[DayRecord::Year] = words::kEveryYear;
            r[DayRecord::Month] = words::kEveryWeek;
            r[DayRecord::Day] = take(l, 10, 6);
            r[DayRecord::Plain] = take(l, 17);
            sink.commit();
            continue;
        }
        if (kinds[i] != Kind::Weekday)
            continue;
        DayRecord &r = *sink.next();
        r[DayRecord::Year] = words::kEveryYear;
        r[DayRecord::Month] = take(l, 5, 4);
        r[DayRecord::Day] = take(l, 10, 2);
        r[DayRecord::Plain] = take(l, 13);
        sink.commit();
    }
}

// Article, images and rich article of a rich line from offset `from` on: article up to the first separator,
// images up to the second, the rich article to the end of the line.
void richDatedFields(string_view l, long long from, DayRecord &r)
{
    const long long s1 = quoteAwareSeparator(l, from);
    if (s1 < 0)
        return;
    r[DayRecord::Plain] = take(l, from, s1 - from);
    const long long s2 = quoteAwareSeparator(l, s1 + 1);
    if (s2 < 0)
        return;
    r[DayRecord::Images] = take(l, s1 + 1, s2 - (s1 + 1));
    r[DayRecord::Rich] = take(l, s2 + 1);
}

// Recurring rich lines: the image field is always empty, so the rich article starts after its comma.
void richRecurringFields(string_view l, long long from, DayRecord &r)
{
    const long long s = quoteAwareSeparator(l, from);
    if (s < 0)
        return;
    r[DayRecord::Plain] = take(l, from, s - from);
    r[DayRecord::Rich] = take(l, s + 2);
}

void parseRich(const Lines &lines, RowSink &sink, const std::vector<Kind> &kinds)
{
    const auto &data = lines.data;
    // Dated lines, those holding the marker of a freshly added entry last.
    std::vector<char> marked(data.size(), 0);
    for (std::size_t i = 0; i < data.size(); ++i)
        if (kinds[i] == Kind::Dated)
            marked[i] = data[i].find(kNewEntryMarker) != string_view::npos;
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < data.size(); ++i) {
            if (kinds[i] != Kind::Dated || (marked[i] != 0) != (pass == 1))
                continue;
            const string_view l = data[i];
            const Commas c = commasOf(l);
            DayRecord &r = *sink.next();
            r[DayRecord::Year] = take(l, 0, 4);
            r[DayRecord::Month] = datedMonth(l, c);
            r[DayRecord::Day] = datedDay(l, c);
            richDatedFields(l, c.c2 + 1, r);
            sink.commit();
        }
    }
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (kinds[i] != Kind::Yearly)
            continue;
        const string_view l = data[i];
        const Commas c = commasOf(l);
        DayRecord &r = *sink.next();
        r[DayRecord::Year] = words::kEveryYear;
        r[DayRecord::Month] = yearlyMonth(l, c);
        r[DayRecord::Day] = datedDay(l, c);
        richRecurringFields(l, c.c2 + 1, r);
        sink.commit();
    }
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (kinds[i] != Kind::Monthly)
            continue;
        const string_view l = data[i];
        const Commas c = commasOf(l);
        DayRecord &r = *sink.next();
        r[DayRecord::Year] = words::kEveryYear;
        r[DayRecord::Month] = words::kEveryMonth;
        r[DayRecord::Day] = monthlyDay(l, c);
        richRecurringFields(l, c.cm + 1, r);
        sink.commit();
    }
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (kinds[i] != Kind::Weekday)
            continue;
        const string_view l = data[i];
        const Commas c = commasOf(l);
        DayRecord &r = *sink.next();
        r[DayRecord::Year] = words::kEveryYear;
        r[DayRecord::Month] = take(l, 5, 4);
        r[DayRecord::Day] = take(l, 10, 2);
        richRecurringFields(l, c.cm + 1, r);
        sink.commit();
    }
}

void removeQuotes(RecordTable &table, int rows)
{
    for (int i = 0; i < rows; ++i) {
        std::string &a = table[i][DayRecord::Plain];
        if (!a.empty()) {
            if (a.size() >= 2 && a.front() == '"' && a.back() == '"')
                a = a.substr(1, a.size() - 2);
            if (a.find("\"\"") != std::string::npos) {
                std::string out;
                out.reserve(a.size());
                for (std::size_t k = 0; k < a.size(); ++k) {
                    out += a[k];
                    if (a[k] == '"' && k + 1 < a.size() && a[k + 1] == '"')
                        ++k;
                }
                a = std::move(out);
            }
        }
        std::string &img = table[i][DayRecord::Images];
        if (img.size() >= 2 && img.front() == '"' && img.back() == '"')
            img = img.substr(1, img.size() - 2);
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

std::string replaceEntries(string_view text, string_view from, string_view to)
{
    std::string out;
    out.reserve(text.size() + 64);
    std::size_t pos = 0;
    for (;;) {
        const std::size_t hit = cp932::find(text, from, pos);
        if (hit == string_view::npos)
            break;
        out.append(text.substr(pos, hit - pos));
        out.append(to);
        pos = hit + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

// The whole file straight into one string, without a second copy on the way.
std::optional<std::string> readFile(const QString &path)
{
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    // A file that grew past the limit since it was measured is read one byte over it, and so refused.
    const qint64 size = std::min<qint64>(f.size(), kMaxDataFileBytes + 1);
    std::string text(static_cast<std::size_t>(size), '\0');
    qint64 got = 0;
    while (got < size) {
        const qint64 n = f.read(text.data() + got, size - got);
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        got += n;
    }
    text.resize(static_cast<std::size_t>(got));
    return text;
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

    std::optional<std::string> bytes;
    try {
        bytes = readFile(path);
    } catch (const std::bad_alloc &) {
        showBox(ctx, QStringLiteral(u"メモリーを確保できませんでした"), QStringLiteral(u"ファイル読み込み"),
            msgbox::Icon::Warning);
        datafileguard::protect(ctx.filePath);
        return LoadResult::ReadFailed;
    }
    // Read once more in size: a file that grew past the limit between the two looks is refused all the same.
    if (bytes && static_cast<long long>(bytes->size()) > kMaxDataFileBytes) {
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
    std::string text = std::move(*bytes);
    bytes.reset();
    // The data ends at a NUL byte. What follows is kept aside only so a rewrite puts it back untouched.
    std::string afterNul;
    if (const std::size_t nul = text.find('\0'); nul != std::string::npos) {
        afterNul = text.substr(nul);
        text.resize(nul);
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
            std::string rewritten;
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
                rewritten = replaceEntries(rewritten, from, to);
            bool written;
            if (afterNul.empty()) {
                written = fileio::writeFileAtomic(path, rewritten);
            } else {
                std::string whole = rewritten + afterNul;
                written = fileio::writeFileAtomic(path, whole);
            }
            if (!written) {
                showBox(ctx, QStringLiteral(u"ファイルを開くことができません"), {}, msgbox::Icon::None);
                datafileguard::protect(ctx.filePath);
                return LoadResult::RewriteFailed;
            }
            text = std::move(rewritten);
            splitLines(text, lines);
        }
    }

    std::vector<Kind> kinds;
    kinds.reserve(lines.data.size());
    for (string_view l : lines.data)
        kinds.push_back(kindOf(l));

    records.clear();
    RowSink sink(records);
    if (rich)
        parseRich(lines, sink, kinds);
    else
        parsePlain(lines, sink, kinds);
    const int rows = sink.rows();
    const bool oldLayout = !rich && lines.header.size() <= kOldLayoutHeaderMax;
    if (!oldLayout)
        removeQuotes(records, rows);

    clearColumns(mirror, columns);
    for (int i = 0; i < rows; ++i)
        for (int c = 0; c < columns; ++c)
            mirror[i][c] = records[i][c];
    recordCount = records.count();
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
