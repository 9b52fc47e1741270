#pragma once

#include <functional>

// The page write runs beside the window's thread on a thread made once and kept. The kernel starts a thread
// made afresh on its maker's core, so a new thread for every write took the window's core from it for the
// whole write (formatting a rich file and writing it: some milliseconds), while a kept thread that is woken
// goes to a core that is idle.
namespace writerthread {

// Runs work on the kept writer thread, or on a thread of its own while the kept one is busy: works handed in
// together never wait for each other. then runs after work on the same thread, once that thread can take
// work again: a caller that waits for then and hands in the next work finds the same thread. Neither may
// throw. The kept thread lasts as long as the process; whoever hands work in waits for it (for then) before
// anything the work uses goes away.
void start(std::function<void()> work, std::function<void()> then);

// Runs work on a kept helper thread, for a writer that shares its reading of the table out (see
// DataFileWriterParts.h): helpers are kept for the reason the writer is. Nobody waits for the work itself, so
// it must own what it uses (or learn from it that it is gone), and may not throw. Where no thread can be
// made, nothing is run: the writer does its share alone.
void lend(std::function<void()> work);

} // namespace writerthread
