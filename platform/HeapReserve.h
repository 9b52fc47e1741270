#pragma once

#include <cstddef>

// A data file near its limit fills some twenty megabytes of fresh memory at start (its bytes, the table and
// the table's mirror). Taken from the system a 4 KB page at a time, every page is a fault of its own, and
// on a virtual machine those faults cost more than reading and parsing the file. The heap is grown once,
// ahead of the load, into memory the system may back with huge pages; what the load frees stays in the
// heap for the next load and save instead of going back and being faulted in again.
namespace heapreserve {

// Makes room for about this many bytes of allocations; does nothing once room has been made. Never fails:
// without it the allocations are only slower.
void reserve(std::size_t bytes);

// The rest of the start up to the first painted page (the record tables, the cells, the window's image)
// touches megabytes of fresh heap too, a fault a page on the window's thread. The heap is grown by `bytes`
// now, and a thread of its own touches those pages ahead of the window's thread, which then finds them
// mapped. The touch leaves every byte as it is, so the two threads may meet on a page, and where the system
// locks a fault's own mapping only, it never holds the window's thread back from mapping libraries or fonts
// meanwhile. Until endWarmUp(), memory the start frees stays in the heap. Does nothing after its first call.
void warmUp(std::size_t bytes);

// The start is over: the warm-up's thread is stopped and joined (it is done by then, or within a page),
// and the heap gives memory back and grows as it did before.
void endWarmUp();

} // namespace heapreserve
