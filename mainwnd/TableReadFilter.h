#pragma once

// A month step leaves its write of the data file reading the table on a worker while the next page is filled
// and painted (see records/PendingWrite.h). Whatever the window's thread delivers next that is not purely
// visual (a key, a click, a drop, a timer, a call queued from a thread, a close) may change the table or use
// the mirror the worker is writing: it waits for that read first. Paints, and the moves, resizes, layout
// requests and polishes a repaint or a render sends, go through without the wait; none of this program's
// handlers for them touches the table or the mirror.
namespace tablereadfilter {

// Puts the filter on the application, once (again only for a new application object). Costs one atomic
// load an event while no read is pending.
void install();

} // namespace tablereadfilter
