#include "records/DataFileLoader.h"

LoadResult LoadPlainDataFile(RecordTable &, RecordTable &, int &, const LoadContext &) { return LoadResult::ReadFailed; }
LoadResult LoadRichDataFile(RecordTable &, RecordTable &, int &, const LoadContext &, const RichColourState &)
{
    return LoadResult::ReadFailed;
}
