#pragma once

#include "records/RecordTable.h"
#include "records/Words.h"

#include <string>
#include <string_view>

// The table operations every part of the program shares. They work on one table at a time; the main
// window calls them on its working table and on its mirror separately.

// The day of the memo of a month, wherever a day number is asked for.
inline constexpr int kMemoDay = 99;

// The numeric value of a text's leading decimal digits; a text without them ("毎年", "ﾒﾓ") counts as 0.
// A one-off specific-day row: its image field begins with the marker (the prefix test, never a whole-string
// compare, since the marker may carry more after it). A recurring specific-day row: its year is the
// every-year word. A memo row: its day is the memo word.
// These run inside every scan of a 3000-row table, so they are defined here, where they can be inlined.
inline int leadingNumber(std::string_view text)
{
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        // Nothing in a record needs more than a few digits; stop growing instead of overflowing.
        if (value < 100000000000LL)
            value = value * 10 + (c - '0');
    }
    return value > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(value);
}

inline bool isOneOffRow(const DayRecord &row)
{
    return std::string_view(row[DayRecord::Images]).starts_with(words::kOneOffMarker);
}

inline bool isRecurringRow(const DayRecord &row)
{
    return row[DayRecord::Year] == words::kEveryYear;
}

inline bool isMemoRow(const DayRecord &row)
{
    return row[DayRecord::Day] == words::kMemoDay;
}

// The image mark of a day: 1 when the image field holds images (neither empty nor the one-off marker).
int ImageMarkFor(std::string_view imageField);

// The dated record of a day or memo with the given image list and no article: year as four digits, month
// and day with a leading zero, the memo word for day 99.
DayRecord MakeDayRecord(int year, int month, int day, std::string_view imageField = {});

// Index of the first row from row 0 to the end whose year and month equal year and month (1-12) and whose
// day equals day, skipping one-off rows; day 99 finds the month's memo row. -1 when there is none.
// Recurring rows never match.
int FindDayRecord(const RecordTable &table, int year, int month, int day);

// Inserts a dated record in date order: after every dated row with a smaller date (the memo counts as day
// 99), before that date's one-off rows, later dates and the recurring rows. A table that already holds
// 3000 records is left unchanged and false is returned: the spare row would never reach the file.
bool InsertDayRecord(RecordTable &table, const DayRecord &record);

// Removes the row: every following row up to the end moves up one, the last one is cleared. A row at or
// past the end changes nothing.
void RemoveRecordAt(RecordTable &table, int row);
