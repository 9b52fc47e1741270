#pragma once

#include <array>
#include <string>
#include <vector>

// One row of the record table: six CP932 strings (year, month, day, plain article, image field, rich
// article). Line breaks inside articles are stored as ":::".
struct DayRecord
{
    enum Column { Year = 0, Month = 1, Day = 2, Plain = 3, Images = 4, Rich = 5 };
    static constexpr int kColumns = 6;

    std::array<std::string, kColumns> f;

    std::string &operator[](int column) { return f[static_cast<std::size_t>(column)]; }
    const std::string &operator[](int column) const { return f[static_cast<std::size_t>(column)]; }

    bool empty() const { return f[Year].empty(); }
    void clear()
    {
        // Most rows of a table are empty already; leaving them untouched keeps a reload from writing over
        // the whole table.
        for (std::string &s : f)
            if (!s.empty())
                s.clear();
    }
    bool operator==(const DayRecord &) const = default;
};

// The in-memory form of the data file: 3001 rows, dense from row 0, ending at the first row whose year is
// empty. At most 3000 rows hold records; the last row is a spare.
class RecordTable
{
public:
    static constexpr int kRows = 3001;
    static constexpr int kMaxRecords = 3000;

    RecordTable()
        : m_rows(kRows)
    { }

    DayRecord &operator[](int row) { return m_rows[static_cast<std::size_t>(row)]; }
    const DayRecord &operator[](int row) const { return m_rows[static_cast<std::size_t>(row)]; }

    // Rows before the first row with an empty year.
    int count() const
    {
        int n = 0;
        while (n < kRows && !m_rows[static_cast<std::size_t>(n)].empty())
            ++n;
        return n;
    }

    void clear()
    {
        for (DayRecord &r : m_rows)
            r.clear();
    }

    bool operator==(const RecordTable &) const = default;

private:
    std::vector<DayRecord> m_rows;
};
