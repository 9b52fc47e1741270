#include "records/OutsideChanges.h"

#include "platform/Cp932.h"
#include "platform/EndRequest.h"
#include "platform/FileIo.h"
#include "platform/MessageBox.h"
#include "platform/RtfCodec.h"
#include "records/DataFileFormat.h"
#include "records/DataFileGuard.h"
#include "records/DataFileLoader.h"
#include "records/RecordOps.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <unordered_map>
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

const std::vector<DayRecord> &rowsOf(const Groups &g, const std::string &key)
{
    static const std::vector<DayRecord> none;
    const auto it = g.find(key);
    return it == g.end() ? none : it->second;
}

// The paths of an image list, in order ("a.jpg;b.jpg"; ";" never hides in a CP932 trail byte).
std::vector<std::string> imagePaths(const std::string &list)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t semi = list.find(';', start);
        const std::size_t end = semi == std::string::npos ? list.size() : semi;
        if (end > start)
            out.push_back(list.substr(start, end - start));
        if (semi == std::string::npos)
            break;
        start = semi + 1;
    }
    return out;
}

// Every image path of a side's rows, in order.
std::vector<std::string> imagesOf(const std::vector<DayRecord> &rows)
{
    std::vector<std::string> paths;
    for (const DayRecord &r : rows)
        for (std::string &p : imagePaths(r[DayRecord::Images]))
            paths.push_back(std::move(p));
    return paths;
}

// One date's images when both sides changed them: this program's lists as they are, then the other side's
// paths they lack, except those this program took out itself (the common ancestor had them). Nothing either
// side added is lost.
std::vector<std::string> unitedImages(const std::vector<DayRecord> &was, const std::vector<DayRecord> &mine,
    const std::vector<DayRecord> &other)
{
    const auto holds = [](const std::vector<std::string> &v, const std::string &p) {
        return std::find(v.begin(), v.end(), p) != v.end();
    };
    std::vector<std::string> out = imagesOf(mine);
    const std::vector<std::string> before = imagesOf(was);
    for (std::string &p : imagesOf(other))
        if (!holds(out, p) && !holds(before, p))
            out.push_back(std::move(p));
    return out;
}

std::string joinedPaths(const std::vector<std::string> &paths)
{
    std::string list;
    for (const std::string &p : paths) {
        if (!list.empty())
            list += ';';
        list += p;
    }
    return list;
}

bool endsWithColon(const std::string &text)
{
    return !text.empty() && text.back() == ':';
}

// A row's article as a document: its RTF, or its plain text where it has none.
void readArticle(QTextDocument &doc, const DayRecord &r)
{
    const std::string rich = datafile::markersToCrLf(r[DayRecord::Rich]);
    if (rtf::looksLikeRtf(rich))
        rtf::readInto(doc, rich);
    else
        doc.setPlainText(
            cp932::toWidgetText(rich.empty() ? datafile::markersToCrLf(r[DayRecord::Plain]) : rich));
}

// Both articles in one: the first, a line break, then the second. Plain rows join their texts with the data
// file's line-break marker; rich rows join their documents, each paragraph keeping its own format, and the
// plain column is then the joined document's text, so the two columns tell the same story.
void joinArticles(DayRecord &into, const DayRecord &second)
{
    if (second[DayRecord::Plain].empty() && second[DayRecord::Rich].empty())
        return;
    if (into[DayRecord::Plain].empty() && into[DayRecord::Rich].empty()) {
        into[DayRecord::Plain] = second[DayRecord::Plain];
        into[DayRecord::Rich] = second[DayRecord::Rich];
        return;
    }
    if (into[DayRecord::Plain] == second[DayRecord::Plain]
        && into[DayRecord::Rich] == second[DayRecord::Rich])
        return;
    if (into[DayRecord::Rich].empty() && second[DayRecord::Rich].empty()) {
        // Only when every text ends with ':' does one stand before a line break: a space keeps its colon out
        // of the marker (the one change a kept text can need: the file's line breaks cannot follow a colon).
        if (endsWithColon(into[DayRecord::Plain]))
            into[DayRecord::Plain] += ' ';
        into[DayRecord::Plain] += datafile::kLineBreakMarker;
        into[DayRecord::Plain] += second[DayRecord::Plain];
        return;
    }
    QTextDocument doc;
    readArticle(doc, into);
    QTextDocument tail;
    readArticle(tail, second);
    QTextCursor end(&doc);
    end.movePosition(QTextCursor::End);
    // The plain column tells the same story, with the same space after a colon.
    if (endsWithColon(into[DayRecord::Plain]))
        end.insertText(QStringLiteral(" "));
    end.insertBlock(tail.begin().blockFormat(), tail.begin().charFormat());
    end.insertFragment(QTextDocumentFragment(&tail));
    into[DayRecord::Rich] = datafile::crLfToMarkers(cp932::normaliseLineBreaks(rtf::write(doc)));
    into[DayRecord::Plain] = datafile::crLfToMarkers(cp932::fromWidgetText(doc.toPlainText()));
}

} // namespace

// A day or a memo is one row holding both texts, this program's first, so the page and the popup show both
// and the next save keeps both where they are; its images are both sides' images. Specific-day rows, where
// one date may hold several, stay rows of their own.
std::vector<DayRecord> keptBoth(const std::vector<DayRecord> &was, const std::vector<DayRecord> &mine,
    const std::vector<DayRecord> &other)
{
    std::vector<DayRecord> all = mine;
    for (const DayRecord &r : other)
        if (std::find(mine.begin(), mine.end(), r) == mine.end())
            all.push_back(r);
    if (all.size() < 2 || isRecurringRow(all.front()) || isOneOffRow(all.front()))
        return all;
    // Each text once: rows that differ only in their images hold one text, not two.
    std::vector<const DayRecord *> texts;
    for (const DayRecord &r : all) {
        if (r[DayRecord::Plain].empty() && r[DayRecord::Rich].empty())
            continue;
        if (std::none_of(texts.begin(), texts.end(), [&](const DayRecord *t) {
                return (*t)[DayRecord::Plain] == r[DayRecord::Plain] && (*t)[DayRecord::Rich] == r[DayRecord::Rich];
            }))
            texts.push_back(&r);
    }
    // A line break stored right after a ':' reads back with the colon taken into the marker ("a:" and ":c"
    // would come back as "a" and "::c"): a text that ends with one goes after the others.
    std::stable_partition(
        texts.begin(), texts.end(), [](const DayRecord *t) { return !endsWithColon((*t)[DayRecord::Plain]); });
    DayRecord row = all.front();
    row[DayRecord::Plain].clear();
    row[DayRecord::Rich].clear();
    for (const DayRecord *t : texts)
        joinArticles(row, *t);
    row[DayRecord::Images] = joinedPaths(unitedImages(was, mine, other));
    return { row };
}

namespace {

// The most images an album holds.
constexpr std::size_t kAlbumImages = 100;

// A day or memo both sides changed, where at most one side changed the text: nothing needs asking. The text
// is the side's that changed it; the images are the side's that changed them, or, where both did (an album
// here, an album on another machine), both sides' images. Not when those together pass what an album holds:
// the question then shows the lists.
std::optional<std::vector<DayRecord>> mergedByColumn(const std::vector<DayRecord> &was,
    const std::vector<DayRecord> &mine, const std::vector<DayRecord> &other)
{
    if (was.size() > 1 || mine.size() > 1 || other.size() > 1 || (mine.empty() && other.empty()))
        return std::nullopt;
    // A side without the row deleted it (or brought back a copy without it): that is no edit of the text to
    // nothing, and a change the other side made to the date is asked about, never merged into a row whose
    // text is gone.
    if (!was.empty() && (mine.empty() || other.empty()))
        return std::nullopt;
    const DayRecord &any = mine.empty() ? other.front() : mine.front();
    if (isRecurringRow(any) || isOneOffRow(any))
        return std::nullopt;
    // A side without the row has neither text nor images.
    const auto column = [](const std::vector<DayRecord> &rows, int c) {
        return rows.empty() ? std::string() : rows.front()[c];
    };
    // Each column three ways: what only one side changed is taken from that side.
    const auto settled = [&](int c) -> std::optional<std::string> {
        const std::string m = column(mine, c);
        const std::string o = column(other, c);
        if (m == o || m == column(was, c))
            return o;
        if (o == column(was, c))
            return m;
        return std::nullopt;
    };
    const auto plain = settled(DayRecord::Plain);
    const auto rich = settled(DayRecord::Rich);
    // The two text columns are one text: both from the same side, or it is asked about.
    const bool oneText = plain && rich
        && ((*plain == column(mine, DayRecord::Plain) && *rich == column(mine, DayRecord::Rich))
            || (*plain == column(other, DayRecord::Plain) && *rich == column(other, DayRecord::Rich)));
    if (!oneText)
        return std::nullopt;
    std::string images;
    if (const auto one = settled(DayRecord::Images)) {
        images = *one;
    } else {
        const std::vector<std::string> paths = unitedImages(was, mine, other);
        if (paths.size() > kAlbumImages)
            return std::nullopt;
        images = joinedPaths(paths);
    }
    std::vector<DayRecord> out;
    if (images.empty() && plain->empty() && rich->empty())
        return out; // nothing left of the date: no row, as an emptied album leaves none
    DayRecord row = any;
    row[DayRecord::Plain] = *plain;
    row[DayRecord::Rich] = *rich;
    row[DayRecord::Images] = images;
    out.push_back(std::move(row));
    return out;
}

} // namespace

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

Groups groupsOf(const RecordTable &t)
{
    Groups g;
    for (int i = 0, n = t.count(); i < n; ++i)
        g[keyOf(t[i])].push_back(t[i]);
    return g;
}

// How the box names a date: "2026年12月13日", "2026年12月のメモ"; a recurring row by its own words.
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

// A side's images as the box shows them: how many, a few paths, then how many more.
QString imagesText(const std::vector<DayRecord> &rows)
{
    constexpr std::size_t kShown = 5;
    const std::vector<std::string> paths = imagesOf(rows);
    if (paths.empty())
        return QStringLiteral(u"画像：なし");
    QString text = QStringLiteral(u"画像：%1枚").arg(paths.size());
    for (std::size_t i = 0; i < paths.size() && i < kShown; ++i)
        text += QLatin1Char('\n') + cp932::decode(paths[i]);
    if (paths.size() > kShown)
        text += QStringLiteral(u"\nほか%1枚").arg(paths.size() - kShown);
    return text;
}

} // namespace

Keep askWhichToKeep(const std::vector<DayRecord> &ours, const std::vector<DayRecord> &theirs, QWidget *parent)
{
    // A request to end the program stands: nobody is there to answer, so neither text may go.
    if (endrequest::standing())
        return Keep::Both;
    // Where the images differ too (an album changed on both sides), the box shows both lists.
    const bool imagesDiffer = imagesOf(ours) != imagesOf(theirs);
    const auto side = [&](const std::vector<DayRecord> &rows) {
        QString text = articleText(rows);
        if (imagesDiffer && !rows.empty())
            text += QLatin1Char('\n') + imagesText(rows);
        return text;
    };
    const DayRecord &any = ours.empty() ? theirs.front() : ours.front();
    const QString text = dateName(any)
        + QStringLiteral(u"の記事が、ヒヨミ！とほかのプログラムの両方で変更されています。\n\n"
                         u"ヒヨミ！で入力した内容：\n")
        + side(ours) + QStringLiteral(u"\n\nファイルにある内容（ほかのプログラムが保存したもの）：\n")
        + side(theirs)
        + QStringLiteral(u"\n\nどちらを残しますか？\n"
                         u"「両方を残す」では、ヒヨミ！で入力した内容のあとに改行して、ファイルにある内容を"
                         u"その日の記事に残します。");
    // The answers in Keep's order.
    const QStringList choices { QStringLiteral(u"ヒヨミ！の内容を残す"), QStringLiteral(u"ファイルの内容を残す"),
        QStringLiteral(u"両方を残す") };
    constexpr int kBoth = int(Keep::Both);
    const unsigned long requestsBefore = endrequest::count();
    const int answer = msgbox::choose(text, choices, kBoth, kBoth, msgbox::Icon::Question, parent);
    // The box was closed by a request to end the program, or the session ended while it was up: that is no
    // answer, and both texts are kept.
    if (endrequest::count() != requestsBefore || endrequest::standing())
        return Keep::Both;
    return answer == int(Keep::Ours) || answer == int(Keep::Theirs) ? Keep(answer) : Keep::Both;
}

Keep askWhichOfReverted(const std::vector<Reverted> &dates, QWidget *parent)
{
    if (endrequest::standing())
        return Keep::Both;
    constexpr std::size_t kNamed = 5;
    QString text = QStringLiteral(u"データファイルにある次の日の記事が、ヒヨミ！が前に読み書きした古い内容に"
                                  u"戻っています：\n");
    for (std::size_t i = 0; i < dates.size() && i < kNamed; ++i) {
        const Reverted &d = dates[i];
        const DayRecord &any = d.newer.empty() ? d.older.front() : d.newer.front();
        text += QStringLiteral(u"\n") + dateName(any) + QStringLiteral(u"\n新しい内容：\n") + articleText(d.newer)
            + QStringLiteral(u"\nファイルにある古い内容：\n") + articleText(d.older) + QLatin1Char('\n');
    }
    if (dates.size() > kNamed)
        text += QStringLiteral(u"\nほか %1 件\n").arg(dates.size() - kNamed);
    text += QStringLiteral(
        u"\n（ファイルが古い写しで置き換えられると、こうなります）\n\n"
        u"どちらを残しますか？\n"
        u"「両方を残す」では、新しい内容のあとに改行して、古い内容をその日の記事に残します。");
    // The answers in Keep's order: this program's (newer) text, the file's (older) one, both.
    const QStringList choices { QStringLiteral(u"新しい内容を残す"), QStringLiteral(u"古い内容にする"),
        QStringLiteral(u"両方を残す") };
    const unsigned long requestsBefore = endrequest::count();
    const int answer
        = msgbox::choose(text, choices, int(Keep::Ours), int(Keep::Both), msgbox::Icon::Question, parent);
    // Escape, the close button, or a request to end the program while the box was up: no answer, and both
    // texts are kept.
    if (endrequest::count() != requestsBefore || endrequest::standing())
        return Keep::Both;
    return answer == int(Keep::Ours) || answer == int(Keep::Theirs) ? Keep(answer) : Keep::Both;
}

namespace {

// The texts held per date: those of the table last read or written, and those held before and replaced
// since. The table is kept as it was noted, so the next note compares rows, which costs far less than
// hashing every text, and hashes only the dates whose rows differ. A load's table is not copied at all:
// it is the file's bytes, remembered anyway, and read into a table only when the next note needs it.
struct Held
{
    std::string path;
    std::shared_ptr<const FileBytes> asRead; // when set, the texts held are the rows these bytes read as
    bool rich = false; // how asRead reads
    std::unique_ptr<RecordTable> rows; // otherwise the texts held are these rows (none yet: no table)
    std::map<std::string, std::set<std::size_t>> replaced;
};

std::mutex &heldLock()
{
    static std::mutex m;
    return m;
}

Held &held()
{
    static Held h;
    return h;
}

// One text column as a number. Every save hashes every text of the table (about 6 MB in a full rich file):
// four independent lanes of 8 bytes each take it in about half the instructions of std::hash's one chain.
std::uint64_t hashOfText(std::string_view s)
{
    constexpr std::uint64_t k1 = 0x9e3779b97f4a7c15ull;
    constexpr std::uint64_t k2 = 0xc2b2ae3d27d4eb4full;
    const auto load = [](const char *p) {
        std::uint64_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    const auto round
        = [](std::uint64_t lane, std::uint64_t v) { return std::rotl(lane ^ (v * k2), 31) * k1; };
    const char *p = s.data();
    std::size_t n = s.size();
    std::uint64_t a = k1, b = k2, c = ~k1, d = ~k2;
    for (; n >= 32; p += 32, n -= 32) {
        a = round(a, load(p));
        b = round(b, load(p + 8));
        c = round(c, load(p + 16));
        d = round(d, load(p + 24));
    }
    std::uint64_t h = std::rotl(a, 1) + std::rotl(b, 7) + std::rotl(c, 12) + std::rotl(d, 18) + s.size();
    for (; n >= 8; p += 8, n -= 8)
        h = round(h, load(p));
    if (n > 0) {
        std::uint64_t v = 0;
        std::memcpy(&v, p, n);
        h = round(h, v);
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    return h ^ (h >> 33);
}

// A date's text as one number, its rows' two text columns taken in table order (the images are no text):
// each column hashed on its own (its length with it) and mixed into what the rows before gave, so a
// boundary moved between columns or rows gives another number.
constexpr std::size_t kNoText = 0x9e3779b97f4a7c15ull;

std::size_t mixed(std::size_t text, std::uint64_t part)
{
    return text ^ (part + 0x9e3779b97f4a7c15ull + (text << 12) + (text >> 4));
}

std::size_t withRowText(std::size_t text, const DayRecord &r)
{
    text = mixed(text, hashOfText(r[DayRecord::Plain]));
    return mixed(text, hashOfText(r[DayRecord::Rich]));
}

std::size_t textOf(const std::vector<DayRecord> &rows)
{
    std::size_t text = kNoText;
    for (const DayRecord &r : rows)
        text = withRowText(text, r);
    return text;
}

} // namespace

namespace {

// The rows held, read from the load's bytes the first time a note needs them.
RecordTable &rowsHeld(Held &h)
{
    if (!h.rows) {
        h.rows = std::make_unique<RecordTable>();
        if (h.asRead)
            ReadDataFileBytes(h.asRead->view(), h.rich, *h.rows);
    }
    h.asRead.reset();
    return *h.rows;
}

// Notes the table's texts over those held. Only dates with a row among those that differ can hold another
// text: the rows that lead and trail alike in both tables are left out, and the dates of the rows between
// are compared whole (all their rows, wherever they stand, in table order).
void noteRows(Held &h, const RecordTable &table)
{
    RecordTable &was = rowsHeld(h);
    const int before = was.count();
    const int after = table.count();
    int lead = 0;
    while (lead < before && lead < after && was[lead] == table[lead])
        ++lead;
    if (lead == before && lead == after)
        return;
    int trail = 0;
    while (trail < before - lead && trail < after - lead
        && was[before - 1 - trail] == table[after - 1 - trail])
        ++trail;

    // The dates of the rows between, each with its text before and after and whether either table has it.
    struct Date
    {
        std::string key;
        std::size_t before = kNoText;
        std::size_t after = kNoText;
        bool wasHeld = false;
        bool isHeld = false;
    };
    std::vector<Date> dates;
    std::unordered_map<std::string, std::size_t> datesByKey;
    std::vector<std::string> days; // the day columns of those dates
    const auto addDate = [&](const DayRecord &r) {
        std::string key = keyOf(r);
        if (!datesByKey.emplace(key, dates.size()).second)
            return;
        dates.push_back({ std::move(key) });
        if (std::find(days.begin(), days.end(), r[DayRecord::Day]) == days.end())
            days.push_back(r[DayRecord::Day]);
    };
    for (int i = lead; i < before - trail; ++i)
        addDate(was[i]);
    for (int i = lead; i < after - trail; ++i)
        addDate(table[i]);
    // A row whose day column none of those dates has is none of them: its key is not built.
    const auto dateOf = [&](const DayRecord &r) -> Date * {
        if (std::find(days.begin(), days.end(), r[DayRecord::Day]) == days.end())
            return nullptr;
        const auto d = datesByKey.find(keyOf(r));
        return d == datesByKey.end() ? nullptr : &dates[d->second];
    };
    for (int i = 0; i < before; ++i)
        if (Date *d = dateOf(was[i])) {
            d->before = withRowText(d->before, was[i]);
            d->wasHeld = true;
        }
    for (int i = 0; i < after; ++i)
        if (Date *d = dateOf(table[i])) {
            d->after = withRowText(d->after, table[i]);
            d->isHeld = true;
        }
    for (const Date &d : dates) {
        // A date gone from the table: its text was replaced by none. A date new to it has none yet.
        if (d.wasHeld && (!d.isHeld || d.before != d.after))
            h.replaced[d.key].insert(d.before);
        // A text held again is no longer one replaced.
        if (d.isHeld)
            if (const auto r = h.replaced.find(d.key); r != h.replaced.end())
                r->second.erase(d.after);
    }

    // The rows held become the table's: the trailing rows move to where the table has them, the rows
    // between are copied.
    if (after > before)
        for (int k = 0; k < trail; ++k)
            was[after - 1 - k] = std::move(was[before - 1 - k]);
    else if (after < before)
        for (int k = trail - 1; k >= 0; --k)
            was[after - 1 - k] = std::move(was[before - 1 - k]);
    for (int i = lead; i < after - trail; ++i)
        was[i] = table[i];
    for (int i = after; i < before; ++i)
        was[i].clear();
}

void startAfresh(Held &h, std::string_view path)
{
    h.path = std::string(path);
    h.asRead.reset();
    h.rows.reset();
    h.replaced.clear();
}

} // namespace

void noteHeld(std::string_view path, const RecordTable &table)
{
    std::lock_guard lock(heldLock());
    Held &h = held();
    if (h.path != path)
        startAfresh(h, path);
    noteRows(h, table);
}

void noteHeldAsRemembered(std::string_view path, bool rich, const RecordTable &table)
{
    std::shared_ptr<const FileBytes> bytes;
    {
        std::lock_guard lock(snapshotLock());
        if (const std::optional<Snapshot> &s = snapshot(); s && s->path == path)
            bytes = s->bytes;
    }
    std::lock_guard lock(heldLock());
    Held &h = held();
    if (h.path != path)
        startAfresh(h, path);
    // Held already, unread: the same bytes read as the same texts (a load that took the kept bytes hands on
    // the very buffer, which needs no comparing).
    if (bytes && !h.rows && h.asRead && h.rich == rich
        && (h.asRead == bytes || h.asRead->view() == bytes->view())) {
        h.asRead = std::move(bytes);
        return;
    }
    // Nothing held yet: the bytes are the texts held, read when a note needs them.
    if (bytes && !h.rows && !h.asRead) {
        h.asRead = std::move(bytes);
        h.rich = rich;
        return;
    }
    noteRows(h, table);
}

std::vector<std::string> revertedKeys(std::string_view path, const Groups &base, const Groups &theirs)
{
    std::vector<std::string> out;
    std::lock_guard lock(heldLock());
    const Held &h = held();
    if (h.path != path)
        return out;
    for (const auto &[key, rows] : theirs) {
        const auto r = h.replaced.find(key);
        if (r == h.replaced.end())
            continue;
        const std::size_t text = textOf(rows);
        const auto b = base.find(key);
        if (b != base.end() && textOf(b->second) == text)
            continue;
        if (r->second.count(text))
            out.push_back(key);
    }
    return out;
}

std::optional<Snapshot> current()
{
    std::lock_guard lock(snapshotLock());
    return snapshot();
}

std::string unitedImageList(const std::string &was, const std::string &mine, const std::string &other)
{
    const auto rowOf = [](const std::string &list) {
        DayRecord r;
        r[DayRecord::Images] = list;
        return std::vector<DayRecord> { r };
    };
    return joinedPaths(unitedImages(rowOf(was), rowOf(mine), rowOf(other)));
}

void remember(std::string_view path, std::string_view bytes)
{
    remember(path, std::string(bytes));
}

void remember(std::string_view path, std::string &&bytes, std::optional<fileio::FileStamp> stamp)
{
    remember(path, FileBytes(std::move(bytes)), stamp);
}

void remember(std::string_view path, FileBytes &&bytes, std::optional<fileio::FileStamp> stamp)
{
    Snapshot s;
    s.path = std::string(path);
    s.bytes = std::make_shared<const FileBytes>(std::move(bytes));
    // A stamp taken apart from the read may belong to a later write: it is not trusted until a look has
    // compared the bytes.
    s.stamp = stamp ? stamp : fileio::stampOf(fileio::pathFromModel(path));
    s.trusted = false;
    store(std::move(s));
}

void rememberRead(std::string_view path, std::shared_ptr<const FileBytes> bytes, const fileio::FileStamp &stamp,
    bool trusted)
{
    Snapshot s;
    s.path = std::string(path);
    s.bytes = std::move(bytes);
    s.stamp = stamp;
    s.trusted = trusted && fileio::stampsTellChanges(fileio::pathFromModel(path));
    store(std::move(s));
}

bool stampCanTell(const fileio::FileStamp &stamp, long long takenNs)
{
    return trustworthy(stamp, takenNs);
}

std::shared_ptr<const FileBytes> keptBytes(std::string_view path, const fileio::FileStamp &stamp)
{
    std::lock_guard lock(snapshotLock());
    const std::optional<Snapshot> &s = snapshot();
    if (s && s->trusted && s->path == path && s->stamp == stamp)
        return s->bytes;
    return nullptr;
}

void clearAll()
{
    store(std::nullopt);
    std::lock_guard lock(heldLock());
    startAfresh(held(), {});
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
        } else if (auto byColumn = mergedByColumn(was, mine, other)) {
            result[key] = std::move(*byColumn);
        } else {
            switch (decide(mine, other)) {
            case Keep::Ours:
                result[key] = mine;
                break;
            case Keep::Theirs:
                result[key] = other;
                break;
            case Keep::Both:
                result[key] = keptBoth(was, mine, other);
                break;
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
    // Where a stat may answer from a cache (a network or FUSE file system), only the bytes tell.
    const bool stampTells = fileio::stampsTellChanges(file);
    if (stampTells && last->trusted && last->stamp == out.stamp)
        return out;
    // The stamp cannot tell (or tells a change): the bytes are compared, a rewrite of the same size within
    // one tick of the clock among them. They are copied out only when they differ.
    const std::optional<Read> read = readAt(file, *out.stamp);
    out.changed = !read || read->view() != last->bytes->view();
    if (out.changed) {
        if (read)
            out.now = std::string(read->view());
        return out;
    }
    if (stampTells && trustworthy(*out.stamp, takenNs) && fileio::stampOf(file) == out.stamp) {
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
