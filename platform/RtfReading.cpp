#include "platform/RtfReading.h"

#include "platform/RtfCodec.h"
#include "platform/RtfReader.h"

#include <QTextCursor>

namespace rtf {

namespace {

// The frame both readings share with rtf::readInto: the document emptied, and the new content no edit
// anyone could undo.
template<typename Fill>
void replaceContent(QTextDocument &doc, Fill fill)
{
    const bool undo = doc.isUndoRedoEnabled();
    doc.setUndoRedoEnabled(false);
    doc.clear();
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    fill(cursor);
    cursor.endEditBlock();
    doc.setUndoRedoEnabled(undo);
}

// A format to be handed to a document again and again, with its hash worked out once. A document asks a
// format for its hash at every insertion, on a copy that keeps what the original knows: worked out on the
// original (a comparison with another format does it), it is asked for once, not at every fill.
QTextCharFormat hashedOnce(const QTextCharFormat &format)
{
    static const QTextCharFormat other = [] {
        QTextCharFormat f;
        f.setProperty(QTextFormat::UserProperty, 1);
        return f;
    }();
    (void)(format == other);
    return format;
}

} // namespace

void Reading::readInto(QTextDocument &doc, std::string_view rtf)
{
    m_steps.clear();
    m_usable = looksLikeRtf(rtf);
    if (!m_usable) {
        rtf::readInto(doc, rtf);
        return;
    }
    m_steps.reserve(32);
    replaceContent(doc, [&](QTextCursor &cursor) { RtfReader(rtf).read(cursor, true, this); });
}

void Reading::putInto(QTextDocument &doc) const
{
    replaceContent(doc, [this](QTextCursor &cursor) {
        for (const Step &s : m_steps) {
            switch (s.kind) {
            case Kind::Text:
                cursor.insertText(s.text, s.format);
                break;
            case Kind::Block:
                cursor.insertBlock(s.block, s.format);
                break;
            case Kind::BlockCharFormat:
                cursor.setBlockCharFormat(s.format);
                break;
            }
        }
    });
}

std::size_t Reading::bytes() const
{
    std::size_t n = sizeof *this + m_steps.capacity() * sizeof(Step);
    for (const Step &s : m_steps)
        n += static_cast<std::size_t>(s.text.size()) * sizeof(QChar);
    return n;
}

// Text and paragraph breaks that go on in the format of the text before them join it: the document's
// insertText makes the same runs and breaks of one string as of several insertions, at a fraction of the
// cost. A break joins only where its paragraph format is the one every paragraph of a reading has, which
// is what insertText gives the breaks it makes.
bool Reading::joinsLastText(const QTextCharFormat &format) const
{
    return !m_steps.empty() && m_steps.back().kind == Kind::Text && m_steps.back().format == format;
}

void Reading::addText(const QString &text, const QTextCharFormat &format)
{
    if (joinsLastText(format)) {
        m_steps.back().text += text;
        return;
    }
    m_steps.push_back({ Kind::Text, hashedOnce(format), {}, text });
}

void Reading::addBlock(const QTextBlockFormat &block, const QTextCharFormat &format)
{
    if (block == QTextBlockFormat() && joinsLastText(format)) {
        m_steps.back().text += QChar(QChar::ParagraphSeparator);
        return;
    }
    m_steps.push_back({ Kind::Block, hashedOnce(format), block, {} });
}

void Reading::setBlockCharFormat(const QTextCharFormat &format)
{
    m_steps.push_back({ Kind::BlockCharFormat, hashedOnce(format), {}, {} });
}

void ReadingCache::readInto(QTextDocument &doc, std::string_view rtf)
{
    const auto it = m_readings.find(rtf);
    if (it != m_readings.end()) {
        if (it->second.usable())
            it->second.putInto(doc);
        else
            rtf::readInto(doc, rtf);
        return;
    }
    Reading reading;
    reading.readInto(doc, rtf);
    const std::size_t bytes = rtf.size() + reading.bytes();
    if (m_bytes + bytes > kMaxBytes) {
        m_readings.clear();
        m_bytes = 0;
    }
    m_bytes += bytes;
    m_readings.emplace(std::string(rtf), std::move(reading));
}

} // namespace rtf
