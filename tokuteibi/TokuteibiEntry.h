#pragma once

#include <array>
#include <string>
#include <vector>

// One specific day: eleven CP932 strings.
//   0 year ("毎年" or four digits)      1 month or kind ("01".."12", "毎月", "毎週", "第１".."第４")
//   2 day or weekday ("01".."32", "00".."06")   3 plain article (line breaks as ":::")
//   4 one-off marker ("特定日" or empty)   5 colour (decimal COLORREF, empty = the page's colour)
//   6 shift ("", "u", "d")   7 period ("#YYYYMMDD-YYYYMMDD" or empty)   8 exclusion days (";YYYYMMDD"...)
//   9 excluded months ("*MM"...)   10 rich article (RTF, line breaks as ":::")
struct TokuteibiEntry
{
    enum Field {
        Year = 0, Month = 1, Day = 2, Plain = 3, Marker = 4, Colour = 5, Shift = 6, Period = 7,
        Exclusions = 8, ExcludedMonths = 9, Rich = 10
    };
    static constexpr int kFields = 11;

    std::array<std::string, kFields> f;

    std::string &operator[](int field) { return f[static_cast<std::size_t>(field)]; }
    const std::string &operator[](int field) const { return f[static_cast<std::size_t>(field)]; }

    bool empty() const { return f[Year].empty(); }
    void clear()
    {
        for (std::string &s : f)
            s.clear();
    }
    bool operator==(const TokuteibiEntry &) const = default;
};

// The specific-day table: dense from entry 0, ending at the first entry with an empty year. The main
// window holds 100 entries; the specific-day dialog's working copy holds one spare more.
class TokuteibiTable
{
public:
    static constexpr int kMaxEntries = 100;

    explicit TokuteibiTable(int size = kMaxEntries) : m_entries(static_cast<std::size_t>(size)) {}

    int size() const { return static_cast<int>(m_entries.size()); }
    TokuteibiEntry &operator[](int i) { return m_entries[static_cast<std::size_t>(i)]; }
    const TokuteibiEntry &operator[](int i) const { return m_entries[static_cast<std::size_t>(i)]; }

    int count() const
    {
        int n = 0;
        while (n < size() && !m_entries[static_cast<std::size_t>(n)].empty())
            ++n;
        return n;
    }

    void clear()
    {
        for (TokuteibiEntry &e : m_entries)
            e.clear();
    }

    bool operator==(const TokuteibiTable &) const = default;

private:
    std::vector<TokuteibiEntry> m_entries;
};

// One row of the exclusion-day index: the entry's month or kind, its day or weekday (without the shift
// letter) and its exclusion days.
struct JogaiRow
{
    std::string month;
    std::string day;
    std::string days;

    bool empty() const { return month.empty(); }
    bool operator==(const JogaiRow &) const = default;
};

// The exclusion-day index (m_jogaiTable): 20 rows, dense, ending at the first empty row.
using JogaiTable = std::array<JogaiRow, 20>;
