#pragma once

#include "records/RecordTable.h"

#include <QPoint>
#include <optional>
#include <string>

// The day numbers of a calendar page as places the mouse can click or rest on: each day slot's number box
// and the memo label. Main window and next-month window share the rules; client coordinates, P the column
// pitch and R the row pitch of the page's grid.
namespace numberboxes {

constexpr int kBoxHeight = 37;
constexpr int kMemoDay = 99;

struct Box
{
    int row = 0;
    int column = 0;
    int day = 0; // 1-31, or kMemoDay for the memo label
    // The cell that shows the box's text: the grid slot, or the memo cell 37.
    int cell() const { return day == kMemoDay ? 37 : 7 * row + column; }
};

// Whether p lies inside the box of grid place (row, column) (row 5, column 2 is the memo label). Open
// rectangles: the edges themselves are outside.
bool inside(QPoint p, int row, int column, int P, int R);

// The box under p, scanning row by row and column by column; only day slots of the month and the memo
// count.
std::optional<Box> find(QPoint p, int P, int R, int firstColumn, int daysInMonth);

// The box's right edge and top, where a popup is anchored.
QPoint anchor(int row, int column, int P, int R);

// The image list of a date as an album opens it: column 4 of the first row, in table order, with that year,
// month (1-12) and day (or the memo), which is not a one-off specific-day row. Empty when there is none.
std::string imageListOf(const RecordTable &table, int year, int month, int day);

} // namespace numberboxes
