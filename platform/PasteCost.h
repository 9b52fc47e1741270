#pragma once

#include <QStringView>

// What a text pasted into a field will take in the data file at the least, told before anything is parsed.
// A field is saved as its Shift-JIS text, and in rich mode also as RTF; both count. Every figure is a floor:
// a paste refused for it could never have been saved, and a paste let through may still turn out too large
// when it is saved.
namespace pastecost {

// The bytes of a text as a text field takes it from the clipboard: every character, line breaks as the
// marker the data file keeps them as.
qint64 ofText(QStringView text, bool rich);

// The bytes of the text an HTML fragment shows, read in one pass over its source the way the rich text
// parser reads it: tags, comments and entities are taken apart as it takes them apart; the elements that
// show nothing (head, script, style, title) and text between the cells of a table count nothing; white
// space counts nothing, as the parser may fold it away, and so does an entity that stands for a name.
qint64 ofHtml(QStringView html, bool rich);

} // namespace pastecost
