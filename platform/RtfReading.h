#pragma once

#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextDocument>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class RtfReader;

namespace rtf {

// What rtf::readInto did to a document, kept to be done again: each call the reader made on its cursor (a
// run of text, a paragraph break, the format of an empty paragraph), in order and with its formats. Done
// again on an emptied document it leaves the document as reading the same bytes would, without reading
// them: a cell filled with the same text again (the months a user steps between) spends its time on the
// document alone.
class Reading
{
public:
    // As rtf::readInto, keeping what it did. Bytes that are not RTF are read as readInto reads them, and
    // nothing is kept.
    void readInto(QTextDocument &doc, std::string_view rtf);

    // False where nothing was kept.
    bool usable() const { return m_usable; }

    // As rtf::readInto(doc, the bytes read).
    void putInto(QTextDocument &doc) const;

    // What the kept form takes in memory, roughly.
    std::size_t bytes() const;

private:
    friend class ::RtfReader;
    enum class Kind : unsigned char { Text, Block, BlockCharFormat };
    struct Step
    {
        Kind kind;
        QTextCharFormat format;
        QTextBlockFormat block; // for Kind::Block
        QString text; // for Kind::Text
    };
    bool joinsLastText(const QTextCharFormat &format) const;
    void addText(const QString &text, const QTextCharFormat &format);
    void addBlock(const QTextBlockFormat &block, const QTextCharFormat &format);
    void setBlockCharFormat(const QTextCharFormat &format);

    std::vector<Step> m_steps;
    bool m_usable = false;
};

// Readings kept by the bytes they were read from, for documents filled again and again with a few texts.
class ReadingCache
{
public:
    // As rtf::readInto.
    void readInto(QTextDocument &doc, std::string_view rtf);

    // Beyond this many bytes of keys and readings the cache starts afresh.
    static constexpr std::size_t kMaxBytes = 4u << 20;

private:
    // Looked up by the bytes as they stand, without copying them into a key first.
    struct BytesHash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view bytes) const { return std::hash<std::string_view>()(bytes); }
    };
    std::unordered_map<std::string, Reading, BytesHash, std::equal_to<>> m_readings;
    std::size_t m_bytes = 0;
};

} // namespace rtf
