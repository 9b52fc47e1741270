/*
 * Keeps the data file's record table grouped the way registration and release expect. Dated rows
 * come first, then recurring rows by kind (yearly, monthly, then the weekday kinds), then
 * recurring rows of no known kind. Builder lists old row indices and added rows in the order its
 * take and add calls run, and result copies them into a new table. An insert or removal is
 * therefore a sequence of selections over the unchanged input. recordBelongsTo is the one test
 * linking an entry to its row; removal and attachArticles both use it.
 */
#include "tokuteibi/TokuteibiRecords.h"

#include "records/RecordOps.h"
#include "records/Words.h"
#include "tokuteibi/TokuteibiSection.h"

#include <functional>
#include <tuple>
#include <vector>

namespace tokuteibi {
namespace {

using E = TokuteibiEntry;
using R = DayRecord;

bool isDated(const R &r)
{
    return !isRecurringRow(r);
}

Kind recordKind(const R &r)
{
    return kindOf(r[R::Year], r[R::Month]);
}

bool isWeekdayKind(Kind k)
{
    return k == Kind::Weekly || k == Kind::Nth1 || k == Kind::Nth2 || k == Kind::Nth3 || k == Kind::Nth4;
}

using Date = std::tuple<int, int, int>;

Date dateOf(const R &r)
{
    return { leadingNumber(r[R::Year]), leadingNumber(r[R::Month]), leadingNumber(r[R::Day]) };
}

Date dateOf(const E &e)
{
    return { leadingNumber(e[E::Year]), leadingNumber(e[E::Month]), leadingNumber(e[E::Day]) };
}

// The order inside a recurring group: (month, day) for yearly rows, day for monthly rows, (week, weekday)
// for weekday rows.
std::pair<int, int> recurringKey(Kind k, std::string_view month, std::string_view day)
{
    // Examples: a yearly row with "05" and "03" gives (5,3), and a monthly "32" gives (0,32).
    // Weekday kinds put the kind itself first, so one run sorts by kind and then by weekday.
    if (k == Kind::Yearly)
        return { leadingNumber(month), leadingNumber(day) };
    if (k == Kind::Monthly)
        return { 0, leadingNumber(day) };
    return { static_cast<int>(k), leadingNumber(day) };
}

class Builder
{
public:
    explicit Builder(const RecordTable &old)
        : m_old(old)
        , m_n(old.count())
    { }

    // A row that no take call picks is dropped from the result; this is how a leftover record of
    // the same key gets replaced.
    void take(const std::function<bool(const R &)> &pick)
    {
        for (int i = 0; i < m_n; ++i)
            if (pick(m_old[i]))
                m_rows.push_back(i);
    }
    void add(const R &r)
    {
        // Added rows are stored as negative indices: -1 is m_extra[0], -2 is m_extra[1], decoded
        // in result.
        m_extra.push_back(r);
        m_rows.push_back(-static_cast<int>(m_extra.size()));
    }

    RecordTable result() const
    {
        RecordTable t;
        int k = 0;
        for (int i : m_rows) {
            // Selections beyond RecordTable::kRows are left out.
            if (k >= RecordTable::kRows)
                break;
            t[k++] = i >= 0 ? m_old[i] : m_extra[static_cast<std::size_t>(-i - 1)];
        }
        return t;
    }

private:
    const RecordTable &m_old;
    // The old table's count is taken once; old rows past it are never picked.
    int m_n;
    std::vector<int> m_rows;
    std::vector<R> m_extra;
};

// A recurring row whose year and month give no known kind; every rebuild puts these last, so they
// are kept.
bool isOther(const R &r)
{
    return !isDated(r) && recordKind(r) == Kind::Invalid;
}

// The recurring groups from "from" on, in table order, followed by the rows of no known kind.
void takeRecurringFrom(Builder &b, Kind from)
{
    for (Kind k :
        { Kind::Yearly, Kind::Monthly, Kind::Weekly, Kind::Nth1, Kind::Nth2, Kind::Nth3, Kind::Nth4 })
        if (k >= from)
            b.take([k](const R &r) { return !isDated(r) && recordKind(r) == k; });
    b.take(isOther);
}

} // namespace

bool recordBelongsTo(const DayRecord &record, const TokuteibiEntry &entry)
{
    if (record.empty() || entry.empty())
        return false;
    const Kind k = kindOf(entry);
    // A one-off entry matches only a dated row that carries the one-off marker, on the same
    // numeric date.
    if (k == Kind::OneOff)
        return isDated(record) && isOneOffRow(record) && dateOf(record) == dateOf(entry);
    if (isDated(record) || recordKind(record) != k)
        return false;
    return recurringKey(k, record[R::Month], record[R::Day])
        == recurringKey(k, entry[E::Month], entry[E::Day]);
}

bool isOrdinaryRecordOf(const DayRecord &record, const TokuteibiEntry &entry)
{
    return !record.empty() && isDated(record) && !isOneOffRow(record) && dateOf(record) == dateOf(entry);
}

DayRecord recordFor(const TokuteibiEntry &entry)
{
    R r;
    r[R::Year] = entry[E::Year];
    r[R::Month] = entry[E::Month];
    r[R::Day] = entry[E::Day];
    r[R::Plain] = entry[E::Plain];
    // The one-off marker travels in the record's Images field.
    r[R::Images] = entry[E::Marker];
    r[R::Rich] = entry[E::Rich];
    return r;
}

RecordTable withRecordInserted(const RecordTable &records, const TokuteibiEntry &entry)
{
    Builder b(records);
    const Kind k = kindOf(entry);
    const R fresh = recordFor(entry);
    if (k == Kind::OneOff) {
        const Date d = dateOf(entry);
        bool hasOrdinary = false;
        // Whether a diary row shares the date decides between the two layouts below.
        for (int i = 0, n = records.count(); i < n && !hasOrdinary; ++i)
            hasOrdinary = isOrdinaryRecordOf(records[i], entry);
        if (hasOrdinary) {
            // With an ordinary row on that date, all ordinary dated rows come first, and the
            // one-off rows follow in date order with the new one among them. A one-off row already
            // on that date matches neither comparison and is replaced.
            b.take([](const R &r) { return isDated(r) && !isOneOffRow(r); });
            b.take([&](const R &r) { return isDated(r) && isOneOffRow(r) && dateOf(r) < d; });
            b.add(fresh);
            b.take([&](const R &r) { return isDated(r) && isOneOffRow(r) && dateOf(r) > d; });
        } else {
            // A dated row on the same date that is not the leftover one-off record stays in front.
            b.take([&](const R &r) {
                return isDated(r) && (dateOf(r) < d || (dateOf(r) == d && !isOneOffRow(r)));
            });
            b.add(fresh);
            // A marked row on the same date matches neither take, so a leftover one-off record is
            // replaced by the fresh one.
            b.take([&](const R &r) { return isDated(r) && dateOf(r) > d; });
        }
        takeRecurringFrom(b, Kind::Yearly);
        return b.result();
    }

    const auto key = recurringKey(k, entry[E::Month], entry[E::Day]);
    // Dated rows keep their place at the front; a recurring insert never reorders them.
    b.take(isDated);
    // The recurring groups before the new record's own.
    for (Kind g : { Kind::Yearly, Kind::Monthly })
        if (g < k && !isWeekdayKind(g))
            b.take([g](const R &r) { return !isDated(r) && recordKind(r) == g; });
    if (isWeekdayKind(k)) {
        // The weekday-type rows are one run ordered by week and weekday.
        const auto wkey = [](const R &r) { return recurringKey(recordKind(r), r[R::Month], r[R::Day]); };
        // A row with an equal key matches neither take, so a leftover record of the same week and
        // weekday is replaced.
        b.take([&](const R &r) { return !isDated(r) && isWeekdayKind(recordKind(r)) && wkey(r) < key; });
        b.add(fresh);
        b.take([&](const R &r) { return !isDated(r) && isWeekdayKind(recordKind(r)) && wkey(r) > key; });
        b.take(isOther);
        return b.result();
    }
    const auto own = [&](const R &r) { return !isDated(r) && recordKind(r) == k; };
    b.take([&](const R &r) { return own(r) && recurringKey(k, r[R::Month], r[R::Day]) < key; });
    b.add(fresh);
    b.take([&](const R &r) { return own(r) && recurringKey(k, r[R::Month], r[R::Day]) > key; });
    // After its own group, a yearly insert is followed by the monthly group and everything after
    // it; a monthly insert is followed by the weekday kinds and the rest.
    takeRecurringFrom(b, k == Kind::Yearly ? Kind::Monthly : Kind::Weekly);
    return b.result();
}

RecordTable withRecordsRemoved(const RecordTable &records, const TokuteibiEntry &entry)
{
    Builder b(records);
    const Kind k = kindOf(entry);
    if (k == Kind::OneOff) {
        const Date d = dateOf(entry);
        // Every marked row on the entry's date is dropped, not just the first, and the remaining
        // one-off rows move behind the ordinary dated rows.
        b.take([](const R &r) { return isDated(r) && !isOneOffRow(r); });
        b.take([&](const R &r) { return isDated(r) && isOneOffRow(r) && dateOf(r) < d; });
        b.take([&](const R &r) { return isDated(r) && isOneOffRow(r) && dateOf(r) > d; });
        b.take([](const R &r) { return !isDated(r); });
        return b.result();
    }
    // Every row of the entry's kind and key goes; dated rows and the other recurring rows keep
    // their relative order.
    const auto gone = [&](const R &r) { return recordBelongsTo(r, entry); };
    b.take(isDated);
    for (Kind g :
        { Kind::Yearly, Kind::Monthly, Kind::Weekly, Kind::Nth1, Kind::Nth2, Kind::Nth3, Kind::Nth4 })
        b.take([&](const R &r) { return !isDated(r) && recordKind(r) == g && !gone(r); });
    b.take(isOther);
    return b.result();
}

void attachArticles(TokuteibiTable &table, const RecordTable &records)
{
    const int n = table.count();
    const int rows = records.count();
    // A specific day's row is a dated one-off row or a recurring row, and nearly every row of a full table is
    // neither: those that can be one are listed once, in table order, rather than passed over again for each
    // of up to a hundred specific days (at every start and every reload).
    std::vector<int> oneOffRows;
    std::vector<int> recurringRows;
    for (int j = 0; j < rows; ++j) {
        const R &r = records[j];
        if (r.empty())
            continue;
        if (!isDated(r))
            recurringRows.push_back(j);
        else if (isOneOffRow(r))
            oneOffRows.push_back(j);
    }
    for (int i = 0; i < n; ++i) {
        E &e = table[i];
        // Cleared first, so an entry without a record ends with empty articles instead of stale
        // ones.
        e[E::Plain].clear();
        e[E::Rich].clear();
        // Each entry scans only the candidate list for its kind and stops at the first match, so
        // of two rows with one key the earlier row's articles win.
        for (const int j : kindOf(e) == Kind::OneOff ? oneOffRows : recurringRows) {
            if (recordBelongsTo(records[j], e)) {
                e[E::Plain] = records[j][R::Plain];
                e[E::Rich] = records[j][R::Rich];
                // A one-off entry that found its row also gets the marker back, whatever its field
                // held before.
                if (kindOf(e) == Kind::OneOff)
                    e[E::Marker] = words::kOneOffMarker;
                break;
            }
        }
    }
}

} // namespace tokuteibi
