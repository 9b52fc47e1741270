#include "records/DayImageList.h"

SetDayImageListResult SetDayImageList(RecordTable &, RecordTable &, int &, const ImageListHandOver &,
                                      const DataFileTarget &, QWidget *)
{
    return {};
}
