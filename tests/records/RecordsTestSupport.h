#pragma once

#include "platform/Cp932.h"
#include "records/RecordTable.h"
#include "tests/common/TempDir.h"

#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>

// A row from UTF-8 source text (converted to CP932, line breaks untouched).
inline DayRecord row(std::string_view year, std::string_view month, std::string_view day,
    std::string_view plain = {}, std::string_view images = {}, std::string_view rich = {})
{
    DayRecord r;
    r[DayRecord::Year] = sjisRaw(year);
    r[DayRecord::Month] = sjisRaw(month);
    r[DayRecord::Day] = sjisRaw(day);
    r[DayRecord::Plain] = sjisRaw(plain);
    r[DayRecord::Images] = sjisRaw(images);
    r[DayRecord::Rich] = sjisRaw(rich);
    return r;
}

inline RecordTable tableOf(std::initializer_list<DayRecord> rows)
{
    RecordTable t;
    int i = 0;
    for (const DayRecord &r : rows)
        t[i++] = r;
    return t;
}

// A table of n distinct day records from 2000-01-01 on, 28 days a month.
inline RecordTable fullTable(int n)
{
    RecordTable t;
    for (int i = 0; i < n; ++i) {
        const int month = i / 28;
        char y[8], m[8], d[8];
        std::snprintf(y, sizeof y, "%04d", 2000 + month / 12);
        std::snprintf(m, sizeof m, "%02d", month % 12 + 1);
        std::snprintf(d, sizeof d, "%02d", i % 28 + 1);
        t[i] = row(y, m, d, "x");
    }
    return t;
}

// The years of the rows up to the end, for order checks.
inline std::string keysOf(const RecordTable &t)
{
    std::string s;
    for (int i = 0; i < t.count(); ++i) {
        if (i)
            s += ' ';
        s += t[i][DayRecord::Year] + "-" + t[i][DayRecord::Month] + "-" + t[i][DayRecord::Day];
    }
    return s;
}

// Readable failures: the rows up to the end, each column in its CP932 bytes shown as text.
inline void PrintTo(const DayRecord &r, std::ostream *os)
{
    *os << "[";
    for (int c = 0; c < DayRecord::kColumns; ++c)
        *os << (c ? "|" : "") << cp932::decode(r[c]).toStdString();
    *os << "]";
}

inline void PrintTo(const RecordTable &t, std::ostream *os)
{
    *os << t.count() << " rows";
    for (int i = 0; i < t.count() && i < 20; ++i) {
        *os << "\n  ";
        PrintTo(t[i], os);
    }
}
