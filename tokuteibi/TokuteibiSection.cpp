/*
 * Stores the specific days of one data file in a settings section and reads them back.
 * `composeValue` and `parseValue` convert between an entry and its one-line value. `parseValue`
 * accepts hand-edited values, keeping what is well formed and dropping the rest. `orderKey` and
 * `compareTableOrder` define the table order that `readSection` restores and `insertionIndex`
 * preserves; two entries comparing equal count as the same day. Registrations replace the whole
 * section with `writeSection`, releases use `writeSectionAfterRelease`, and `keyIndexOf` with
 * `writeEntryKey` address a single key as the file holds it at that moment.
 */
#include "tokuteibi/TokuteibiSection.h"

#include "platform/Cp932.h"
#include "platform/ProfileFile.h"
#include "records/RecordOps.h"
#include "records/Words.h"

#include <algorithm>
#include <iterator>
#include <set>

namespace tokuteibi {
namespace {

using E = TokuteibiEntry;

// Put in front of the data file path to form the section name.
constexpr std::string_view kSectionPrefix = "Tokuteibi@";
// A period exactly equal to this text is read but not kept by parseValue.
constexpr std::string_view kFullPeriod = "#19880101-21181231";
// The month fields of the weekday-type days, by week index.
constexpr std::string_view kWeekWords[]
    = { words::kEveryWeek, words::kNth1, words::kNth2, words::kNth3, words::kNth4 };

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool allDigits(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), isDigit);
}

// Pads single digits only: 7 gives "07", 12 stays "12".
std::string twoDigits(int n)
{
    std::string s = std::to_string(n);
    return n < 10 ? "0" + s : s;
}

// The numeric key inside a group, as a tuple.
struct OrderKey
{
    Kind kind;
    int a;
    int b;
    int c;
    auto operator<=>(const OrderKey &) const = default;
};

// Kind comes first, so the groups sort in the enum's order. Only the fields that matter for each
// group follow: yearly "毎年/05/03" gives {Yearly, 5, 3, 0}. Monthly and weekday kinds compare by
// day alone, so a monthly day 32 sorts after every real day.
OrderKey orderKey(const E &e)
{
    const Kind k = kindOf(e);
    const int year = leadingNumber(e[E::Year]);
    const int month = leadingNumber(e[E::Month]);
    const int day = leadingNumber(e[E::Day]);
    switch (k) {
    case Kind::OneOff:
        return { k, year, month, day };
    case Kind::Yearly:
        return { k, month, day, 0 };
    default:
        return { k, day, 0, 0 };
    }
}

// "YYYYMMDD" with a plausible month and day.
bool isDateText(std::string_view s)
{
    // Only the month and day ranges are checked: "20230231" passes.
    if (s.size() != 8 || !allDigits(s))
        return false;
    const int month = leadingNumber(s.substr(4, 2));
    const int day = leadingNumber(s.substr(6, 2));
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

} // namespace

bool isWeekdayKindWord(std::string_view month)
{
    return weekIndexOf(month) >= 0;
}

std::string weekWord(int weekIndex)
{
    if (weekIndex < 0 || weekIndex >= static_cast<int>(std::size(kWeekWords)))
        return {};
    return std::string(kWeekWords[weekIndex]);
}

int weekIndexOf(std::string_view month)
{
    for (int i = 0; i < static_cast<int>(std::size(kWeekWords)); ++i)
        if (month == kWeekWords[i])
            return i;
    return -1;
}

// Any non-empty year other than 毎年 is a one-off day whatever the month holds; parseValue checks
// that month afterwards.
Kind kindOf(std::string_view year, std::string_view month)
{
    if (year.empty())
        return Kind::Invalid;
    if (year != words::kEveryYear)
        return Kind::OneOff;
    if (month == words::kEveryMonth)
        return Kind::Monthly;
    switch (weekIndexOf(month)) {
    case 0:
        return Kind::Weekly;
    case 1:
        return Kind::Nth1;
    case 2:
        return Kind::Nth2;
    case 3:
        return Kind::Nth3;
    case 4:
        return Kind::Nth4;
    default:
        break;
    }
    // With 毎年, any other month field beginning with a digit is taken as a yearly day, and anything
    // else is invalid.
    return !month.empty() && isDigit(month.front()) ? Kind::Yearly : Kind::Invalid;
}

// Only the key fields enter orderKey, so entries differing in shift, colour or period compare as
// 0.
int compareTableOrder(const TokuteibiEntry &a, const TokuteibiEntry &b)
{
    const OrderKey ka = orderKey(a);
    const OrderKey kb = orderKey(b);
    if (ka < kb)
        return -1;
    return ka == kb ? 0 : 1;
}

// A linear scan using "<= 0" places a new entry behind any entry with an equal key, not in front
// of it.
int insertionIndex(const TokuteibiTable &table, const TokuteibiEntry &entry)
{
    const int n = table.count();
    int i = 0;
    while (i < n && compareTableOrder(table[i], entry) <= 0)
        ++i;
    return i;
}

std::string keyName(int index)
{
    return twoDigits(index);
}

std::string sectionName(std::string_view dataFilePath)
{
    return std::string(kSectionPrefix) + std::string(dataFilePath);
}

bool isUsableDataFilePath(std::string_view dataFilePath)
{
    return !dataFilePath.empty() && ProfileFile::isValidSectionName(sectionName(dataFilePath));
}

bool isUsableDataFilePath(const QString &dataFilePath)
{
    // encode is only reached once canHold has confirmed that CP932 can represent the path.
    return cp932::canHold(dataFilePath)
        && isUsableDataFilePath(std::string_view(cp932::encode(dataFilePath)));
}

QString unusablePathMessage()
{
    return QStringLiteral(
        u"データファイルのパスに使えない文字が含まれているため、\n特定日の設定を保存できません。\n"
        u"別の名前や場所のデータファイルをお使いください。");
}

// The parts follow each other without separators, except the slashes. The shift letter is glued to
// the day, and the period, exclusion days and excluded months are told apart by their leading '#',
// ';' and '*'. "毎年/毎月/32" + "d" + "/" + "16711680" + "*08*12" gives the header's example.
std::string composeValue(const TokuteibiEntry &entry)
{
    std::string v = entry[E::Year];
    v += '/';
    v += entry[E::Month];
    v += '/';
    v += entry[E::Day];
    v += entry[E::Shift];
    v += '/';
    v += entry[E::Colour];
    v += entry[E::Period];
    v += entry[E::Exclusions];
    v += entry[E::ExcludedMonths];
    return v;
}

std::optional<TokuteibiEntry> parseValue(std::string_view value)
{
    // The three key fields are separated by "/", a byte no double-byte character contains.
    const std::size_t p1 = value.find('/');
    if (p1 == std::string_view::npos)
        return std::nullopt;
    const std::size_t p2 = value.find('/', p1 + 1);
    if (p2 == std::string_view::npos)
        return std::nullopt;
    // Without a third slash, the day runs to the end of the value and the tail is empty, so the
    // entry gets no colour or optional parts.
    std::size_t p3 = value.find('/', p2 + 1);
    const std::string_view year = value.substr(0, p1);
    const std::string_view month = value.substr(p1 + 1, p2 - p1 - 1);
    std::string_view day
        = value.substr(p2 + 1, p3 == std::string_view::npos ? std::string_view::npos : p3 - p2 - 1);
    const std::string_view tail = p3 == std::string_view::npos ? std::string_view() : value.substr(p3 + 1);

    E e;
    if (year == words::kEveryYear)
        e[E::Year] = year;
    else if (year.size() == 4 && allDigits(year))
        e[E::Year] = year;
    else
        return std::nullopt;

    std::string shift;
    // A trailing 'u' or 'd' is taken off before the digit check: "32d" leaves day "32" and shift
    // "d".
    if (!day.empty() && (day.back() == 'u' || day.back() == 'd')) {
        shift = std::string(1, day.back());
        day.remove_suffix(1);
    }
    if (day.empty() || day.size() > 2 || !allDigits(day))
        return std::nullopt;
    const int dayNumber = leadingNumber(day);

    const Kind kind = kindOf(year, month);
    switch (kind) {
    case Kind::OneOff:
    case Kind::Yearly: {
        if (month.empty() || month.size() > 2 || !allDigits(month))
            return std::nullopt;
        const int m = leadingNumber(month);
        // Month and day are range-checked here, but not against each other, so 02/31 is accepted.
        if (m < 1 || m > 12 || dayNumber < 1 || dayNumber > 31)
            return std::nullopt;
        e[E::Month] = twoDigits(m);
        break;
    }
    case Kind::Monthly:
        // 32 is accepted only here, as the monthly month end.
        if (dayNumber < 1 || dayNumber > 32)
            return std::nullopt;
        e[E::Month] = month;
        break;
    case Kind::Weekly:
    case Kind::Nth1:
    case Kind::Nth2:
    case Kind::Nth3:
    case Kind::Nth4:
        // Weekday codes 0..6; the earlier digit check already rules out negatives.
        if (dayNumber > 6)
            return std::nullopt;
        e[E::Month] = month;
        break;
    case Kind::Invalid:
        return std::nullopt;
    }
    // The day is stored with two digits, so "5" and "05" compose and compare alike.
    e[E::Day] = twoDigits(dayNumber);
    // Only yearly days, monthly days and month ends move off non-working days.
    if (kind == Kind::Yearly || kind == Kind::Monthly)
        e[E::Shift] = shift;
    if (kind == Kind::OneOff) {
        e[E::Marker] = words::kOneOffMarker;
        // A one-off day has no period, exclusion days or excluded months; only its colour counts.
    }

    // Colour: the run of digits that comes first (a COLORREF has at most 8 of them).
    std::size_t pos = 0;
    // If the run exceeds eight digits, no colour is kept, but pos stays past the run and the
    // optional parts are still read after it.
    while (pos < tail.size() && isDigit(tail[pos]))
        ++pos;
    if (pos > 0 && pos <= 8)
        e[E::Colour] = std::to_string(leadingNumber(tail.substr(0, pos)));
    if (kind == Kind::OneOff)
        return e;

    // Period, exclusion days and excluded months, found by their first characters; reading stops at the
    // first part that is not well formed.
    std::set<std::string> days;
    bool months[12] = {};
    while (pos < tail.size()) {
        const char c = tail[pos];
        // 18 bytes are '#', eight digits, '-', eight digits. A period is only taken while none is
        // held and before any exclusion day; a second one ends the reading through the else
        // branch.
        if (c == '#' && pos + 18 <= tail.size() && e[E::Period].empty() && days.empty()
            && isDateText(tail.substr(pos + 1, 8)) && tail[pos + 9] == '-'
            && isDateText(tail.substr(pos + 10, 8))) {
            const std::string_view period = tail.substr(pos, 18);
            // Fixed-width digit text compares like the dates, so a start after the end fails. Such
            // a period, or the full one, is skipped rather than kept.
            if (period.substr(1, 8) <= period.substr(10, 8) && period != kFullPeriod)
                e[E::Period] = period;
            pos += 18;
        } else if (c == ';' && pos + 9 <= tail.size() && isDateText(tail.substr(pos + 1, 8))) {
            // The set drops duplicates and keeps the days sorted. Days beyond the first 20
            // distinct ones are consumed but not kept.
            if (days.size() < 20)
                days.insert(std::string(tail.substr(pos + 1, 8)));
            pos += 9;
        } else if (c == '*' && pos + 3 <= tail.size() && allDigits(tail.substr(pos + 1, 2))) {
            const int m = leadingNumber(tail.substr(pos + 1, 2));
            // An out-of-range month such as "*13" is consumed and ignored.
            if (m >= 1 && m <= 12)
                months[m - 1] = true;
            pos += 3;
        } else {
            break;
        }
    }
    // Rebuilt from the set, so exclusion days come out sorted and unique, and months come out in
    // calendar order, whatever order the value had.
    for (const std::string &d : days)
        e[E::Exclusions] += ";" + d;
    for (int m = 0; m < 12; ++m)
        if (months[m])
            e[E::ExcludedMonths] += "*" + twoDigits(m + 1);
    return e;
}

int readSection(
    const ProfileFile &settings, std::string_view dataFilePath, TokuteibiTable &table, JogaiTable &jogai)
{
    table.clear();
    for (JogaiRow &r : jogai)
        r = JogaiRow();
    const std::string section = sectionName(dataFilePath);
    std::vector<E> entries;
    // An unreadable value is skipped, but an empty one ends the scan, so keys after a gap are
    // never read.
    for (int i = 0; i < 100; ++i) {
        const std::string value = settings.readString(section, keyName(i), {}, kValueReadLimit);
        if (value.empty())
            break;
        std::optional<E> e = parseValue(value);
        if (!e)
            continue;
        // The first value for a given day wins; later ones with the same key fields are dropped.
        const bool repeated = std::any_of(entries.begin(), entries.end(),
            [&](const E &other) { return compareTableOrder(other, *e) == 0; });
        if (!repeated)
            entries.push_back(std::move(*e));
    }
    // The program always writes the section in table order; a hand-edited one is put back in it, since the
    // dialog relies on the date-type entries coming first.
    std::stable_sort(
        entries.begin(), entries.end(), [](const E &a, const E &b) { return compareTableOrder(a, b) < 0; });
    // Entries beyond the table's size are dropped after sorting, so the ones that sort last are
    // lost.
    const int n = std::min<int>(static_cast<int>(entries.size()), table.size());
    for (int i = 0; i < n; ++i)
        table[i] = std::move(entries[static_cast<std::size_t>(i)]);
    buildJogaiTable(table, jogai);
    return n;
}

void buildJogaiTable(const TokuteibiTable &table, JogaiTable &jogai)
{
    for (JogaiRow &r : jogai)
        r = JogaiRow();
    std::size_t row = 0;
    const int n = table.count();
    for (int i = 0; i < n && row < jogai.size(); ++i) {
        const E &e = table[i];
        // Only entries with year 毎年 and exclusion days get a row; a one-off day never carries
        // exclusions.
        if (e[E::Year] != words::kEveryYear || e[E::Exclusions].empty())
            continue;
        jogai[row++] = JogaiRow { e[E::Month], e[E::Day], e[E::Exclusions] };
    }
}

bool writeSection(ProfileFile &settings, std::string_view dataFilePath, const TokuteibiTable &table)
{
    if (!isUsableDataFilePath(dataFilePath))
        return false;
    ProfileFile::Entries keys;
    // The first kMaxEntries entries are written even if the table holds more.
    const int n = std::min(table.count(), TokuteibiTable::kMaxEntries);
    for (int i = 0; i < n; ++i)
        keys.emplace_back(keyName(i), composeValue(table[i]));
    // One replacement of the whole section: the annual calendar never sees it half written.
    return settings.writeSection(sectionName(dataFilePath), keys);
}

bool writeSectionAfterRelease(
    ProfileFile &settings, std::string_view dataFilePath, const TokuteibiTable &table)
{
    if (!isUsableDataFilePath(dataFilePath))
        return false;
    const std::string section = sectionName(dataFilePath);
    // Example: five entries before a release, four after. Keys 00..03 are rewritten; key 04 is
    // numeric with index <= 4 and is skipped, so it disappears. Keys 05 onward and non-numeric
    // keys are written back unchanged.
    const int n = std::min(table.count(), TokuteibiTable::kMaxEntries);
    ProfileFile::Entries keys;
    for (int i = 0; i < n; ++i)
        keys.emplace_back(keyName(i), composeValue(table[i]));
    // Keys behind the deleted one are kept as they stand, as the key-by-key writes would leave them.
    for (const auto &[key, value] : settings.readSection(section)) {
        const bool numeric = key.size() == 2 && allDigits(key);
        const int index = numeric ? leadingNumber(key) : -1;
        // Keys 00..n-1 have already been rewritten from the table, and key n is the one left
        // behind by the released entry.
        if (numeric && index <= n)
            continue;
        keys.emplace_back(key, value);
    }
    return settings.writeSection(section, keys);
}

int keyIndexOf(const ProfileFile &settings, std::string_view dataFilePath, const TokuteibiEntry &entry)
{
    const std::string section = sectionName(dataFilePath);
    // Reads the file, not the table, so the number reflects keys another program may have moved.
    // Like readSection, it stops at the first empty value and skips values it cannot parse.
    for (int n = 0; n < TokuteibiTable::kMaxEntries; ++n) {
        const std::string value = settings.readString(section, keyName(n), {}, kValueReadLimit);
        if (value.empty())
            break;
        const auto parsed = parseValue(value);
        if (parsed && compareTableOrder(*parsed, entry) == 0)
            return n;
    }
    return -1;
}

bool writeEntryKey(
    ProfileFile &settings, std::string_view dataFilePath, int index, const TokuteibiEntry &entry)
{
    // The index must lie within 00..99 and the path must name a usable section; otherwise nothing
    // is written.
    if (!isUsableDataFilePath(dataFilePath) || index < 0 || index >= TokuteibiTable::kMaxEntries)
        return false;
    return settings.writeString(sectionName(dataFilePath), keyName(index), composeValue(entry));
}

} // namespace tokuteibi
