#include "records/DataFileWriter.h"

SaveResult SaveDataFile(const RecordTable &, const DataFileTarget &, QWidget *) { return SaveResult::Failed; }
SaveResult SaveMirrorDataFile(const RecordTable &, const DataFileTarget &, QWidget *) { return SaveResult::Failed; }
SaveResult WriteDataFile(const RecordTable &, std::string_view, int, COLORREF, QWidget *) { return SaveResult::Failed; }
SaveResult writeDataFileBytes(std::string_view, std::string_view, bool, QWidget *) { return SaveResult::Failed; }
