#pragma once

#include "records/DataFileLoader.h"
#include "records/RecordTable.h"
#include "tokuteibi/TokuteibiEntry.h"

#include <QString>
#include <string>

class ProfileFile;
class QWidget;

// What the reload of a page needs of the main window besides its tables.
struct ReloadContext
{
    std::string &filePath; // m_FilePath (CP932 bytes); the loader's first-run road changes it
    QString appFolder; // m_appFolder
    ProfileFile &settings; // Hiyomi.INI
    int richMode = 0; // m_RichMode: which loader, and the format the version step writes
    // The rich loader's colour step; its colour of now heads the version step's rewrite.
    RichColourState colours;
    QWidget *parent = nullptr;
};

struct ReloadResult
{
    LoadResult load = LoadResult::Loaded;
    // The specific-day section was empty while the data file has specific-day records, and it has been
    // rebuilt from them: the caller shows repairMessage() once the page is filled.
    bool sectionRepaired = false;
    // The version step could not write the data file: the caller fills no cell (the next reload tries again).
    bool stopFill = false;
};

// The reload road of the main page: loads the data file by mode, repairs an empty specific-day section from
// the data file's specific-day records, reads the section into the table and the exclusion index, takes the
// entries' articles from the records, and takes the one-time version step (notice, one-off days marked in
// the data file, version number written).
ReloadResult reloadPageTables(RecordTable &records, RecordTable &mirror, int &recordCount,
    TokuteibiTable &tokuteibi, JogaiTable &jogai, ReloadContext &ctx);

// The message (caption repairCaption(), OK, information icon) shown after the page of a repaired section is
// filled.
QString repairMessage();
QString repairCaption();
void showRepairMessage(QWidget *parent = nullptr);

// The version notice (caption "ヒヨミ！ v12.1", OK, no icon).
QString versionNotice();

// The version this program writes to "Version"/"Number".
inline constexpr int kVersionNumber = 1210;
