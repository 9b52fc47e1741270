#pragma once

#include "platform/Colorref.h"
#include "records/RecordTable.h"

#include <span>
#include <string>

class ProfileFile;
class QWidget;

// What the conversion between plain and rich needs of the main window besides its working table.
struct ConvertContext
{
    std::string &filePath; // m_FilePath (CP932): moved to the new file on success
    std::span<std::string> recentFiles; // m_recentFiles (newest first, up to 10): the old path is replaced
    ProfileFile &settings; // Hiyomi.INI: FilePath, "Recent File", the specific-day section
    std::string kijiFont {}; // m_KijiFont (face name as stored, CP932)
    int kijiFontSize = 12; // m_KijiFontSize (points)
    std::string memoFont {}; // m_MemoFont
    int memoFontSize = 12; // m_MemoFontSize
    COLORREF kijiCKongetsu = 0; // colour of the rich articles made from plain ones
    COLORREF headerColour = 0; // the article colour of m_currentColours, for the rich header
    QWidget *parent = nullptr; // owner of the message boxes
};

// Converts the current data file to rich (toRich 1) or to plain (toRich 0): writes records in the new format
// under the name with the other extension, keeps the old file as old path + ".rsv", and moves FilePath, the
// recent-file list and the specific-day section to the new path. To rich, records gets the rich articles
// made from the plain ones; to plain, column 5 is emptied. Returns true on success; false after its own
// message, with the old file, filePath, records and the settings as they were. The caller sets the window
// title and the cells' formats, and reloads.
bool ConvertDataFile(RecordTable &records, int toRich, const ConvertContext &ctx);

// The rich article a plain one becomes: the text (":::" as line breaks) in the given face, stored size and
// colour, as RTF with CR LF turned into ":::".
std::string richArticleFromPlain(
    const std::string &plain, const std::string &face, int size, COLORREF colour);
