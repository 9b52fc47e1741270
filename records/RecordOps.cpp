/*
 * Builds day rows and finds, inserts or removes them in a RecordTable, with dates compared as
 * numbers taken from the text columns. Insertion splits the rows into those before and after the
 * new date, then writes them back from row 0 with the new row between them, so the table stays
 * dense and in order.
 */
#include "records/RecordOps.h"

#include "records/Words.h"

#include <cstdio>
#include <tuple>
#include <vector>

namespace {

using DateKey = std::tuple<int, int, int>;

DateKey dateKeyOf(const DayRecord &row)
{
    // A memo row sorts as day 99, after every day of its month: year "2024", month "03" and the
    // memo word give (2024, 3, 99).
    const int day = isMemoRow(row) ? kMemoDay : leadingNumber(row[DayRecord::Day]);
    return { leadingNumber(row[DayRecord::Year]), leadingNumber(row[DayRecord::Month]), day };
}

} // namespace

int ImageMarkFor(std::string_view imageField)
{
    // An image field beginning with the one-off marker counts as no images, as does an empty one.
    return !imageField.empty() && !imageField.starts_with(words::kOneOffMarker) ? 1 : 0;
}

DayRecord MakeDayRecord(int year, int month, int day, std::string_view imageField)
{
    DayRecord r;
    char buf[16];
    // Sixteen bytes hold any int printed this way; year 5 becomes "0005".
    std::snprintf(buf, sizeof buf, "%04d", year);
    r[DayRecord::Year] = buf;
    std::snprintf(buf, sizeof buf, "%02d", month);
    r[DayRecord::Month] = buf;
    if (day == kMemoDay) {
        r[DayRecord::Day] = words::kMemoDay;
    } else {
        std::snprintf(buf, sizeof buf, "%02d", day);
        r[DayRecord::Day] = buf;
    }
    r[DayRecord::Images] = std::string(imageField);
    return r;
}

int FindDayRecord(const RecordTable &table, int year, int month, int day)
{
    const int end = table.count();
    for (int i = 0; i < end; ++i) {
        const DayRecord &row = table[i];
        if (leadingNumber(row[DayRecord::Year]) != year || leadingNumber(row[DayRecord::Month]) != month)
            continue;
        // A memo is found by its day word alone, whatever its image field holds.
        if (day == kMemoDay) {
            if (isMemoRow(row))
                return i;
        } else if (leadingNumber(row[DayRecord::Day]) == day && !isOneOffRow(row)) {
            return i;
        }
    }
    return -1;
}

bool InsertDayRecord(RecordTable &table, const DayRecord &record)
{
    const int end = table.count();
    // At 3000 rows the new row would fill the spare row, so nothing is inserted.
    if (end >= RecordTable::kMaxRecords)
        return false;

    const DateKey key = dateKeyOf(record);
    std::vector<DayRecord> before;
    std::vector<DayRecord> after;
    before.reserve(static_cast<std::size_t>(end) + 1);
    after.reserve(static_cast<std::size_t>(end));
    for (int i = 0; i < end; ++i) {
        DayRecord &row = table[i];
        // Recurring rows always go after every dated row, whatever their day.
        if (isRecurringRow(row)) {
            after.push_back(std::move(row));
            continue;
        }
        const DateKey k = dateKeyOf(row);
        // A plain row of the very same date should not exist here (the caller looked for it first); it stays
        // in front of the new one rather than being lost.
        if (k < key || (k == key && !isOneOffRow(row)))
            before.push_back(std::move(row));
        else
            after.push_back(std::move(row));
    }

    int r = 0;
    for (DayRecord &row : before)
        table[r++] = std::move(row);
    // The table ends up with end + 1 rows, at most 3000, still inside its 3001.
    table[r++] = record;
    for (DayRecord &row : after)
        table[r++] = std::move(row);
    return true;
}

void RemoveRecordAt(RecordTable &table, int row)
{
    const int end = table.count();
    if (row < 0 || row >= end)
        return;
    for (int i = row; i + 1 < end; ++i)
        table[i] = std::move(table[i + 1]);
    // The old last row now sits one place up, so clearing it makes count drop by one.
    table[end - 1].clear();
}
