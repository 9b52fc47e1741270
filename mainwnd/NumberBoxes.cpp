/*
 * Hit-tests and places the number boxes of a month grid in client coordinates. Each row's boxes
 * start at y = 74 + R·row and are 37 pixels tall. find walks the six-row grid and tries inside on
 * each slot that holds a day of the month, plus the memo place. anchor gives the corner for a
 * popup beside a box, and imageListOf looks up the image list for the date of a found box.
 */
#include "mainwnd/NumberBoxes.h"

#include "records/RecordOps.h"

namespace numberboxes {

namespace {

// Row 5, column 2 is the memo label, whose box is wider than a day's.
bool isMemoPlace(int row, int column)
{
    return row == 5 && column == 2;
}

} // namespace

bool inside(QPoint p, int row, int column, int P, int R)
{
    // With R = 40 and row 2, top is 154 and bottom is 191, and y must lie strictly between them.
    const int top = 74 + R * row;
    const int bottom = 111 + R * row;
    if (p.y() <= top || p.y() >= bottom)
        return false;
    if (isMemoPlace(row, column))
        return p.x() > 2 * P && p.x() < 3 * P;
    // With P = 50 and column 3, x must lie strictly between 154 and 172.
    return p.x() > P * column + 4 && p.x() < P * column + 22;
}

std::optional<Box> find(QPoint p, int P, int R, int firstColumn, int daysInMonth)
{
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 7; ++c) {
            // Row 5 has places only up to column 2.
            if (r == 5 && c > 2)
                break;
            int day = 0;
            if (isMemoPlace(r, c)) {
                day = kMemoDay;
            } else {
                const int slot = 7 * r + c;
                // With firstColumn 3 and 30 days, slot 3 is day 1 and slot 32 is day 30, and slot
                // 33 is skipped.
                if (slot < firstColumn || slot >= firstColumn + daysInMonth)
                    continue;
                day = slot + 1 - firstColumn;
            }
            if (inside(p, r, c, P, R))
                return Box { r, c, day };
        }
    }
    return std::nullopt;
}

QPoint anchor(int row, int column, int P, int R)
{
    if (isMemoPlace(row, column))
        return QPoint(3 * P, 74 + R * row);
    return QPoint(P * column + 22, 74 + R * row);
}

std::string imageListOf(const RecordTable &table, int year, int month, int day)
{
    for (int i = 0; i < RecordTable::kRows; ++i) {
        const DayRecord &row = table[i];
        // The first matching row in table order wins, and one-off rows never match.
        if (row.empty() || isOneOffRow(row))
            continue;
        if (leadingNumber(row[DayRecord::Year]) != year || leadingNumber(row[DayRecord::Month]) != month)
            continue;
        const bool match = day == kMemoDay ? isMemoRow(row) : leadingNumber(row[DayRecord::Day]) == day;
        if (match)
            return row[DayRecord::Images];
    }
    return std::string();
}

} // namespace numberboxes
