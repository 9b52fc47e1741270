#pragma once

#include <QString>
#include <string>
#include <string_view>

// Shift-JIS text as the files hold it (Microsoft's code page 932).
//
// The model keeps every text as the bytes of the files, so byte offsets and byte limits mean what the files
// mean. A QString exists only at the widget boundary and is made here, in one place.
namespace cp932 {

// Bytes to text. A byte sequence that is not valid CP932 becomes U+FFFD, one per bad byte.
QString decode(std::string_view bytes);

// Text to bytes. A character that CP932 cannot hold becomes '?', as the desktop's own conversion does.
std::string encode(QStringView text);

// True when every character of the text has a CP932 form, so encode() loses nothing.
bool canHold(QStringView text);

// Lead byte of a double-byte character (0x81-0x9F, 0xE0-0xFC).
constexpr bool isLeadByte(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Bytes of the character that starts at pos (1 or 2; 1 for a lead byte at the very end).
std::size_t charLength(std::string_view text, std::size_t pos);

// Finds needle in text at a character boundary, so a trail byte (which can be 0x40-0x7E, the backslash and
// ASCII letters among them) never matches the start of an ASCII needle. Returns npos when absent.
std::size_t find(std::string_view text, std::string_view needle, std::size_t from = 0);

// Last occurrence at a character boundary, or npos.
std::size_t rfind(std::string_view text, std::string_view needle);

// Case folding of ASCII letters only, character-aware (trail bytes are never folded).
std::string toLowerAscii(std::string_view text);
bool equalsIgnoreAsciiCase(std::string_view a, std::string_view b);

// Text typed into a widget to the model's bytes: LF, CR LF and U+2029 become CR LF.
std::string fromWidgetText(QStringView text);

// The model's CR LF text to what a text widget holds: line feeds.
QString toWidgetText(std::string_view crlfBytes);

// Every line break in a text to CR LF (a lone LF or a lone CR becomes CR LF).
std::string normaliseLineBreaks(std::string_view bytes);

} // namespace cp932
