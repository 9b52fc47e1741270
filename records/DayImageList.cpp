#include "records/DayImageList.h"

#include "platform/MessageBox.h"
#include "records/DataFileGate.h"
#include "records/RecordOps.h"

namespace {

enum class Change { None, Set, Remove, Insert };

Change changeFor(const RecordTable &table, int row, const std::string &list)
{
    if (row < 0)
        // An empty list for a date without a record leaves nothing to store.
        return list.empty() ? Change::None : Change::Insert;
    if (!list.empty() || !table[row][DayRecord::Plain].empty())
        return Change::Set;
    return Change::Remove;
}

int apply(RecordTable &table, int row, Change change, const DayRecord &fresh, const std::string &list)
{
    switch (change) {
    case Change::Set:
        table[row][DayRecord::Images] = list;
        return 0;
    case Change::Remove:
        RemoveRecordAt(table, row);
        return -1;
    case Change::Insert:
        return InsertDayRecord(table, fresh) ? 1 : 0;
    case Change::None:
        break;
    }
    return 0;
}

} // namespace

SetDayImageListResult SetDayImageList(RecordTable &records, RecordTable &mirror, int &recordCount,
    const ImageListHandOver &handOver, const DataFileTarget &target, QWidget *parent)
{
    SetDayImageListResult result;
    const int y = handOver.year;
    const int m = handOver.month + 1;
    const int d = handOver.day;
    const std::string &list = handOver.imageList;

    const int mirrorRow = FindDayRecord(mirror, y, m, d);
    const int recordsRow = FindDayRecord(records, y, m, d);
    const Change mirrorChange = changeFor(mirror, mirrorRow, list);
    const Change recordsChange = changeFor(records, recordsRow, list);

    // Both tables change or neither: a list that fits in one table but not the other would leave the file and
    // the page telling different stories.
    if ((mirrorChange == Change::Insert && mirror.count() >= RecordTable::kMaxRecords)
        || (recordsChange == Change::Insert && records.count() >= RecordTable::kMaxRecords)) {
        msgbox::show(
            QStringLiteral(u"データ数が3000件に達しているので、この日付の画像を登録できませんでした。\n\n"
                           u"新しい名前のデータファイルを作成してください\n"
                           u"メニューの「ファイルを開く／新規作成(Ctrl+O)」\n"
                           u"特定日は改めて登録する必要があります"),
            {}, msgbox::Buttons::Ok, msgbox::Icon::None, parent);
        return result;
    }

    const DayRecord fresh = MakeDayRecord(y, m, d, list);
    apply(mirror, mirrorRow, mirrorChange, fresh, list);
    result.recordCountDelta = apply(records, recordsRow, recordsChange, fresh, list);
    recordCount += result.recordCountDelta;
    result.changed = true;
    const datafilegate::Written written
        = datafilegate::write(mirror, target, datafilegate::Layout::Table, datafilegate::Asking::Ask, parent);
    result.save = written.save;
    if (written.merged) {
        // Outside a save the working table equals the mirror, and the page holds nothing typed (the caller
        // saves a modified page first), so both take the merged rows.
        for (int i = 0; i < RecordTable::kRows; ++i)
            if (!(records[i] == mirror[i]))
                records[i] = mirror[i];
        const int before = recordCount - result.recordCountDelta;
        recordCount = records.count();
        result.recordCountDelta = recordCount - before;
        result.outsideMerged = true;
    }
    return result;
}
