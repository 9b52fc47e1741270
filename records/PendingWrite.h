#pragma once

#include <functional>

// A month step shows the next page while its write of the data file is still going on a worker (a rich file
// near the limit takes longer to write and sync than the page takes to fill). That write is held here until
// it is ended on the window's thread: by the event loop as soon as the worker is done, or earlier by anything
// that reads or writes the data file or changes the table the write came from. Ending it tells its outcome
// (a failure puts the page back to modified) and takes in a change another program made meanwhile, so no
// two writes of the file cross and none goes untold.
//
// The step does not even wait for the worker to have read the table: the page is filled and painted
// meanwhile. Until that read is over, the table the write came from is not changed, nor what the worker
// writes as it reads (the window's mirror) touched: whatever would, waits for the read first (waitTableRead).
namespace pendingwrite {

using Id = unsigned long long;

Id newId();
// Holds the write id until settle(); end runs on the window's thread and tells what became of it. A write
// still held is ended first. tableRead, when given, returns once the write no longer reads its table nor
// writes what it learns from it; until waitTableRead() has run it, the table counts as still being read.
void hold(Id id, std::function<void()> end, std::function<void()> tableRead = {});
// From the worker, when its write is done: the window's thread ends it when its event loop next runs.
void wake(Id id);
// Ends the write held, if any (waiting for its worker); a no-op while that write's end is running.
void settle();
bool held();

// True while the held write may still be reading its table: one atomic load.
bool readingTable();
// On the window's thread, before the table or the mirror changes or the mirror is read: returns once the held
// write no longer reads the table (at once when no write is held, or its read was waited for already).
void waitTableRead();

} // namespace pendingwrite
