#include "platform/RtfCodec.h"

#include "platform/Cp932.h"
#include "platform/RtfReader.h"
#include "platform/RtfWriter.h"

namespace rtf {
namespace {

// Text that is not RTF is taken as plain CP932 text, as the rich edit control takes it: nothing is lost but
// what the RTF reader keeps out as well (a NUL, an object mark), which no document of ours can hold.
void insertPlain(QTextCursor &cursor, std::string_view bytes)
{
    QString text = cp932::decode(bytes);
    text.remove(QChar(0));
    text.remove(QChar(0xFFFC));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (!text.isEmpty())
        cursor.insertText(text);
}

} // namespace

bool looksLikeRtf(std::string_view bytes)
{
    return bytes.substr(0, 5) == "{\\rtf";
}

void readInto(QTextDocument &doc, std::string_view rtf)
{
    // Replacing the content is not an edit the user could undo, as with the rich edit control.
    const bool undo = doc.isUndoRedoEnabled();
    doc.setUndoRedoEnabled(false);
    doc.clear();
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    if (looksLikeRtf(rtf))
        RtfReader(rtf).read(cursor, true);
    else
        insertPlain(cursor, rtf);
    cursor.endEditBlock();
    doc.setUndoRedoEnabled(undo);
}

void insertAt(QTextCursor &cursor, std::string_view rtf)
{
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    if (looksLikeRtf(rtf))
        RtfReader(rtf).read(cursor, false);
    else
        insertPlain(cursor, rtf);
    cursor.endEditBlock();
}

std::string write(const QTextDocument &doc, int from, int to)
{
    return RtfWriter(doc).write(from, to);
}

} // namespace rtf

void RtfStreamOutCallback(const QTextDocument &doc, std::string &cookie)
{
    cookie += rtf::write(doc);
}

void RtfStreamInCallback(QTextDocument &doc, std::string &cookie)
{
    rtf::readInto(doc, cookie);
    cookie.clear();
}
