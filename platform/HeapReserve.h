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

} // namespace heapreserve
