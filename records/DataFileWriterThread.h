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

} // namespace writerthread
