#include "records/RecordOps.h"

int leadingNumber(std::string_view) { return 0; }
bool isOneOffRow(const DayRecord &) { return false; }
bool isRecurringRow(const DayRecord &) { return false; }
bool isMemoRow(const DayRecord &) { return false; }
int ImageMarkFor(std::string_view) { return 0; }
DayRecord MakeDayRecord(int, int, int, std::string_view) { return {}; }
int FindDayRecord(const RecordTable &, int, int, int) { return -1; }
bool InsertDayRecord(RecordTable &, const DayRecord &) { return false; }
void RemoveRecordAt(RecordTable &, int) {}
