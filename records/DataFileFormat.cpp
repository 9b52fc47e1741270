#include "records/DataFileFormat.h"

namespace datafile {
std::string headerLine(bool, COLORREF) { return {}; }
std::string quoteArticle(std::string_view) { return {}; }
std::string quoteImageField(std::string_view) { return {}; }
void appendRecordLine(std::string &, const DayRecord &, bool) {}
std::string recordLine(const DayRecord &, bool) { return {}; }
std::string formatTable(const RecordTable &, bool, COLORREF, bool *) { return {}; }
std::string formatTableForSave(const RecordTable &, bool, COLORREF, bool *) { return {}; }
std::string markersToCrLf(std::string_view) { return {}; }
std::string crLfToMarkers(std::string_view) { return {}; }
std::string defaultFileName(bool) { return {}; }
} // namespace datafile
