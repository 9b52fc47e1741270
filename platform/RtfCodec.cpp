#include "platform/RtfCodec.h"

#include "platform/Cp932.h"

namespace rtf {

bool looksLikeRtf(std::string_view bytes)
{
    return bytes.substr(0, 5) == "{\\rtf";
}

void readInto(QTextDocument &doc, std::string_view rtf)
{
    doc.setPlainText(cp932::decode(rtf));
}

void insertAt(QTextCursor &cursor, std::string_view rtf)
{
    cursor.insertText(cp932::decode(rtf));
}

std::string write(const QTextDocument &doc, int from, int to)
{
    (void)from;
    (void)to;
    return cp932::encode(doc.toPlainText());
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
