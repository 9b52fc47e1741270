#pragma once

#include "records/DataFileWriter.h"
#include "records/RecordTable.h"

#include <string>

class QWidget;

// The album hand-over: what an album window writes into the main window before it calls SetDayImageList.
struct ImageListHandOver
{
    std::string imageList; // m_albumImageList: the date's whole list, empty when the album is empty
    int day = 1; // m_albumDay: 1-31, or 99 for the memo
    int month = 0; // m_albumMonth: 0-based
    int year = 0; // m_albumYear
};

struct SetDayImageListResult
{
    bool changed = false; // the tables hold the new list (false: refused, the table is full)
    int recordCountDelta = 0; // -1, 0 or +1: what happened to m_recordCount
    SaveResult save = SaveResult::Failed; // the mirror save (meaningful only when changed)
    bool outsideMerged = false; // another program's changes to the file were taken into both tables
};

// Puts the date's image list into the mirror and the working table (a record without article or images is
// removed, a missing one inserted in date order), adjusts recordCount and writes the data file from the
// mirror. When a new record is needed but a table holds 3000 records, nothing changes, nothing is written and
// the limit message is shown. A file another program changed meanwhile has its changes taken into both tables
// before the write (see OutsideChanges.h). The caller refreshes the page marks, the next-month window and
// thumbnails.
SetDayImageListResult SetDayImageList(RecordTable &records, RecordTable &mirror, int &recordCount,
    const ImageListHandOver &handOver, const DataFileTarget &target, QWidget *parent = nullptr);
