#include "records/ConvertDataFile.h"

bool ConvertDataFile(RecordTable &, int, const ConvertContext &) { return false; }
std::string richArticleFromPlain(const std::string &, const std::string &, int, COLORREF) { return {}; }
