#pragma once

#include "platform/SmallMap.h"

#include <QRgb>
#include <QString>
#include <QTextCharFormat>
#include <QTextDocument>
#include <string>
#include <vector>

namespace rtf {
class RunText;
struct RunFormat;
}

// Writes a document, or a range of it, as RTF in the shape the desktop's rich edit control writes: a header
// with \ansicpg932, a font table of \fcharset faces with their names as \'xx bytes, a colour table that
// starts with the automatic entry and lists each colour as \redR\greenG\blueB;, then the runs.
class RtfWriter
{
public:
    explicit RtfWriter(const QTextDocument &doc);
    // Formatted text kept without a document, written as the document it stands for would be.
    RtfWriter(const rtf::RunText &text, const QFont &defaultFont);

    std::string write(int from, int to);

private:
    struct Key
    {
        int face = 0;
        int halfPoints = 24;
        int colour = 0; // 0: automatic, else 1 + index into m_colours
        bool bold = false;
        bool italic = false;
        bool underline = false;
        bool strike = false;
        bool operator==(const Key &) const = default;
    };

    struct Face
    {
        QString name;
        int charset = 128;
    };

    struct Piece
    {
        Key key;
        QString text;
        bool paragraphEnd = false;
        bool switchFormat = true; // false: a paragraph end that keeps the format in effect
    };

    Key keyOf(const QTextCharFormat &format, int formatIndex);
    Key keyOf(const rtf::RunFormat &format);
    int faceIndex(const QString &name, int charset);
    int colourIndex(QRgb rgb);
    void collect(int from, int to);
    void collectRuns();
    void writeHeader();
    void writeKey(const Key &key, const Key *previous);
    // continues: the text goes on from text just written, with no format change between.
    void writeText(QStringView text, const Face &face, bool continues = false);
    void writeUnicode(char16_t c);
    void writeWord(std::string_view word);
    void writeWord(std::string_view word, int param);
    void writeHexByte(unsigned char b);

    const QTextDocument *m_doc = nullptr;
    const rtf::RunText *m_runs = nullptr;
    QFont m_defaultFont;
    std::vector<Face> m_faces;
    struct FaceHash
    {
        std::size_t operator()(const std::pair<QString, int> &f) const noexcept
        {
            return qHash(f.first) ^ static_cast<std::size_t>(f.second);
        }
    };
    SmallMap<std::pair<QString, int>, int, FaceHash> m_faceAt; // name and charset -> index into m_faces
    std::vector<QRgb> m_colours;
    SmallMap<QRgb, int> m_colourAt; // -> 1 + index into m_colours
    SmallMap<int, Key> m_keyCache; // format index -> its key
    std::vector<Piece> m_pieces;
    std::string m_out;
    bool m_needSpace = false; // the last thing written was a control word that text must not run into
};
