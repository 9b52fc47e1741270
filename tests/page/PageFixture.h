#pragma once

#include "page/MonthPage.h"
#include "records/Words.h"

#include <string>
#include <vector>

// Builds the tables a page is made from, as the loaders and the specific-day dialog leave them: dated rows
// (ordinary and one-off) first in the order added, the recurring rows after them.
struct PageFixture
{
    RecordTable records;
    TokuteibiTable tokuteibi;
    JogaiTable jogai;
    std::vector<DayRecord> dated;
    std::vector<DayRecord> recurring;
    int entries = 0;

    static DayRecord row(std::string y, std::string m, std::string d, std::string plain,
        std::string images = {}, std::string rich = {})
    {
        DayRecord r;
        r.f = { std::move(y), std::move(m), std::move(d), std::move(plain), std::move(images),
            std::move(rich) };
        return r;
    }

    // An ordinary day record.
    void article(int y, int m, int d, std::string plain, std::string images = {}, std::string rich = {})
    {
        dated.push_back(
            row(std::to_string(y), two(m), two(d), std::move(plain), std::move(images), std::move(rich)));
    }
    void memo(int y, int m, std::string plain, std::string rich = {})
    {
        dated.push_back(
            row(std::to_string(y), two(m), words::kMemoDay, std::move(plain), {}, std::move(rich)));
    }

    // A specific day: its entry and its record. month/day are the entry's fields 1 and 2.
    TokuteibiEntry &specific(std::string year, std::string month, std::string day, std::string plain,
        std::string colour = {}, std::string shift = {}, std::string rich = {})
    {
        TokuteibiEntry &e = tokuteibi[entries++];
        const bool oneOff = year != words::kEveryYear;
        e.f = { year, month, day, plain, oneOff ? std::string(words::kOneOffMarker) : std::string(), colour,
            shift, {}, {}, {}, rich };
        DayRecord r
            = row(year, month, day, plain, oneOff ? std::string(words::kOneOffMarker) : std::string(), rich);
        (oneOff ? dated : recurring).push_back(std::move(r));
        return e;
    }
    TokuteibiEntry &monthly(int day, std::string plain, std::string shift = {}, std::string colour = {})
    {
        return specific(words::kEveryYear, words::kEveryMonth, two(day), std::move(plain), std::move(colour),
            std::move(shift));
    }
    TokuteibiEntry &yearly(
        int month, int day, std::string plain, std::string shift = {}, std::string colour = {})
    {
        return specific(
            words::kEveryYear, two(month), two(day), std::move(plain), std::move(colour), std::move(shift));
    }
    TokuteibiEntry &weekly(int weekday, std::string plain, std::string colour = {})
    {
        return specific(
            words::kEveryYear, words::kEveryWeek, two(weekday), std::move(plain), std::move(colour));
    }
    TokuteibiEntry &oneOff(int y, int m, int d, std::string plain, std::string colour = {})
    {
        return specific(std::to_string(y), two(m), two(d), std::move(plain), std::move(colour));
    }

    // Writes the rows into the record table.
    PageTables tables()
    {
        records.clear();
        int n = 0;
        for (const DayRecord &r : dated)
            records[n++] = r;
        for (const DayRecord &r : recurring)
            records[n++] = r;
        return PageTables { &records, &tokuteibi, &jogai };
    }

    static std::string two(int n) { return n < 10 ? "0" + std::to_string(n) : std::to_string(n); }
};

// Colour sets that tell each set and each role apart.
inline ColourSets distinctColourSets()
{
    ColourSets s;
    for (int i = 0; i < 4; ++i) {
        const COLORREF k = static_cast<COLORREF>(i + 1);
        s[i] = ColourSet { 0x100000 * k, 0x10 * k, 0x20 * k, 0x30 * k, 0x40 * k, 0x50 * k };
    }
    return s;
}

// A grid like the main window's: 42 anchors, 100 pixels apart.
inline PageLayout testLayout(int width = 800, int height = 600)
{
    PageLayout l;
    l.clientWidth = width;
    l.clientHeight = height;
    l.gridTop = 67;
    l.columnPitch = width / 7;
    l.rowPitch = (height - 67) / 6;
    for (int s = 0; s < 42; ++s)
        l.gridPositions[static_cast<std::size_t>(s)] = QPoint((s % 7) * 100 + 90, 67 + (s / 7) * 80 + 7);
    return l;
}
