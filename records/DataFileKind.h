#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <string_view>
#include <vector>

// What a data file is, read from its bytes rather than from its name: the format its header line declares,
// and whether its text is Shift-JIS at all. A name says only what the user typed; a plain file saved under a
// .hyrc name, or a rich file copied to .CSV, is read by the reader of what it holds.
namespace datafilekind {

enum class Format {
    Empty, // no bytes, or no file
    Plain, // "年,月,日,プレーン記事,画像パス"
    Rich, // "年,月,日,プレーン記事,画像パス,リッチ記事" and the colour
    Unknown, // any other first line (an old layout, a file edited elsewhere, or no data file at all)
};

// The format the header (the text's first line, CP932) declares.
Format formatOfHeader(std::string_view header);

// True when a data line starts with a key the readers can place: a four-digit year or "毎年", then a comma;
// the year may stand in quotes, as a spreadsheet program writes every text.
bool isPlaceable(std::string_view line);

// The format a file declares in its first line, whether the file is Shift-JIS or UTF-8 (with or without a
// byte-order mark). Empty when it cannot be read, is no regular file or holds nothing.
Format formatOfFile(const QString &path);

// A UTF-8 text converted to CP932, and the lines whose characters CP932 lacks (they hold '?' there), each
// named by its first three fields (the way the user knows the day) and the characters it loses:
// "2026/04/12（☃）".
struct Converted
{
    std::string bytes;
    QStringList lossyDays;
};
Converted fromUtf8(std::string_view bytes);

} // namespace datafilekind
