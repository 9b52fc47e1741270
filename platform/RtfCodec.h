#pragma once

#include <QTextCursor>
#include <QTextDocument>
#include <string>
#include <string_view>

// Rich text as the cells and the data files keep it: RTF in CP932 bytes, shaped as the desktop's rich edit
// control writes it (\ansicpg932, a font table, a colour table, \'xx byte pairs, \uN for what CP932 cannot
// hold). The reader takes what that control and older versions of this program wrote, and skips what it does
// not know; it never crashes on damaged text and keeps whatever it could read.
//
// Inside the document sizes are point sizes (QTextCharFormat::fontPointSize), font families are the face
// names exactly as stored (display mapping happens elsewhere), colours are foreground brushes. Every run read
// carries all of face, size, weight (QFont::Bold or QFont::Normal), italic, underline and strike-out; a
// foreground only when it has a colour of its own (none: the automatic colour, the widget's text colour).
// A run written takes what its format leaves unset from the document's default font.
namespace rtf {

// The character set a run's face was chosen with (128 Shift-JIS, 0 western, ...), kept as a property of the
// character format so it survives a round trip; a run without it is written as Shift-JIS (128).
inline constexpr int kCharsetProperty = QTextFormat::UserProperty + 0x932;

// True when the bytes begin with an RTF header ("{\rtf").
bool looksLikeRtf(std::string_view bytes);

// The value of one hexadecimal digit of a \'xx pair, or -1 for any other byte.
inline int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Replaces the document's whole content with the RTF (CP932 bytes). Malformed input never crashes: what can
// be read is kept. Bytes that are not RTF are taken as plain CP932 text; empty bytes leave the document
// empty. The last \par is the document's closing mark and makes no empty paragraph. The undo history is
// emptied: the new content is not an edit.
void readInto(QTextDocument &doc, std::string_view rtf);

// Inserts the RTF as formatted text at the cursor, replacing its selection, as one undo step; the cursor
// ends after the inserted text. Here every \par breaks the paragraph, the closing one included, so a line
// inserted above an article stands on a line of its own.
void insertAt(QTextCursor &cursor, std::string_view rtf);

// The document, or the character range [from, to) of it (QTextCursor positions; to = -1: the end), as RTF
// bytes (CP932 as \'xx pairs, so the bytes are 7-bit; CR LF line ends only; a character without an exact
// CP932 form, and a control character other than the tab, as \uN?; a western face's name in Windows-1252). Every paragraph break inside the range is a \par; the range that
// reaches the end also ends with the \par of the document's closing mark, as the rich edit control writes it,
// so readInto gives back the same paragraphs and insertAt adds one more break. Sizes are written in
// half-points, rounded to the nearest. A ':' of the text is written as \'3a, so the text never holds the
// line-break marker ":::" of the data files.
std::string write(const QTextDocument &doc, int from = 0, int to = -1);

// The fewest bytes write() spends on one character of text, in whatever face it stands: the measure of what
// a text will take in a data file before it is written. A line break counts as the \par it becomes, and an
// embedded object, which has no text, as nothing. A character of a surrogate pair counts on its own.
int leastBytes(char16_t c);

} // namespace rtf

// The rich cells' stream callbacks, under the names the rest of the program uses.
// Out: appends the document's complete RTF to the cookie (callers empty it first).
void RtfStreamOutCallback(const QTextDocument &doc, std::string &cookie);
// In: replaces the document's content with the RTF in the cookie and consumes it (the cookie is empty
// afterwards).
void RtfStreamInCallback(QTextDocument &doc, std::string &cookie);
