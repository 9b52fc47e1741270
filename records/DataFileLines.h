#pragma once

#include <string_view>
#include <vector>

// A data file cut into its lines, as a load reads them: where each line starts and ends, which lines are
// empty, where the data ends, and in rich files which lines hold the new-entry marker. The fields of a line
// are the loader's business; this only knows enough of them to tell a line break inside a quoted field.
namespace datafilelines {

// What is left unread when a load stops early.
enum class Unread {
    Nothing,
    MoreLines, // data lines beyond the 3000th
    Rest, // text behind a NUL byte, or a last line without a line end
};

// One load: the text up to the first NUL, the header and the data lines as views into it, and for each data
// line whether it holds the new-entry marker.
struct Lines
{
    std::string_view text;
    std::string_view header;
    std::vector<std::string_view> data;
    std::vector<char> marked;
    // For each data line, whether an LF alone inside its RTF was taken as part of it; empty when no line
    // holds one.
    std::vector<char> rtfBreaks;
    Unread unread = Unread::Nothing;
};

// True for bytes that carry no record: a tail of them is not data left unread.
bool blank(std::string_view s);

// Where a line stands among its fields, byte by byte: whether the next byte opens a field, and whether the
// field it is in began with a double quote that has not been closed. An LF alone there is part of the field.
// In a rich line (richLine set) it also follows the groups of the decorated article, the sixth field, which
// is never quoted and runs to the end of the line: an LF alone inside a group that is still open is a line
// break in the RTF, where an RTF reader takes it for nothing.
struct FieldTracker
{
    static constexpr int kRichFieldSeparators = 5;

    bool richLine = false;
    bool atFieldStart = true;
    bool quotedField = false;
    bool inQuotes = false;
    int separators = 0; // field separators passed
    int rtfDepth = 0; // groups open in the decorated article; 0 outside it
    bool rtfField = false; // in a decorated article that began with a group
    bool rtfEscape = false; // the byte before was a backslash that escapes this one

    void feed(char c)
    {
        if (rtfField) {
            if (rtfEscape)
                rtfEscape = false;
            else if (c == '\\')
                rtfEscape = true;
            else if (c == '{')
                ++rtfDepth;
            else if (c == '}' && rtfDepth > 0)
                --rtfDepth;
            return;
        }
        if (atFieldStart) {
            atFieldStart = false;
            if (richLine && separators == kRichFieldSeparators && c == '{') {
                rtfField = true;
                rtfDepth = 1;
                return;
            }
            quotedField = inQuotes = c == '"';
            if (quotedField)
                return;
        }
        if (quotedField && c == '"') {
            inQuotes = !inQuotes;
        } else if (c == ',' && !inQuotes) {
            atFieldStart = true;
            ++separators;
        }
    }
    bool insideQuotes() const { return !atFieldStart && inQuotes; }
    bool insideRtfGroup() const { return rtfDepth > 0; }
};

// True where a line starts as a row does: a four-digit year or the yearly word, then a separator. A line
// break that another program left in an RTF group never splits the line before such a start, so a row
// whose RTF is cut off short does not swallow the rows after it.
bool startsLikeARow(std::string_view rest);

// One pass over the bytes finds the NUL that ends the data, the line ends and, when withMarkers is set (rich
// files, where it orders the rows), the new-entry marker.
//
// Each line ends where its author ended it: at CR LF, at LF alone or at CR alone, in any mix, so a file
// edited in another program gives every row it holds. One exception keeps what spreadsheet programs write:
// in a file whose header ends in CR (their files use CR LF), an LF alone inside a field that began with a
// double quote and has not been closed is a line break within the field, not the end of the row. A quote
// elsewhere in a field (5" screen) is only a character, and never carries the rows after it into this one.
// The same holds in such a rich file for an LF alone inside a group of the decorated article (a line break
// typed into the RTF in an editor), unless what follows starts like a row; such lines are listed in
// rtfBreaks, as the writer would not write them.
// Empty lines (line ends doubled on the way, CR CR LF) hold no record and count towards no limit. Text after
// the last line end is not read. Returns false when the text has no line end at all.
bool scanLines(std::string_view whole, Lines &lines, bool withMarkers);

} // namespace datafilelines
