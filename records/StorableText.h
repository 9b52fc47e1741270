#pragma once

#include <string>
#include <string_view>

class QTextDocument;

// What typed text may carry into a data file. A data file is lines of text: a NUL ends what the loader reads,
// and the other control characters (except the tab and the line breaks) are nothing a user means to keep.
// Text pasted from elsewhere can hold them, so every article is cleaned here on its way into the records.
namespace storable {

// A character a data file must not receive: a control character that is neither the tab nor a line break.
constexpr bool isStrayControl(char32_t c)
{
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F;
}

// Plain CP932 text without its stray control characters. No CP932 trail byte lies below 0x40 or equals
// 0x7F, so dropping such bytes never splits a character.
std::string plainText(std::string text);

// RTF (CP932 bytes) whose text holds no stray control character. RTF without one is returned as it is;
// otherwise it is read, cleaned and written again. Bytes that are not RTF are cleaned as plain text. scratch:
// a document to read it into (null: one of its own).
std::string richText(std::string rtf, QTextDocument *scratch = nullptr);

// Removes the stray control characters from a document's text; true when there were any.
bool dropStrayControls(QTextDocument &doc);

} // namespace storable
