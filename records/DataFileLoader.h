#pragma once

#include "platform/Colorref.h"
#include "records/RecordTable.h"

#include <QString>
#include <optional>
#include <string>
#include <string_view>

class ProfileFile;
class QWidget;

// What a loader needs of the main window besides its tables.
struct LoadContext
{
    std::string &filePath; // m_FilePath (CP932 bytes): the file to load; the first-run road changes it
    QString appFolder; // m_appFolder: the program folder, without a trailing separator
    ProfileFile &settings; // Hiyomi.INI
    QWidget *parent = nullptr; // owner of the message boxes
};

// The rich loader's colour step compares the colour stored in the file with these.
struct RichColourState
{
    int richMode = 1; // the step runs only in rich mode
    COLORREF kijiCKongetsu = 0; // m_KijiCKongetsu: the article colour now
    COLORREF kijiColourBefore = 0; // m_kijiColourBefore
    int kijiColourChanged = 0; // m_kijiColourChanged
};

enum class LoadResult {
    Loaded, // both tables replaced from the file (an empty file empties them)
    FirstRun, // file missing: welcome shown, empty file created, filePath now the default file
    MissingRegistered, // file missing while specific days are registered for it, or its rows set aside as
                       // NAME.rsv are not taken back: message, nothing changed
    TooLarge, // over 6,400,000 bytes: refused with the size message, tables unchanged
    ReadFailed, // the file could not be read: message, tables unchanged
    NoLineEnd, // no line end anywhere: not a data file, message, tables unchanged
    RewriteFailed, // rich colour step could not rewrite the file: message, tables unchanged
    OtherFormat, // the header is the other mode's (a plain file in rich mode, or the reverse): message,
                 // tables unchanged
    NotDataFile, // a header of neither format and no row the reader can place: message, tables unchanged
    NotShiftJis, // UTF-8 text the user did not let us convert (or that could not be converted): tables
                 // unchanged
};

// True when the tables now hold the file's records.
inline bool loaded(LoadResult r)
{
    return r == LoadResult::Loaded;
}

inline constexpr long long kMaxDataFileBytes = 6400000;
inline constexpr int kLineWarningFrom = 2990;

// Replace the tables (plain: columns 0 to 4 of the mirror; rich: all six) with the data file named by
// ctx.filePath and set recordCount. A file that does not load stays protected from the writers until a load
// of it succeeds (see DataFileGuard.h).
LoadResult LoadPlainDataFile(
    RecordTable &records, RecordTable &mirror, int &recordCount, const LoadContext &ctx);
LoadResult LoadRichDataFile(RecordTable &records, RecordTable &mirror, int &recordCount,
    const LoadContext &ctx, const RichColourState &colours);

enum class ParseResult {
    Complete, // every record of the bytes is in the table
    NotDataFile, // no line end anywhere
    TooManyLines, // only the first 3000 data lines were read
    Truncated, // the data stops early (a NUL byte, a last line without a line end)
};

// Reads data-file bytes into a table as a load reads them (same rows, same order), and nothing else: no file,
// setting or message is touched. A table the result calls incomplete holds what could be read.
ParseResult ReadDataFileBytes(std::string_view bytes, bool rich, RecordTable &records);

// What a read of data-file bytes with the load's own checks finds, in the order the load checks.
enum class CheckedRead {
    Complete, // every record of the bytes is in the table
    TooLarge, // over kMaxDataFileBytes
    NotShiftJis, // UTF-8 text: a load asks to convert it first
    NoLineEnd, // no line end anywhere: no data file
    OtherFormat, // the header is the other mode's
    NotDataFile, // a header of neither format and no row the reader can place
    TooManyLines, // only the first 3000 data lines were read
    Truncated, // the data stops early (a NUL byte, a last line without a line end)
};

// Reads data-file bytes as a load of the file would, refusing what a load refuses, and nothing else: no
// file, setting or message is touched. A table the result calls incomplete holds what could be read. Given
// the article colour of now, a rich file's rows stored under another take it, as the load's colour step
// gives them.
CheckedRead ReadDataFileChecked(std::string_view bytes, bool rich, RecordTable &records,
    std::optional<COLORREF> articleColour = std::nullopt);

// The load's question for a data file saved as UTF-8 (path names it, whole is its text): asks to convert it,
// and on yes keeps the original beside it (its path in *kept) and gives the converted text. False, after
// saying why, when the user declined or the original could not be kept.
bool askToConvertUtf8(const QString &path, std::string_view whole, QWidget *parent, std::string &converted,
    QString *kept = nullptr);
