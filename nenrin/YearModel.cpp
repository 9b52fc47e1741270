#include "nenrin/YearModel.h"

#include "calendar/CalendarFacts.h"
#include "calendar/HolidayRules.h"
#include "platform/ProfileFile.h"
#include "records/Words.h"
#include "tokuteibi/TokuteibiSection.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace {

std::string_view bytesAt(std::string_view s, std::size_t pos, std::size_t n)
{
    if (pos >= s.size())
        return {};
    return s.substr(pos, n);
}

// "01" -> 1; anything but two digits -> -1.
int twoDigits(std::string_view s)
{
    if (s.size() != 2 || s[0] < '0' || s[0] > '9' || s[1] < '0' || s[1] > '9')
        return -1;
    return (s[0] - '0') * 10 + (s[1] - '0');
}

// A stored colour: its leading decimal digits, as the settings file holds a COLORREF.
COLORREF colourValue(std::string_view s)
{
    unsigned long long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            break;
        v = v * 10 + unsigned(c - '0');
        if (v > 0xFFFFFFFFull)
            break;
    }
    return static_cast<COLORREF>(v & 0xFFFFFFFFull);
}

using calendar::Date;

// Writes the last n decimal digits of a non-negative value.
void putDigits(char *out, int value, int n)
{
    for (int i = n - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
}

// A date as the stored eight-digit text, so that text order is date order.
struct DateText
{
    char text[8];
    explicit DateText(const Date &date)
    {
        putDigits(text, date.y, 4);
        putDigits(text + 4, date.m, 2);
        putDigits(text + 6, date.d, 2);
    }
    std::string_view view() const { return std::string_view(text, 8); }
};

// An eight-digit date as a number (the same order as the text), or -1 for text that is no such date.
int dateNumber(std::string_view text)
{
    if (text.size() != 8)
        return -1;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

int dateNumber(const Date &d)
{
    return d.y * 10000 + d.m * 100 + d.d;
}

// The exclusion and period rows, arranged once per build so that each occurrence asks a short list of
// numbers instead of comparing the text of every row; the answers are those of the row-by-row search.
class Tests
{
public:
    struct Period
    {
        std::string start;
        std::string end;
        int startNumber;
        int endNumber;
    };
    // The rows of one owner (kind and day), looked up once per entry.
    struct Owner
    {
        std::vector<int> dates;
        std::vector<Period> periods;
    };

    explicit Tests(const YearModel &y)
    {
        for (int i = 0; i < y.m_jogaiCount && !y.m_jogaiDate[i].empty(); ++i) {
            // A stored date that is not eight digits can never equal an occurrence.
            const int date = dateNumber(y.m_jogaiDate[i]);
            if (date < 0)
                continue;
            m_allDates.push_back(date);
            m_owners[key(y.m_jogaiKind[i], y.m_jogaiDay[i])].dates.push_back(date);
        }
        std::sort(m_allDates.begin(), m_allDates.end());
        for (int i = 0; i < y.m_periodCount && !y.m_periodStart[i].empty(); ++i)
            m_owners[key(y.m_periodKind[i], y.m_periodDay[i])].periods.push_back({ y.m_periodStart[i],
                y.m_periodEnd[i], dateNumber(y.m_periodStart[i]), dateNumber(y.m_periodEnd[i]) });
    }

    const Owner *owner(const std::string &kind, const std::string &day) const
    {
        if (m_owners.empty())
            return nullptr;
        const auto it = m_owners.find(key(kind, day));
        return it == m_owners.end() ? nullptr : &it->second;
    }

    bool excludedByDate(const Date &date) const
    {
        return !m_allDates.empty()
            && std::binary_search(m_allDates.begin(), m_allDates.end(), dateNumber(date));
    }

    static bool excludedByOwner(const Owner *o, const Date &date)
    {
        return o && std::find(o->dates.begin(), o->dates.end(), dateNumber(date)) != o->dates.end();
    }

    // Outside a period of the entry's kind and day. Damaged period text compares as text, as stored.
    static bool outsidePeriod(const Owner *o, const Date &date)
    {
        if (!o)
            return false;
        const int n = dateNumber(date);
        for (const Period &p : o->periods) {
            if (p.startNumber >= 0 && p.endNumber >= 0) {
                if (p.startNumber > n || p.endNumber < n)
                    return true;
                continue;
            }
            const DateText text(date);
            if (std::string_view(p.start) > text.view() || std::string_view(p.end) < text.view())
                return true;
        }
        return false;
    }

private:
    static std::string key(const std::string &kind, const std::string &day) { return kind + '\x01' + day; }

    std::vector<int> m_allDates;
    std::unordered_map<std::string, Owner> m_owners;
};

bool monthExcluded(const std::string &excludedMonths, int month)
{
    char group[3] = { '*' };
    putDigits(group + 1, month, 2);
    return excludedMonths.find(std::string_view(group, 3)) != std::string::npos;
}

} // namespace

void YearModel::clearTokuteibi()
{
    for (int i = 0; i < kMaxEntries; ++i) {
        m_tokYear[i].clear();
        m_tokKind[i].clear();
        m_tokDay[i].clear();
        m_tokColour[i].clear();
        m_tokShift[i].clear();
        m_excludedMonths[i].clear();
        m_periodStart[i].clear();
        m_periodEnd[i].clear();
        m_periodKind[i].clear();
        m_periodDay[i].clear();
    }
    for (int i = 0; i < m_jogaiCount; ++i) {
        m_jogaiDate[i].clear();
        m_jogaiKind[i].clear();
        m_jogaiDay[i].clear();
    }
    m_tokCount = m_jogaiCount = m_periodCount = 0;
}

void YearModel::readTokuteibiSection(const ProfileFile &settings, std::string_view filePath)
{
    clearTokuteibi();
    const std::string section = tokuteibi::sectionName(filePath);
    for (int k = 0; k < kMaxEntries; ++k) {
        const std::string value = settings.readString(section, tokuteibi::keyName(k), {}, 256);
        if (value.empty())
            break;
        addTokuteibiValue(value);
    }
}

bool YearModel::addTokuteibiValue(std::string_view value)
{
    if (m_tokCount >= kMaxEntries)
        return false;
    const int row = m_tokCount++;

    // The excluded months close the value; '*' never occurs as a trail byte, so a byte search is safe.
    const std::size_t star = value.find('*');
    if (star != std::string_view::npos) {
        m_excludedMonths[row] = std::string(value.substr(star));
        value = value.substr(0, star);
    }
    m_tokYear[row] = std::string(bytesAt(value, 0, 4));

    const std::string_view lead = bytesAt(value, 5, 2);
    const bool longKind
        = lead == std::string_view(words::kEveryMonth, 2) || lead == std::string_view(words::kNth1, 2);
    std::size_t shiftPos;
    if (longKind) {
        m_tokKind[row] = std::string(bytesAt(value, 5, 4));
        m_tokDay[row] = std::string(bytesAt(value, 10, 2));
        shiftPos = 12;
    } else {
        m_tokKind[row] = std::string(bytesAt(value, 5, 2));
        m_tokDay[row] = std::string(bytesAt(value, 8, 2));
        shiftPos = 10;
    }
    std::size_t colourPos = shiftPos + 1;
    const std::string_view shift = bytesAt(value, shiftPos, 1);
    if (!shift.empty() && shift != "/") {
        m_tokShift[row] = std::string(shift);
        ++colourPos;
    }

    const std::string_view rest = colourPos < value.size() ? value.substr(colourPos) : std::string_view();
    const std::string_view colour = rest.substr(0, std::min(rest.find('#'), rest.find(';')));
    m_tokColour[row] = colour.empty() ? colorrefText(m_tokuteibiColour) : std::string(colour);

    const std::size_t hash = value.find('#');
    if (hash != std::string_view::npos && m_periodCount < kMaxEntries) {
        const std::string_view start = bytesAt(value, hash + 1, 8);
        // A period without a start would end the period rows for every later entry; it is left out.
        if (!start.empty()) {
            const int p = m_periodCount++;
            m_periodStart[p] = std::string(start);
            m_periodEnd[p] = std::string(bytesAt(value, hash + 10, 8));
            m_periodKind[p] = m_tokKind[row];
            m_periodDay[p] = m_tokDay[row];
        }
    }

    for (std::size_t semi = value.find(';'); semi != std::string_view::npos;
         semi = value.find(';', semi + 1)) {
        if (m_jogaiCount >= kMaxJogai)
            break;
        const std::string_view date = bytesAt(value, semi + 1, 8);
        if (date.empty())
            continue; // an empty date would end the exclusion rows of every later entry
        const int j = m_jogaiCount++;
        m_jogaiDate[j] = std::string(date);
        m_jogaiKind[j] = m_tokKind[row];
        m_jogaiDay[j] = m_tokDay[row];
    }
    return true;
}

bool YearModel::isWorkingDay(int year, int month, int day) const
{
    if (year == m_shownYear)
        return m_workingDays[month - 1][day - 1] != 0;
    // The days just outside the shown year, for the shifts across its ends: judged by the same rules.
    const int wd = HolidayRules::weekday(year, month, day);
    if (wd == 0 || wd == 6)
        return false;
    return m_holidaysOff != 0 || !HolidayRules::isHoliday(year, month, day);
}

void YearModel::BuildYear()
{
    const int Y = m_shownYear;
    m_monthLengths[1] = HolidayRules::isLeapYear(Y) ? 29 : 28;

    const int y1 = Y - 1;
    int w = (Y + y1 / 4 - y1 / 100 + y1 / 400) % 7;
    if (w < 0)
        w += 7;
    for (int m = 0; m < 12; ++m) {
        m_firstWeekday[m] = w;
        w = (w + m_monthLengths[m]) % 7;
    }

    for (int m = 0; m < 12; ++m) {
        for (int d = 1; d <= 31; ++d) {
            const int wd = (m_firstWeekday[m] + d - 1) % 7;
            COLORREF c = m_textColour;
            int working = 1;
            if (wd == 0) {
                c = m_sundayColour;
                working = 0;
            } else if (wd == 6) {
                c = m_saturdayColour;
                working = 0;
            }
            m_yearColours[m][d - 1] = c;
            m_workingDays[m][d - 1] = working;
        }
        // Holidays are always coloured. When the main program does not mark holidays they count as working
        // days for the shifts, as they do on its month pages, so both programs put a shifted day alike.
        const std::uint32_t holidays = HolidayRules::monthHolidays(Y, m + 1);
        for (int d = 1; d <= 31; ++d) {
            if (!((holidays >> (d - 1)) & 1))
                continue;
            m_yearColours[m][d - 1] = m_sundayColour;
            if (!m_holidaysOff)
                m_workingDays[m][d - 1] = 0;
        }
    }

    const Tests tests(*this);
    auto entryColour = [this](int row) {
        return m_tokColour[row].empty() ? m_tokuteibiColour : colourValue(m_tokColour[row]);
    };
    auto dayOf = [](const std::string &day, int year, int month) {
        int d = twoDigits(day);
        if (d == 32)
            d = HolidayRules::daysInMonth(year, month);
        return d >= 1 && d <= HolidayRules::daysInMonth(year, month) ? d : 0;
    };

    // Pass 1: weekly and nth-weekday entries.
    for (int row = m_tokCount - 1; row >= 0; --row) {
        const std::string &kind = m_tokKind[row];
        // 0 for every week, 1 to 4 for the nth weekday of a month.
        const int nth = tokuteibi::weekIndexOf(kind);
        if (nth < 0)
            continue;
        const bool weekly = nth == 0;
        const int code = twoDigits(m_tokDay[row]);
        if (code < 0 || code > 6)
            continue;
        const Tests::Owner *owner = tests.owner(kind, m_tokDay[row]);
        const COLORREF colour = entryColour(row);
        for (int m = 0; m < 12; ++m) {
            if (monthExcluded(m_excludedMonths[row], m + 1))
                continue;
            const int first = 1 + ((code - m_firstWeekday[m]) % 7 + 7) % 7;
            for (int d = weekly ? first : first + 7 * (nth - 1); d <= m_monthLengths[m]; d += 7) {
                const Date date { Y, m + 1, d };
                if (!Tests::excludedByOwner(owner, date) && !Tests::outsidePeriod(owner, date))
                    m_yearColours[m][d - 1] = colour;
                if (!weekly)
                    break;
            }
        }
    }

    // Passes 2 and 3: monthly entries that move off non-working days, judged on the unmoved date. The
    // months just outside the year can land inside it.
    for (const char *shiftLetter : { "u", "d" }) {
        const bool up = shiftLetter[0] == 'u';
        for (int row = m_tokCount - 1; row >= 0; --row) {
            if (m_tokKind[row] != words::kEveryMonth || m_tokShift[row] != shiftLetter)
                continue;
            const Tests::Owner *owner = tests.owner(m_tokKind[row], m_tokDay[row]);
            const COLORREF colour = entryColour(row);
            for (int i = -1; i <= 12; ++i) {
                const int year = i < 0 ? Y - 1 : (i == 12 ? Y + 1 : Y);
                const int month = i < 0 ? 12 : (i == 12 ? 1 : i + 1);
                const int d = dayOf(m_tokDay[row], year, month);
                if (!d || monthExcluded(m_excludedMonths[row], month))
                    continue;
                const Date date { year, month, d };
                if (tests.excludedByDate(date) || Tests::outsidePeriod(owner, date))
                    continue;
                const Date at = calendar::towardsWorkingDay(
                    date, up, 31, [this](const Date &t) { return isWorkingDay(t.y, t.m, t.d); });
                if (at.y == Y)
                    m_yearColours[at.m - 1][at.d - 1] = colour;
            }
        }
    }

    // Pass 4: monthly entries that stay on their day.
    for (int row = m_tokCount - 1; row >= 0; --row) {
        if (m_tokKind[row] != words::kEveryMonth || m_tokShift[row] == "u" || m_tokShift[row] == "d")
            continue;
        const Tests::Owner *owner = tests.owner(m_tokKind[row], m_tokDay[row]);
        const COLORREF colour = entryColour(row);
        for (int m = 1; m <= 12; ++m) {
            const int d = dayOf(m_tokDay[row], Y, m);
            if (!d || monthExcluded(m_excludedMonths[row], m))
                continue;
            const Date date { Y, m, d };
            if (!tests.excludedByDate(date) && !Tests::outsidePeriod(owner, date))
                m_yearColours[m - 1][d - 1] = colour;
        }
    }

    // Pass 5: yearly entries; pass 6: one-off entries of the shown year. Yearly entries keep their own date
    // whatever their shift.
    char shownYearText[4];
    putDigits(shownYearText, Y, 4);
    const std::string_view shownYear(shownYearText, 4);
    for (int pass = 5; pass <= 6; ++pass) {
        for (int row = m_tokCount - 1; row >= 0; --row) {
            const bool yearly = m_tokYear[row] == words::kEveryYear;
            if (pass == 5 ? !yearly : m_tokYear[row] != shownYear)
                continue;
            const int month = twoDigits(m_tokKind[row]);
            if (month < 1 || month > 12)
                continue;
            const int d = dayOf(m_tokDay[row], Y, month);
            if (!d)
                continue;
            if (pass == 5) {
                const Date date { Y, month, d };
                const Tests::Owner *owner = tests.owner(m_tokKind[row], m_tokDay[row]);
                if (tests.excludedByDate(date) || Tests::outsidePeriod(owner, date))
                    continue;
            }
            m_yearColours[month - 1][d - 1] = entryColour(row);
        }
    }

    for (int m = 0; m < 12; ++m)
        for (int d = 0; d < 31; ++d)
            m_dayTexts[m][d] = std::to_string(d + 1);
}
