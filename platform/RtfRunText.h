#pragma once

#include <QFont>
#include <QRgb>
#include <QString>
#include <string>
#include <string_view>
#include <vector>

namespace rtf {

// A character format as the reader gives it to a run, without a QTextCharFormat. An empty one (what a
// fresh document starts with, and what plain text takes) leaves everything to the default font.
struct RunFormat
{
    bool empty = true;
    QString face; // empty: the default font's family
    int charset = -1; // -1: none given
    int halfPoints = 24;
    bool hasColour = false;
    QRgb colour = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool operator==(const RunFormat &) const = default;
};

// Formatted text as a text document holds it after the reader, the plain-text insertions and the block
// breaks a rich cell is built with, kept without a document: a rich page makes dozens of cells, and a
// document's own insertions cost several times what the text does. Each operation does what its
// document counterpart does to the characters and their formats, so write() gives the bytes rtf::write
// gives for the document built the same way.
//
// Paragraph breaks are U+2029 characters carrying the format of the block they open; the first block's
// format is kept apart, as a document keeps it. Input that only a document handles alike (frame marks,
// line breaks inside a run of text) makes the operation return false; the text is then unusable and the
// caller builds the cell with a document instead.
class RunText
{
public:
    // As rtf::readInto: replaces the content with the RTF, or with the bytes as plain CP932 text.
    bool readInto(std::string_view bytes);
    // As QTextDocument::setPlainText.
    bool setPlainText(const QString &text);
    // As rtf::insertAt with a cursor at the start: returns the position the cursor ends at, or -1.
    int insertAtStart(std::string_view bytes);
    // As QTextCursor::insertText at the start with the cursor's own format: the end position, or -1.
    int insertTextAtStart(const QString &text);
    // As QTextCursor::insertBlock() at pos, with the block and character format the cursor has there.
    void insertBlockAt(int pos);

    int characterCount() const { return m_length + 1; }
    QChar characterAt(int pos) const;
    // The first count characters, paragraph breaks as U+2029 (as QTextDocument::toRawText gives them).
    QString rawText(int count) const;
    // As rtf::write of the whole document under this default font.
    std::string write(const QFont &defaultFont) const;

    struct Run
    {
        RunFormat format;
        QString text;
    };
    const std::vector<Run> &runs() const { return m_runs; }
    const RunFormat &firstBlockFormat() const { return m_first; }

    // Used by the reader: appends at the end, as its cursor does.
    void appendText(const QString &text, const RunFormat &format);
    void appendBlock(const RunFormat &format);
    bool lastBlockIsEmpty() const;
    void setLastBlockFormat(const RunFormat &format);

private:
    void clear();
    // Puts runs in at pos (0 or the end in practice).
    void insertRuns(int pos, std::vector<Run> runs);
    template<typename It>
    void insertRuns(int pos, It first, It last);
    const RunFormat &formatAt(int pos) const;
    RunFormat cursorFormatAt(int pos) const;
    static bool splitsBlocks(char16_t c);

    std::vector<Run> m_runs;
    RunFormat m_first;
    int m_length = 0;
};

} // namespace rtf
