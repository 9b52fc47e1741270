// The data file's gate against every kind of write another program makes while the calendar is open: a
// random property test that no row either side holds is lost unless a box named its date and the user
// answered.
#include "records/DataFileGate.h"

#include "platform/Cp932.h"
#include "platform/RtfCodec.h"
#include "records/DataFileFormat.h"
#include "records/DataFileGuard.h"
#include "records/DataFileLoader.h"
#include "records/OutsideChanges.h"
#include "records/RecordOps.h"
#include "records/Words.h"
#include "tests/records/DataFileFixture.h"
#include "tests/records/RecordsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>

#include <map>
#include <optional>
#include <random>
#include <set>

namespace {

using Days = std::map<int, std::string>; // day of December 2026 -> article (CP932)

const char kHead[] = "年,月,日,プレーン記事,画像パス\n";
constexpr int kDays = 5; // few enough that no box says "ほか N 件": every date it asks about is named

// As a spreadsheet writes it: a field holding a comma or a quote is quoted, its quotes doubled.
std::string csvField(const std::string &text)
{
    if (text.find_first_of(",\"") == std::string::npos)
        return text;
    std::string q = "\"";
    for (const char c : text)
        q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}
std::string bodyOf(const Days &days)
{
    std::string s;
    for (const auto &[d, text] : days)
        s += "2026,12," + std::string(d < 10 ? "0" : "") + std::to_string(d) + "," + csvField(text) + "\r\n";
    return s;
}
std::string fileOf(const Days &days)
{
    return sjis(kHead) + bodyOf(days);
}

Days daysOf(const RecordTable &t)
{
    Days out;
    for (int i = 0, n = t.count(); i < n; ++i)
        out.emplace(std::stoi(t[i][DayRecord::Day]), t[i][DayRecord::Plain]);
    return out;
}

// Every row of a table as "day|text", several rows of one day apart.
std::multiset<std::string> rowsOf(const RecordTable &t)
{
    std::multiset<std::string> out;
    for (int i = 0, n = t.count(); i < n; ++i)
        out.insert(t[i][DayRecord::Day] + "|" + t[i][DayRecord::Plain]);
    return out;
}

class DataFileGateProperty : public FreshLookFixture
{
protected:
    std::mt19937 rng;
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

    std::string someText()
    {
        static const char *const words[]
            = { "朝", "昼", "夜", "会議", "雨", "x", "ｶﾅ", "表", "\"引用\"", "a,b" };
        std::string s;
        for (int i = 0, n = 1 + pick(3); i < n; ++i)
            s += sjisRaw(words[pick(10)]);
        return s;
    }
    // A side's edit of what it had: days changed, added and removed at random.
    Days edited(Days d)
    {
        for (int day = 1; day <= kDays; ++day) {
            switch (pick(5)) {
            case 0:
                d[day] = someText();
                break;
            case 1:
                d.erase(day);
                break;
            default:
                break;
            }
        }
        return d;
    }
    void setTable(const Days &days)
    {
        records.clear();
        int i = 0;
        for (const auto &[d, text] : days) {
            DayRecord &r = records[i++];
            r[DayRecord::Year] = "2026";
            r[DayRecord::Month] = "12";
            r[DayRecord::Day] = std::string(d < 10 ? "0" : "") + std::to_string(d);
            r[DayRecord::Plain] = text;
        }
    }
};

// The dates a box named: "2026年12月3日" gives 3.
std::set<int> namedDays(const QString &text)
{
    std::set<int> out;
    static const QRegularExpression date(QStringLiteral(u"2026年12月(\\d+)日"));
    for (auto it = date.globalMatch(text); it.hasNext();)
        out.insert(it.next().captured(1).toInt());
    return out;
}

enum class Kind { Edit, Utf8, OtherFormat, NotDataFile, Emptied, OlderCopy, HalfWritten, WhileABoxIsUp };

} // namespace

TEST_F(DataFileGateProperty, NoRowEitherSideHoldsIsLostWithoutTheUsersAnswer)
{
    constexpr int kRuns = 160;
    for (int run = 0; run < kRuns; ++run) {
        rng.seed(static_cast<unsigned>(run) * 7919u + 17u);
        const Kind kind = static_cast<Kind>(pick(8));
        const bool nobody = pick(5) == 0;
        SCOPED_TRACE(testing::Message() << "run " << run << " kind " << int(kind) << " nobody " << nobody);
        outsidechanges::clearAll();
        datafileguard::clearAll();
        boxes.boxes.clear();
        boxes.answers.clear();
        boxes.whileUp = nullptr;
        const QString name = QStringLiteral("run%1.CSV").arg(run);

        Days base = edited({});
        dir.writeBytes(name, fileOf(base));
        ASSERT_EQ(loadPlain(name), LoadResult::Loaded);
        const Days ours = edited(base);
        setTable(ours);

        // What the other program leaves in the file, and what it means (for a file no load takes: nothing
        // may be written over it).
        Days theirs = edited(base);
        std::string written = fileOf(theirs);
        bool readable = true;
        switch (kind) {
        case Kind::Edit:
        case Kind::WhileABoxIsUp:
            break;
        case Kind::Utf8:
            written = cp932::decode(written).toUtf8().toStdString();
            readable = pick(2) == 0 && !nobody;
            boxes.answers.push_back(readable ? msgbox::IdOk : msgbox::IdCancel);
            break;
        case Kind::OtherFormat:
            written = std::string(words::kRichHeader) + "0\r\n" + bodyOf(theirs);
            readable = false;
            break;
        case Kind::NotDataFile:
            written = "hello\r\nworld\r\n";
            readable = false;
            break;
        case Kind::Emptied:
            theirs.clear();
            written = fileOf(theirs);
            break;
        case Kind::OlderCopy:
            for (int day = 1; day <= kDays; ++day)
                if (pick(2))
                    theirs.erase(day);
            written = fileOf(theirs);
            break;
        case Kind::HalfWritten:
            // Cut short inside a row: a header alone, even without its line end, is a whole empty file.
            if (theirs.empty()) {
                theirs[1] = "x";
                written = fileOf(theirs);
            }
            readable = false;
            break;
        }
        const std::string half = written.substr(0, written.size() - 2 - pick(3));
        dir.writeBytes(name, kind == Kind::HalfWritten ? half : written);
        if (kind == Kind::WhileABoxIsUp) {
            // The other program writes once more while the first box is up.
            boxes.whileUp = [&, done = false](const msgbox::Request &r) mutable {
                if (r.buttons != msgbox::Buttons::YesNo || std::exchange(done, true))
                    return;
                theirs = edited(theirs);
                written = fileOf(theirs);
                dir.writeBytes(name, written);
            };
        }
        // Random answers to whatever is asked.
        for (int i = 0; i < 12; ++i)
            boxes.answers.push_back(pick(2) ? msgbox::IdYes : msgbox::IdNo);

        const DataFileTarget target { filePath, 0, false, 0 };
        const datafilegate::Asking asking = nobody ? datafilegate::Asking::Nobody : datafilegate::Asking::Ask;
        datafilegate::Written w = datafilegate::write(records, target, datafilegate::Layout::Page, asking);

        if (kind == Kind::HalfWritten) {
            ASSERT_EQ(w.save, SaveResult::Protected);
            EXPECT_EQ(dir.readBytes(name), half);
            // The other program finishes its write; the next one reads it whole.
            dir.writeBytes(name, written);
            readable = true;
            w = datafilegate::write(records, target, datafilegate::Layout::Page, asking);
        }

        if (!readable) {
            EXPECT_EQ(w.save, SaveResult::Protected);
            EXPECT_EQ(dir.readBytes(name), written);
            EXPECT_EQ(daysOf(records), ours) << "the table keeps what was typed";
            continue;
        }
        ASSERT_EQ(w.save, SaveResult::Saved) << boxes.texts().join("|").toStdString();

        // The dates a question named: either side's rows of them may have gone with the answer.
        std::set<int> named;
        for (const msgbox::Request &b : boxes.boxes)
            if (b.buttons == msgbox::Buttons::YesNo)
                for (const int d : namedDays(b.text))
                    named.insert(d);
        if (nobody) {
            EXPECT_TRUE(named.empty());
        }

        RecordTable saved;
        const std::string now = dir.readBytes(name);
        ASSERT_EQ(ReadDataFileChecked(now, false, saved), CheckedRead::Complete);
        const std::multiset<std::string> inFile = rowsOf(saved);
        EXPECT_EQ(inFile, rowsOf(records)) << "the table holds what was written";
        // Day by day: what a side changed, and what neither changed, stays; so does a row the other program
        // removed that this program holds as it was.
        const auto get = [](const Days &d, int day) {
            const auto it = d.find(day);
            return it == d.end() ? std::optional<std::string>() : std::optional<std::string>(it->second);
        };
        const auto row = [](int day, const std::string &text) {
            return std::string(day < 10 ? "0" : "") + std::to_string(day) + "|" + text;
        };
        for (int day = 1; day <= kDays; ++day) {
            if (named.count(day))
                continue;
            const auto b = get(base, day), o = get(ours, day), t = get(theirs, day);
            std::vector<std::string> kept;
            if (o && (o != b || !t))
                kept.push_back(row(day, *o));
            if (t && (t != b || o == b))
                kept.push_back(row(day, *t));
            // Both texts kept stand in one row of the date, joined by the line-break marker.
            const auto holds = [&](const std::string &r) {
                const std::string prefix = r.substr(0, 3);
                const std::string text = ":::" + r.substr(3) + ":::";
                return std::any_of(inFile.begin(), inFile.end(), [&](const std::string &f) {
                    return f.starts_with(prefix) && (":::" + f.substr(3) + ":::").find(text) != std::string::npos;
                });
            };
            for (const std::string &r : kept)
                EXPECT_TRUE(holds(r)) << r << " lost\nbase:\n"
                                             << bodyOf(base) << "ours:\n"
                                             << bodyOf(ours) << "theirs:\n"
                                             << bodyOf(theirs) << "file:\n"
                                             << now << "boxes: " << boxes.texts().join("|").toStdString();
        }
    }
}

TEST_F(DataFileGateProperty, AGoneFileIsWrittenAnewAndAnUntouchedFileCostsNoRead)
{
    dir.writeText("a.CSV", std::string(kHead) + "2026,12,01,朝\n");
    ASSERT_EQ(loadPlain("a.CSV"), LoadResult::Loaded);
    const DataFileTarget target { filePath, 0, false, 0 };
    // Unchanged: written without a box.
    records[0][DayRecord::Plain] = sjisRaw("朝です");
    ASSERT_EQ(
        datafilegate::write(records, target, datafilegate::Layout::Page, datafilegate::Asking::Ask).save,
        SaveResult::Saved);
    EXPECT_TRUE(boxes.boxes.empty());
    // Gone: written anew, nothing asked.
    QFile::remove(dir.file("a.CSV"));
    ASSERT_EQ(
        datafilegate::write(records, target, datafilegate::Layout::Page, datafilegate::Asking::Ask).save,
        SaveResult::Saved);
    EXPECT_EQ(dir.readBytes("a.CSV"), sjis(std::string(kHead) + "2026,12,01,朝です\n"));
    EXPECT_TRUE(boxes.boxes.empty());
}

namespace {

// Rows of every kind a date holds (a day with images, a memo, a one-off specific-day row beside its day's
// row), in plain or rich files, for the gate's random rounds below.
struct GateRows
{
    std::mt19937 &rng;
    bool rich = false;

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

    static std::vector<DayRecord> keys()
    {
        return { row("2026", "12", "01"), row("2026", "12", "02"), row("2026", "12", "03"),
            row("2026", "12", "ﾒﾓ"), row("2026", "12", "02", "", "特定日") };
    }
    std::string text()
    {
        // Colons at either end of a text: a text kept beside another must still come back as it was.
        static const char *const words[] = { "朝", "昼から雨", "a:", ":c", "12:30", "ﾒﾓ", "x" };
        static const char *const plainWords[] = { "朝", "夜", "会議" };
        std::string t = sjisRaw(words[pick(7)]);
        if (pick(4) == 0)
            t = sjisRaw(plainWords[pick(3)]) + ":::" + sjisRaw(plainWords[pick(3)]);
        return t;
    }
    DayRecord withText(DayRecord r, const std::string &plain)
    {
        r[DayRecord::Plain] = plain;
        r[DayRecord::Rich].clear();
        if (rich && !plain.empty()) {
            QTextDocument doc;
            QTextCharFormat f;
            f.setFontWeight(pick(2) ? QFont::Bold : QFont::Normal);
            QTextCursor(&doc).insertText(cp932::toWidgetText(datafile::markersToCrLf(plain)), f);
            r[DayRecord::Rich] = datafile::crLfToMarkers(cp932::normaliseLineBreaks(rtf::write(doc)));
        }
        return r;
    }
    std::string images()
    {
        std::string list;
        for (int i = 0, n = pick(3); i < n; ++i)
            list += (list.empty() ? "" : ";") + std::string("p") + char('0' + pick(5)) + ".jpg";
        return list;
    }
    DayRecord randomRow(const DayRecord &key)
    {
        DayRecord r = key;
        if (!isOneOffRow(key)) {
            r[DayRecord::Images] = images();
            if (r[DayRecord::Images].empty() || pick(4) != 0)
                return withText(r, text());
            return withText(r, {});
        }
        return withText(r, text());
    }
    // Each row kept, its text or its images changed, or removed; keys it lacks added now and then.
    RecordTable edited(const RecordTable &from)
    {
        std::vector<DayRecord> rows;
        for (int i = 0; i < from.count(); ++i) {
            DayRecord r = from[i];
            switch (pick(6)) {
            case 0:
                continue;
            case 1:
                r = withText(r, text());
                break;
            case 2:
                if (!isOneOffRow(r))
                    r[DayRecord::Images] = images();
                if (r[DayRecord::Images].empty() && r[DayRecord::Plain].empty())
                    r = withText(r, text());
                break;
            default:
                break;
            }
            rows.push_back(r);
        }
        for (const DayRecord &k : keys()) {
            const std::string key = outsidechanges::keyOf(k);
            if (pick(4) == 0 && std::none_of(rows.begin(), rows.end(), [&](const DayRecord &r) {
                    return outsidechanges::keyOf(r) == key;
                }))
                rows.push_back(randomRow(k));
        }
        RecordTable t;
        for (std::size_t i = 0; i < rows.size(); ++i)
            t[int(i)] = rows[i];
        return t;
    }
};

const DayRecord *rowOf(const RecordTable &t, const std::string &key)
{
    for (int i = 0; i < t.count(); ++i)
        if (outsidechanges::keyOf(t[i]) == key)
            return &t[i];
    return nullptr;
}

std::optional<std::string> textOf(const RecordTable &t, const std::string &key)
{
    // Both text columns: a rich row is the same text only in the same format.
    const DayRecord *r = rowOf(t, key);
    return r ? std::optional<std::string>((*r)[DayRecord::Plain] + '\x1e' + (*r)[DayRecord::Rich]) : std::nullopt;
}

// A row's article as the cell shows it, line by line: the RTF where there is one.
QStringList linesOf(const DayRecord &r)
{
    if (!r[DayRecord::Rich].empty()) {
        QTextDocument doc;
        rtf::readInto(doc, datafile::markersToCrLf(r[DayRecord::Rich]));
        return doc.toPlainText().split(QLatin1Char('\n'));
    }
    return cp932::decode(datafile::markersToCrLf(r[DayRecord::Plain])).split(QStringLiteral("\r\n"));
}

// Whether a box names the date: "2026年12月2日" names the day, not its one-off row "2026年12月2日（特定日）".
bool names(const QString &text, const DayRecord &key)
{
    const QString name = outsidechanges::dateName(key);
    for (qsizetype at = text.indexOf(name); at >= 0; at = text.indexOf(name, at + 1))
        if (isOneOffRow(key) || !text.mid(at + name.size()).startsWith(QStringLiteral(u"（特定日）")))
            return true;
    return false;
}

} // namespace

// Random rounds of the gate with images, memos, one-off rows and rich texts, where this program may have
// saved an edit before another program writes (an edit of the file, an older copy put back, an older copy
// edited elsewhere): a date whose text went back to one this program held is asked about (with nobody to
// ask, the newer stays); the deleted-days question names only dates the file really lost; a date nobody
// was asked about keeps what each side changed, and texts kept side by side come back line for line.
TEST_F(DataFileGateProperty, RandomRoundsWithImagesMemosOneOffRowsAndRichTextsAskWhatTheyMust)
{
    const unsigned seed = qEnvironmentVariableIsSet("GATE_SEED") ? unsigned(qgetenv("GATE_SEED").toULong())
                                                                 : std::random_device {}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    rng.seed(seed);
    GateRows gen { rng };
    for (int run = 0; run < 80; ++run) {
        gen.rich = run % 2 == 1;
        const bool history = pick(2) == 0;
        const int kind = pick(3); // 0 an edit of the file, 1 the older copy itself, 2 the older copy edited
        const bool nobody = pick(4) == 0;
        SCOPED_TRACE(testing::Message()
            << "run " << run << " rich " << gen.rich << " history " << history << " kind " << kind
            << " nobody " << nobody);
        outsidechanges::clearAll();
        datafileguard::clearAll();
        boxes.boxes.clear();
        boxes.answers.clear();
        boxes.whileUp = nullptr;
        const QString name = QStringLiteral("g%1.%2").arg(run).arg(gen.rich ? "hyrc" : "CSV");
        const DataFileTarget target { dir.modelPath(name), gen.rich ? 1 : 0, false, 0 };
        const auto load = [&] {
            return gen.rich ? loadRich(name, RichColourState {}) : loadPlain(name);
        };

        RecordTable base = gen.edited(RecordTable {});
        const std::string older = datafile::formatTable(base, gen.rich, 0);
        dir.writeBytes(name, older);
        ASSERT_EQ(load(), LoadResult::Loaded);
        base = records;
        if (history) {
            records = gen.edited(records);
            ASSERT_EQ(datafilegate::write(records, target, datafilegate::Layout::Table, datafilegate::Asking::Ask)
                          .save,
                SaveResult::Saved);
            ASSERT_TRUE(boxes.boxes.empty());
        }
        const RecordTable cur = records;
        const RecordTable ours = gen.edited(cur);
        records = ours;
        const RecordTable theirs = kind == 0 ? gen.edited(cur) : kind == 1 ? base : gen.edited(base);
        dir.writeBytes(name, kind == 1 ? older : datafile::formatTable(theirs, gen.rich, 0));

        boxes.answerWith = [&](const msgbox::Request &r) {
            if (r.buttons == msgbox::Buttons::Choices)
                return pick(4) == 3 ? int(msgbox::IdClosed) : pick(3);
            if (r.buttons == msgbox::Buttons::YesNo)
                return std::array { int(msgbox::IdYes), int(msgbox::IdNo), int(msgbox::IdClosed) }[pick(3)];
            return int(msgbox::IdOk);
        };
        const datafilegate::Written w = datafilegate::write(records, target, datafilegate::Layout::Table,
            nobody ? datafilegate::Asking::Nobody : datafilegate::Asking::Ask);
        ASSERT_EQ(w.save, SaveResult::Saved) << boxes.texts().join("|").toStdString();
        RecordTable saved;
        ASSERT_EQ(ReadDataFileChecked(dir.readBytes(name), gen.rich, saved), CheckedRead::Complete);
        EXPECT_EQ(saved, records) << "the table holds what was written";
        if (nobody) {
            EXPECT_TRUE(boxes.boxes.empty());
        }

        for (const DayRecord &k : GateRows::keys()) {
            const std::string key = outsidechanges::keyOf(k);
            SCOPED_TRACE(outsidechanges::dateName(k).toStdString());
            bool asked = false, askedGone = false, askedReverted = false;
            for (const msgbox::Request &b : boxes.boxes) {
                if (b.buttons == msgbox::Buttons::Ok || !names(b.text, k))
                    continue;
                asked = true;
                askedGone = askedGone || b.text.contains(QStringLiteral(u"消されています"));
                askedReverted = askedReverted || b.text.contains(QStringLiteral(u"古い内容"));
            }
            const auto b = textOf(base, key), c = textOf(cur, key), o = textOf(ours, key), t = textOf(theirs, key);
            // The deleted-days question names only dates the file lost.
            if (askedGone) {
                EXPECT_TRUE(c && !t) << "asked about a date nobody deleted";
            }
            // A text this program held and replaced, back in the file.
            const bool reverted = history && t && b != c && t == b;
            if (!nobody)
                EXPECT_EQ(askedReverted, reverted);
            if (asked)
                continue;
            // Not asked: what each side changed is there, each text line for line (a one-off row kept beside
            // another stays a row of its own).
            const auto holds = [&](const RecordTable &side) {
                const DayRecord *r = rowOf(side, key);
                if (!r || (*r)[DayRecord::Plain].empty())
                    return;
                const QStringList want = linesOf(*r);
                bool found = false;
                QStringList seen;
                for (int i = 0; i < saved.count() && !found; ++i) {
                    if (outsidechanges::keyOf(saved[i]) != key)
                        continue;
                    const QStringList have = linesOf(saved[i]);
                    seen << have.join("|");
                    for (qsizetype at = 0; at + want.size() <= have.size() && !found; ++at) {
                        found = true;
                        for (qsizetype l = 0; l < want.size() && found; ++l)
                            found = have[at + l] == want[l]
                                || (l == want.size() - 1 && have[at + l] == want[l] + QLatin1Char(' '));
                    }
                }
                EXPECT_TRUE(found) << want.join("|").toStdString() << " not in " << seen.join(" / ").toStdString();
            };
            // With nobody to ask about a text put back, the newer and the older are both there.
            if (o != c || (nobody && reverted))
                holds(ours);
            if (t != c)
                holds(theirs);
        }
    }
}
