/*
 * Works out, for one month page, which record rows of the specific-day table land on which day.
 * Each table entry is indexed by a normalised key, and each record row finds its entry through the
 * same key. The entry's kind decides where the row goes. Weekly and nth-weekday entries step
 * through the page in sevens. Yearly, monthly and month-end entries fall on a nominal date that a
 * shift may move towards a working day, which can also bring an adjacent month's occurrence onto
 * the page as a carried row. run must come first. plainLines and richInsertSequence then read the
 * per-day pointers, which refer into the record table.
 */
#include "page/SpecificDayExpansion.h"

#include "calendar/CalendarFacts.h"
#include "calendar/HolidayRules.h"
#include "records/DataFileFormat.h"
#include "records/RecordOps.h"
#include "records/Words.h"
#include "tokuteibi/TokuteibiSection.h"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace {

enum class Kind { None, OneOff, Yearly, Monthly, MonthEnd, Weekly, NthWeekday };

// The kind follows from the year and month fields. A year other than the every-year word is
// one-off. The every-month word gives month-end when the day reads 32, otherwise monthly. A month
// field that weekIndexOf maps to 0 is weekly, to 1 or more an nth weekday, and anything else a
// yearly date.
Kind kindOf(const TokuteibiEntry &e)
{
    const std::string &year = e[TokuteibiEntry::Year];
    const std::string &month = e[TokuteibiEntry::Month];
    if (year != words::kEveryYear)
        return Kind::OneOff;
    if (month == words::kEveryMonth)
        return leadingNumber(e[TokuteibiEntry::Day]) == 32 ? Kind::MonthEnd : Kind::Monthly;
    const int week = tokuteibi::weekIndexOf(month);
    if (week == 0)
        return Kind::Weekly;
    if (week > 0)
        return Kind::NthWeekday;
    return Kind::Yearly;
}

using calendar::Date;

// The working-day test of the shifts: Monday to Friday and, while holidays are marked, not a holiday.
class WorkingDays
{
public:
    explicit WorkingDays(int hatabi)
        : m_hatabi(hatabi)
    { }

    // Weekdays 0 and 6 never work. With hatabi 1 every other day works; otherwise a day works
    // unless bit d - 1 of its month's holiday mask is set, e.g. day 3 tests bit 2.
    bool isWorking(const Date &t)
    {
        const int w = HolidayRules::weekday(t.y, t.m, t.d);
        if (w == 0 || w == 6)
            return false;
        if (m_hatabi == 1)
            return true;
        return !(holidays(t.y, t.m) & (std::uint32_t(1) << (t.d - 1)));
    }

private:
    // Up to four month masks are remembered, keyed y * 12 + m. The first four fill free slots, and
    // later ones reuse slots in turn 0, 1, 2, 3, 0, so repeated tests within a few months ask
    // HolidayRules once per month.
    std::uint32_t holidays(int y, int m)
    {
        const int key = y * 12 + m;
        for (int i = 0; i < m_cached; ++i) {
            if (m_keys[i] == key)
                return m_masks[i];
        }
        const std::uint32_t mask = HolidayRules::monthHolidays(y, m);
        const int slot = m_cached < 4 ? m_cached++ : (m_next++ % 4);
        m_keys[slot] = key;
        m_masks[slot] = mask;
        return mask;
    }

    int m_hatabi;
    int m_keys[4] = {};
    std::uint32_t m_masks[4] = {};
    int m_cached = 0;
    int m_next = 0;
};

std::string eightDigits(int y, int m, int d)
{
    char buf[40];
    // Gives the eight-digit yyyymmdd form for years 0 to 9999, the form that exclusion days and
    // periods are written in.
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
    return buf;
}

// The exclusions of a recurring entry on a nominal date: excluded months, its own exclusion days and its
// application period.
bool isExcluded(const TokuteibiEntry &e, const Date &t)
{
    const std::string &months = e[TokuteibiEntry::ExcludedMonths];
    if (!months.empty()) {
        char mm[16];
        // Excluded months are matched as "*" plus two digits, so month 5 looks for "*05".
        std::snprintf(mm, sizeof mm, "*%02d", t.m);
        if (months.find(mm) != std::string::npos)
            return true;
    }
    // Most entries have neither exclusion days nor a period: the date is spelt only for one that has.
    const std::string &days = e[TokuteibiEntry::Exclusions];
    const std::string &period = e[TokuteibiEntry::Period];
    // A period counts only in the shape '#', eight digits, '-', eight digits; any other shape
    // applies no period.
    const bool hasPeriod = period.size() >= 18 && period[0] == '#' && period[9] == '-';
    if (days.empty() && !hasPeriod)
        return false;
    const std::string date = eightDigits(t.y, t.m, t.d);
    // Each exclusion day is matched together with the ';' before it.
    if (!days.empty() && days.find(';' + date) != std::string::npos)
        return true;
    if (hasPeriod) {
        // The date and the bounds are compared as eight-digit numbers, which orders them as dates.
        // A date outside first..last, inclusive, is excluded.
        const int value = std::atoi(date.c_str());
        const int first = leadingNumber(std::string_view(period).substr(1, 8));
        const int last = leadingNumber(std::string_view(period).substr(10, 8));
        if (value < first || value > last)
            return true;
    }
    return false;
}

// The key that ties a record to its entry: "毎年" or the year's value, the kind word or the month's value,
// and the day's value, so a record written with one-digit fields still finds its entry.
std::string entryKey(std::string_view year, std::string_view month, std::string_view day)
{
    // Numeric fields go through leadingNumber, so "05" and "5" give one key. Only the every-year
    // word, the every-month word and the weekday kind words stay text, separated by '\x01'.
    std::string k;
    k.reserve(24);
    if (year == words::kEveryYear)
        k.append(year);
    else
        k.append(std::to_string(leadingNumber(year)));
    k.push_back('\x01');
    if (month == words::kEveryMonth || tokuteibi::isWeekdayKindWord(month))
        k.append(month);
    else
        k.append(std::to_string(leadingNumber(month)));
    k.push_back('\x01');
    k.append(std::to_string(leadingNumber(day)));
    return k;
}

} // namespace

int SpecificDayExpansion::countBreaks(const std::string &stored)
{
    // Counts non-overlapping markers, searching on from the end of each one.
    int n = 0;
    const std::string_view marker = datafile::kLineBreakMarker;
    for (std::size_t pos = stored.find(marker); pos != std::string::npos;
         pos = stored.find(marker, pos + marker.size()))
        ++n;
    return n;
}

void SpecificDayExpansion::run(const Input &in)
{
    // Results are reset and the page length is set before any early return, so a page without
    // tables or entries reads as empty days.
    m_days = {};
    m_movedIn = {};
    m_movedInCount = 0;
    // in.month is 0-based, and pageM is the 1-based month the calendar calls take.
    const int pageM = in.month + 1;
    m_daysInMonth = HolidayRules::daysInMonth(in.year, pageM);
    if (!in.tables.records || !in.tables.tokuteibi)
        return;
    const RecordTable &records = *in.tables.records;
    const TokuteibiTable &table = *in.tables.tokuteibi;

    // Entries by key; of two with one key the first in table order counts.
    const int entryCount = table.count();
    if (entryCount == 0)
        return;
    // emplace leaves an existing key untouched, which keeps the first entry in table order.
    std::unordered_map<std::string, int> byKey;
    byKey.reserve(static_cast<std::size_t>(entryCount) * 2);
    for (int i = 0; i < entryCount; ++i) {
        const TokuteibiEntry &e = table[i];
        byKey.emplace(entryKey(e[TokuteibiEntry::Year], e[TokuteibiEntry::Month], e[TokuteibiEntry::Day]), i);
    }

    WorkingDays working(in.hatabi);
    const int firstWeekday = HolidayRules::weekday(in.year, pageM, 1);
    // prev and next are 0-based like in.month, hence the + 1 further down.
    const calendar::YearMonth prev = calendar::addMonths(in.year, in.month, -1);
    const calendar::YearMonth next = calendar::addMonths(in.year, in.month, 1);

    // The entry's colour field is parsed as a decimal number, but only with own colours on and a
    // non-empty field.
    auto colourOf = [&](const TokuteibiEntry &e) -> COLORREF {
        const std::string &c = e[TokuteibiEntry::Colour];
        if (!in.ownColours || c.empty())
            return in.specificColour;
        return static_cast<COLORREF>(std::strtoul(c.c_str(), nullptr, 10));
    };
    auto markDate = [&](Day &day, int entry, COLORREF colour) {
        // The lowest entry index wins, whatever order the records come in.
        if (day.dateEntry < 0 || entry < day.dateEntry) {
            day.dateEntry = entry;
            day.dateColour = colour;
        }
    };
    auto markWeekday = [&](Day &day, int entry, COLORREF colour) {
        if (day.weekdayEntry < 0 || entry < day.weekdayEntry) {
            day.weekdayEntry = entry;
            day.weekdayColour = colour;
        }
    };

    const int rowCount = records.count();
    for (int row = 0; row < rowCount; ++row) {
        const DayRecord &r = records[row];
        // Rows that are neither recurring nor one-off are passed over.
        const bool everyYear = isRecurringRow(r);
        if (!everyYear && !isOneOffRow(r))
            continue;
        const auto found = byKey.find(entryKey(r[DayRecord::Year], r[DayRecord::Month], r[DayRecord::Day]));
        if (found == byKey.end())
            continue; // a record whose entry is gone shows nothing
        const int entryIndex = found->second;
        const TokuteibiEntry &e = table[entryIndex];
        const Kind kind = kindOf(e);
        // A recurring row never feeds a one-off entry, even when the keys match.
        if (kind == Kind::OneOff && everyYear)
            continue;
        // A row's line count is its stored breaks plus one, so two markers make three lines.
        const int lines = 1 + countBreaks(r[DayRecord::Plain]);
        const COLORREF colour = colourOf(e);

        switch (kind) {
        case Kind::OneOff: {
            // A one-off entry lands only in its own year and month, and only on a day the page
            // has.
            if (leadingNumber(e[TokuteibiEntry::Year]) != in.year
                || leadingNumber(e[TokuteibiEntry::Month]) != pageM)
                break;
            const int d = leadingNumber(e[TokuteibiEntry::Day]);
            if (d < 1 || d > m_daysInMonth)
                break;
            Day &day = m_days[static_cast<std::size_t>(d - 1)];
            day.oneOff = &r;
            day.lines += lines;
            markDate(day, entryIndex, colour);
            break;
        }
        case Kind::Weekly:
        case Kind::NthWeekday: {
            const int code = leadingNumber(e[TokuteibiEntry::Day]);
            // The week of an nth weekday, 1 to 4; 0 for every week.
            const int n = tokuteibi::weekIndexOf(e[TokuteibiEntry::Month]);
            // Finds the first day with weekday code. With the 1st on weekday 3 and code 1, ((1 -
            // 3) % 7 + 7) % 7 = 5, giving day 6. The double modulo keeps a negative remainder
            // within 0..6.
            for (int d = 1 + ((code - firstWeekday) % 7 + 7) % 7; d <= m_daysInMonth; d += 7) {
                // Week n covers days 7(n-1)+1 to 7n, so n = 2 keeps only days 8 to 14.
                if (n > 0 && (d < 7 * (n - 1) + 1 || d > 7 * n))
                    continue;
                if (isExcluded(e, { in.year, pageM, d }))
                    continue;
                // Of several weekly or nth-weekday rows on one day, the pointer keeps the last one
                // processed, while the colour goes to the lowest entry index.
                Day &day = m_days[static_cast<std::size_t>(d - 1)];
                (kind == Kind::Weekly ? day.weekly : day.nthWeekday) = &r;
                day.lines += lines;
                markWeekday(day, entryIndex, colour);
            }
            break;
        }
        case Kind::Yearly:
        case Kind::Monthly:
        case Kind::MonthEnd: {
            const std::string &shift = e[TokuteibiEntry::Shift];
            // "u" and "d" set the shift flags; any other value leaves the date where it falls.
            const bool up = shift == "u";
            const bool down = shift == "d";
            // Step -1 is the previous month, step 0 the page month and step 1 the next month.
            for (int step = -1; step <= 1; ++step) {
                // Only a shift can carry an adjacent month's occurrence onto the page.
                if ((step == -1 && !down) || (step == 1 && !up))
                    continue;
                const calendar::YearMonth ym = step < 0 ? prev
                    : step > 0                          ? next
                                                        : calendar::YearMonth { in.year, in.month };
                const int mm = ym.month + 1;
                const int length = HolidayRules::daysInMonth(ym.year, mm);
                int nominal = 0;
                if (kind == Kind::Yearly) {
                    // A yearly entry's month field must name the month being looked at, which may
                    // be an adjacent one.
                    if (leadingNumber(e[TokuteibiEntry::Month]) != mm)
                        continue;
                    nominal = leadingNumber(e[TokuteibiEntry::Day]);
                } else if (kind == Kind::Monthly) {
                    nominal = leadingNumber(e[TokuteibiEntry::Day]);
                } else {
                    // Month-end takes the month's own length, e.g. 28 or 29 for February.
                    nominal = length;
                }
                // A day the month lacks, such as 31 in a 30-day month, is dropped before any
                // shift.
                if (nominal < 1 || nominal > length)
                    continue;
                Date t { ym.year, mm, nominal };
                // Exclusions apply to the nominal date, before the shift moves it.
                if (isExcluded(e, t))
                    continue;
                // The date moves towards a working day in the direction up selects. It may cross
                // into another month, which the next test catches.
                if (up || down)
                    t = calendar::towardsWorkingDay(
                        t, up, 62, [&working](const Date &at) { return working.isWorking(at); });
                // Whatever month an occurrence started in, it is kept only if it ends on the page.
                if (t.y != in.year || t.m != pageM)
                    continue;
                Day &day = m_days[static_cast<std::size_t>(t.d - 1)];
                // Page-month occurrences fill the day's groups, up to kGroupLimit pointers each.
                // Occurrences carried from an adjacent month go to the moved-in table instead,
                // while it has room.
                if (step == 0) {
                    if (kind == Kind::Yearly) {
                        if (day.yearlyCount < kGroupLimit)
                            day.yearly[static_cast<std::size_t>(day.yearlyCount++)] = &r;
                    } else if (day.monthlyCount < kGroupLimit) {
                        day.monthly[static_cast<std::size_t>(day.monthlyCount++)] = &r;
                    }
                    day.lines += lines;
                    markDate(day, entryIndex, colour);
                } else if (m_movedInCount < static_cast<int>(m_movedIn.size())) {
                    MovedInRow &m = m_movedIn[static_cast<std::size_t>(m_movedInCount++)];
                    // A carried row is kept by its day number as text, with its own copies of the
                    // texts and the raw colour field.
                    m.day = std::to_string(t.d);
                    m.plain = r[DayRecord::Plain];
                    m.colour = e[TokuteibiEntry::Colour];
                    if (in.richLines)
                        m.rich = r[DayRecord::Rich];
                    day.lines += lines;
                    day.carried = true;
                    // Among carried rows the last one written sets the colour, though a date-type
                    // colour on the same day still outranks it.
                    day.carriedColour = colour;
                }
            }
            break;
        }
        case Kind::None:
            break;
        }
    }
}

std::string SpecificDayExpansion::plainLines(int d) const
{
    std::string out;
    if (d < 1 || d > m_daysInMonth)
        return out;
    const Day &day = m_days[static_cast<std::size_t>(d - 1)];
    // Markers become CR LF and one more CR LF is added, so every row ends in a break.
    auto add = [&out](const std::string &stored) {
        out += datafile::markersToCrLf(stored);
        out += "\r\n";
    };
    // Page order is weekly, nth weekday, monthly, yearly, one-off, then carried rows.
    if (day.weekly)
        add((*day.weekly)[DayRecord::Plain]);
    if (day.nthWeekday)
        add((*day.nthWeekday)[DayRecord::Plain]);
    for (int i = 0; i < day.monthlyCount; ++i)
        add((*day.monthly[static_cast<std::size_t>(i)])[DayRecord::Plain]);
    for (int i = 0; i < day.yearlyCount; ++i)
        add((*day.yearly[static_cast<std::size_t>(i)])[DayRecord::Plain]);
    if (day.oneOff)
        add((*day.oneOff)[DayRecord::Plain]);
    const std::string dayText = std::to_string(d);
    // Carried rows are matched to the day through the decimal text written by run.
    for (int i = 0; i < m_movedInCount; ++i) {
        if (m_movedIn[static_cast<std::size_t>(i)].day == dayText)
            add(m_movedIn[static_cast<std::size_t>(i)].plain);
    }
    return out;
}

std::vector<SpecificDayExpansion::RichLine> SpecificDayExpansion::richInsertSequence(int d) const
{
    std::vector<RichLine> out;
    if (d < 1 || d > m_daysInMonth)
        return out;
    const Day &day = m_days[static_cast<std::size_t>(d - 1)];
    auto add = [&out](const std::string &rich, const std::string &plain) {
        // Markers become CR LF in both texts, with no trailing break added.
        out.push_back({ datafile::markersToCrLf(rich), datafile::markersToCrLf(plain) });
    };
    auto addRecord = [&add](const DayRecord *r) { add((*r)[DayRecord::Rich], (*r)[DayRecord::Plain]); };
    const std::string dayText = std::to_string(d);
    // This is the reverse of plainLines' order. When each line is inserted at the top of the cell
    // in turn, the weekly row ends up topmost and the cell reads as plainLines does.
    for (int i = 0; i < m_movedInCount; ++i) {
        const MovedInRow &m = m_movedIn[static_cast<std::size_t>(i)];
        if (m.day == dayText)
            add(m.rich, m.plain);
    }
    if (day.oneOff)
        addRecord(day.oneOff);
    for (int i = 0; i < day.yearlyCount; ++i)
        addRecord(day.yearly[static_cast<std::size_t>(i)]);
    for (int i = 0; i < day.monthlyCount; ++i)
        addRecord(day.monthly[static_cast<std::size_t>(i)]);
    if (day.nthWeekday)
        addRecord(day.nthWeekday);
    if (day.weekly)
        addRecord(day.weekly);
    return out;
}
