#pragma once

#include <QString>
#include <string_view>

// Fast per-character conversions for the RTF reader and writer. Rich text is converted a character at a
// time (each \'xx pair, each run), far too often for a converter call per character, so the code pages
// are tables, written at build time from the same CP932 conversion the rest of the program uses.
namespace rtf::codepage {

// The code pages RTF text can arrive in: our own CP932, and Windows-1252 for fonts of the western
// character set (text pasted from western programs).
enum class Codepage { Cp932, Cp1252 };

// The CP932 bytes of one UTF-16 unit, only when they decode back to the very same character: 0 when there
// are none (the writer then keeps the character as \uN), the byte itself for one byte (ASCII included),
// lead << 8 | trail for two.
unsigned encode932(char16_t c);
// The same for every unit at once, indexed by the unit: for a writer that encodes a whole run.
const quint16 *encode932Table();

// Appends the text of the bytes. A byte sequence that is not valid in the code page becomes U+FFFD, one per
// bad byte, as cp932::decode does. With keepLead, a CP932 lead byte at the very end is not decoded: its
// count is returned so the caller can keep it until its trail byte arrives.
std::size_t appendDecoded(QString &out, std::string_view bytes, Codepage cp, bool keepLead);

} // namespace rtf::codepage
