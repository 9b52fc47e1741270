#pragma once

#include <QString>
#include <cstddef>
#include <string>
#include <string_view>

// Text that another program saved as UTF-8 where this one writes Shift-JIS (CP932): telling the two apart,
// and reading it in the program's own encoding.
namespace utf8text {

inline constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF. Counts the multi-byte sequences.
bool isValid(std::string_view s, std::size_t &multiByte);

// True for text saved as UTF-8 beyond doubt: a byte-order mark before valid UTF-8, or bytes that are valid
// UTF-8, hold multi-byte sequences and either are no Shift-JIS at all or hold Japanese as UTF-8 where
// Shift-JIS reads mostly half-width katakana. A text of ASCII alone, or one either encoding reads, is
// Shift-JIS as it stands.
bool isUtf8(std::string_view bytes);

// UTF-8 text (a byte-order mark dropped) in CP932; a character CP932 lacks becomes what cp932::encode makes
// of it.
std::string toCp932(std::string_view bytes);

// A name beside the file that nothing has at the moment of the call (no file, folder or link), for keeping
// its original bytes: path + ".utf8", or path + ".utf8.2", ".utf8.3", ...
QString keepPathFor(const QString &path);

} // namespace utf8text
