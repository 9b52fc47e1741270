#include "records/StorableText.h"

#include "platform/RtfCodec.h"

#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <memory>

namespace storable {

namespace {

bool isStrayByte(char c)
{
    return isStrayControl(static_cast<unsigned char>(c));
}

// True when the RTF can put a stray control character into a document: as a raw byte, as a \'xx pair or as
// a \uN word. The writer gives a control character as \uN, so a cell that holds one always shows here.
bool mayHoldStrayControls(std::string_view rtf)
{
    const std::size_t n = rtf.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = rtf[i];
        if (isStrayByte(c))
            return true;
        if (c != '\\' || i + 1 >= n)
            continue;
        const char next = rtf[i + 1];
        if (next == '\'' && i + 3 < n) {
            const int hi = rtf::hexDigit(rtf[i + 2]);
            const int lo = rtf::hexDigit(rtf[i + 3]);
            if (hi >= 0 && lo >= 0 && isStrayControl(static_cast<char32_t>(hi * 16 + lo)))
                return true;
            i += 3;
        } else if (next == 'u' && i + 2 < n
            && (rtf[i + 2] == '-' || (rtf[i + 2] >= '0' && rtf[i + 2] <= '9'))) {
            std::size_t j = i + 2;
            const bool negative = rtf[j] == '-';
            if (negative)
                ++j;
            long value = 0;
            for (; j < n && rtf[j] >= '0' && rtf[j] <= '9'; ++j)
                value = std::min(value * 10 + (rtf[j] - '0'), 1000000L);
            if (negative)
                value = 65536 - value;
            if (value >= 0 && value <= 0xFFFF && isStrayControl(static_cast<char32_t>(value)))
                return true;
            i = j - 1;
        } else {
            ++i; // an escaped symbol or the first letter of a word: never a character of the text
        }
    }
    return false;
}

} // namespace

std::string plainText(std::string text)
{
    text.erase(std::remove_if(text.begin(), text.end(), isStrayByte), text.end());
    return text;
}

bool dropStrayControls(QTextDocument &doc)
{
    const QString raw = doc.toRawText();
    bool any = false;
    for (const QChar c : raw)
        any = any || isStrayControl(c.unicode());
    if (!any)
        return false;
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    // From the end, so each removal leaves the positions still to visit where they were.
    for (qsizetype i = raw.size() - 1; i >= 0; --i) {
        if (!isStrayControl(raw[i].unicode()))
            continue;
        cursor.setPosition(static_cast<int>(i));
        cursor.setPosition(static_cast<int>(i) + 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    cursor.endEditBlock();
    return true;
}

std::string richText(std::string rtf, QTextDocument *scratch)
{
    if (!rtf::looksLikeRtf(rtf))
        return plainText(std::move(rtf)); // read as plain text, so cleaned as such
    if (!mayHoldStrayControls(rtf))
        return rtf;
    std::unique_ptr<QTextDocument> own;
    if (!scratch) {
        own = std::make_unique<QTextDocument>();
        scratch = own.get();
    }
    rtf::readInto(*scratch, rtf);
    dropStrayControls(*scratch);
    // Written again even when the reader already kept them out, so the stored bytes no longer name them.
    return rtf::write(*scratch);
}

} // namespace storable
