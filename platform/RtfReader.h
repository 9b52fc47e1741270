#pragma once

#include "platform/RtfCodepage.h"
#include "platform/SmallMap.h"

#include <QColor>
#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>
#include <string>
#include <string_view>
#include <vector>

namespace rtf {
class Reading;
class RunText;
struct RunFormat;
}

// Reads RTF (CP932 bytes) into a text document at a cursor. It understands what the desktop's rich edit
// control writes: font and colour tables, character formatting, \'xx bytes, \uN with its fallback, and
// skips every destination it does not know. Raw double-byte text in a Shift-JIS font or document keeps its
// pairs whole, even where the second byte is a brace or a backslash. It never fails: damaged input yields
// what could be read, and no number, however large, is used as an index unchecked.
class RtfReader
{
public:
    explicit RtfReader(std::string_view rtf);

    // Inserts the text at the cursor. With wholeDocument the last \par is the document's own end and makes
    // no empty paragraph; without it every \par breaks the paragraph (as pasting does).
    // With record, every call made on the cursor is also kept there, to be made again on another document.
    void read(QTextCursor &cursor, bool wholeDocument, rtf::Reading *record = nullptr);
    // The same into formatted text kept without a document, appended at its end (the text is empty, or
    // wholeDocument is false). False when the text met something only a document takes alike.
    bool read(rtf::RunText &target, bool wholeDocument);

    // Forgets the headers this thread has read (see Prologue).
    static void forgetPrologues();

private:
    enum class Destination : unsigned char { Text, Skip, FontTable, ColourTable };

    struct CharState
    {
        int font = -1; // -1: the default font
        int halfPoints = 24;
        int colour = 0;
        bool bold = false;
        bool italic = false;
        bool underline = false;
        bool strike = false;
        bool operator==(const CharState &) const = default;
    };

    struct CharStateHash
    {
        std::size_t operator()(const CharState &s) const noexcept;
    };

    struct Group
    {
        CharState chars;
        int skipAfterUnicode = 1;
        Destination destination = Destination::Text;
    };

    struct FontEntry
    {
        int index = 0;
        int charset = -1; // -1: none given
        QString face;
    };

    struct ColourEntry
    {
        QColor colour; // invalid: the automatic colour
    };

    // What reading a header (up to the end of its colour table) leaves: the state the reader is in there.
    // Every rich text of a data file starts with one of a few such headers, and reading one costs as much
    // as the short texts it stands before; a text that starts with the bytes of a header read before
    // takes up from that state instead.
    struct Prologue
    {
        std::string bytes;
        std::vector<Group> groups;
        rtf::codepage::Codepage docCodepage = rtf::codepage::Codepage::Cp932;
        int defaultFont = 0;
        std::vector<FontEntry> fonts;
        SmallMap<int, std::size_t> fontAt;
        int lastFontIndex = -1;
        FontEntry fontEntry;
        bool fontEntryOpen = false;
        std::string fontName;
        QString fontText;
        std::vector<ColourEntry> colours;
        int red = -1, green = -1, blue = -1;
        CharState runState;
    };
    static std::vector<Prologue> &prologues();
    bool takeUpPrologue();
    void keepPrologue();

    void run();
    void controlWord(std::string_view word, bool hasParam, int param);
    void controlSymbol(char c);
    void textByte(unsigned char b);
    void textChars(QStringView text);
    void paragraph();
    void openGroup();
    void closeGroup();
    void finishFontEntry();
    void flushText(bool keepLead);
    void flushRun();
    bool rawTextIsDoubleByte() const;
    void rawText();
    void hexRun();
    const FontEntry *font(int index) const;
    rtf::codepage::Codepage codepageOf(const CharState &state) const;
    const QTextCharFormat &formatOf(const CharState &state);
    rtf::RunFormat runFormatOf(const CharState &state) const;
    void insertBlock(const CharState &state);
    void setBlockCharFormat(const CharState &state);

    Group &top() { return m_groups.back(); }

    std::string_view m_in;
    std::size_t m_pos = 0;
    bool m_done = false;

    std::vector<Group> m_groups;
    int m_overflowDepth = 0; // groups nested deeper than we keep state for
    int m_skipChars = 0; // fallback characters after \uN still to skip
    rtf::codepage::Codepage m_docCodepage = rtf::codepage::Codepage::Cp932;
    int m_defaultFont = 0;

    std::vector<FontEntry> m_fonts;
    SmallMap<int, std::size_t> m_fontAt; // font number -> its entry in m_fonts
    int m_lastFontIndex = -1;
    FontEntry m_fontEntry;
    bool m_fontEntryOpen = false;
    std::string m_fontName; // bytes of the face name not yet decoded
    QString m_fontText; // what is decoded of it

    std::vector<ColourEntry> m_colours;
    int m_red = -1, m_green = -1, m_blue = -1;

    SmallMap<CharState, QTextCharFormat, CharStateHash> m_formats;

    QTextCursor *m_cursor = nullptr;
    rtf::RunText *m_runs = nullptr; // instead of the cursor
    rtf::Reading *m_record = nullptr; // beside the cursor
    bool m_unsupported = false;
    QTextBlockFormat m_blockFormat;
    // The pending run: text already decoded and bytes still to decode, all in one format.
    CharState m_runState;
    QString m_runText;
    std::string m_runBytes;
    bool m_wroteText = false;
    bool m_pendingPar = false; // a \par not yet made: the last one may be the document's end
    bool m_wholeDocument = false;
    CharState m_parState;
    bool m_emitted = false; // something went to the target: the state is no header's alone
};
