#pragma once

#include "platform/Colorref.h"
#include "records/RecordTable.h"

#include <string>
#include <string_view>

// The two data-file formats, as bytes. The plain file (.CSV) has five comma-separated columns; the rich file
// (.hyrc) adds the RTF article as a sixth and carries the default article colour after its header. Lines end
// in CR LF; line breaks inside articles are the marker ":::".
namespace datafile {

inline constexpr std::string_view kLineBreakMarker = ":::";
inline constexpr std::string_view kCrLf = "\r\n";
// The most record lines a file holds, and the data lines a loader reads.
inline constexpr int kMaxRecordLines = 3000;

// The header line with its CR LF; the rich one ends with the colour in decimal.
std::string headerLine(bool rich, COLORREF articleColour);

// The article field as written: quoted when it holds a comma, an LF or a double quote (doubling double
// quotes).
std::string quoteArticle(std::string_view article);
// The image field as written: quoted as the article is (a path can hold either byte).
std::string quoteImageField(std::string_view images);

// One record line with its CR LF.
void appendRecordLine(std::string &out, const DayRecord &row, bool rich);
std::string recordLine(const DayRecord &row, bool rich);

// The whole file for a table, rows in table order up to the end, at most 3000. *dropped (when given) is set
// when a row beyond the 3000th (the spare row) was left out.
std::string formatTable(const RecordTable &table, bool rich, COLORREF articleColour, bool *dropped = nullptr);

// The whole file as the page save writes it: the leading run of recurring and one-off rows is moved behind
// the other rows, and at most 3000 rows are written. *dropped as above.
std::string formatTableForSave(
    const RecordTable &table, bool rich, COLORREF articleColour, bool *dropped = nullptr);

// The bytes the file formatTable writes for a table would take without the rows of `count` months from the
// month `firstMonth` (year × 12 + month − 1), with the shortest header: what the rest of the file takes at
// the least while the rows of those months are being edited in their cells.
long long sizeWithoutMonths(const RecordTable &table, bool rich, int firstMonth, int count);

// Every `from` in text replaced by `to`, left to right, each match resuming behind the last. Bytes finds
// `from` anywhere, which is right for a needle that opens with a byte below 0x40 (no trail byte is one);
// Characters finds it only where a character starts, for a needle that could match a trail byte.
enum class Match { Bytes, Characters };
std::string replaceAll(
    std::string_view text, std::string_view from, std::string_view to, Match match = Match::Bytes);

// Line-break marker and CR LF, both ways.
std::string markersToCrLf(std::string_view text);
std::string crLfToMarkers(std::string_view text);

// The default data file of the program folder: "Hiyomi.CSV" or "Hiyomi.hyrc".
std::string defaultFileName(bool rich);

} // namespace datafile
