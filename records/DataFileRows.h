#pragma once

#include "records/DataFileLines.h"
#include "records/RecordTable.h"

#include <string_view>

// The rows of a data file's lines, as the writers wrote them or as another program left them: each line is
// read for the row the writer would write back (a month or day of one digit widened, quoting undone, a line
// the writer would change read as it would be written), and the rows go into the table in table order.
namespace datafilerows {

// Bytes [off, off + len) of a line, as many as there are.
std::string_view take(std::string_view line, long long off, long long len = -1);

// Writes the rows of the scanned lines over the table's rows, kind by kind (dated, yearly, monthly, weekday),
// in file order within a kind, a dated line marked as a freshly added entry after the other dated lines. The
// first mirrorColumns columns of each row go into mirror as well. Rows after the last are emptied; returns
// how many there are.
int read(const datafilelines::Lines &lines, bool rich, RecordTable &records, RecordTable &mirror,
    int mirrorColumns);

} // namespace datafilerows
