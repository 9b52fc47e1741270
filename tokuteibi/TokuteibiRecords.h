#pragma once

#include "records/RecordTable.h"
#include "tokuteibi/TokuteibiEntry.h"

// The record table side of the specific days: every specific day has one record that carries its articles
// into the data file ("毎年" rows for the recurring days, rows marked "特定日" for one-off days).
namespace tokuteibi {

// True when the record is the record of the entry's day: the same kind and the same numeric key (a dated
// record must carry the one-off marker).
bool recordBelongsTo(const DayRecord &record, const TokuteibiEntry &entry);

// True for a dated record without the one-off marker (a day's diary text or a memo) whose date has the
// numeric values of the one-off entry's year, month and day.
bool isOrdinaryRecordOf(const DayRecord &record, const TokuteibiEntry &entry);

// The record a new entry brings: fields 0, 1, 2, 3, 4 and 10.
DayRecord recordFor(const TokuteibiEntry &entry);

// The table with the entry's new record put in its group, as a registration does: the rows keep their
// relative order inside each group, a leftover record of the same key is replaced, and rows of no known
// kind follow everything, so no row is lost. The one-off group depends on whether its date has an
// ordinary record (then every one-off record moves behind the ordinary dated records).
RecordTable withRecordInserted(const RecordTable &records, const TokuteibiEntry &entry);

// The table without the entry's records, regrouped as a release does (after a one-off release the one-off
// records follow every ordinary dated record). Rows of no known kind are kept at the end.
RecordTable withRecordsRemoved(const RecordTable &records, const TokuteibiEntry &entry);

// Copies the articles of each entry's record into fields 3 and 10 (and the marker into field 4), as the
// page builder does after reading the section. An entry without a record keeps empty articles.
void attachArticles(TokuteibiTable &table, const RecordTable &records);

} // namespace tokuteibi
