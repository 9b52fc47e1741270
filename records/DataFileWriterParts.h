#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

// The writer's reading of the table in parts (what else is learnt from the table beside the file's text),
// shared out among the threads that can take one: the writer once its text is made, a helper it lends, and
// the window's thread once it would otherwise only wait for the table to be read. Each part runs once, on
// whichever thread takes it first.
class TableParts
{
public:
    // The parts to be run: from now on any thread that helps takes them. Once only.
    void open(std::vector<std::function<void()>> parts);
    // No part is taken from now on (by anyone); returns once every part taken has run. Called by the thread
    // that opens, before what the parts use goes away, and called even when it never opened (it threw
    // first), so that no helper waits on. Again, it does nothing more.
    void close();

    // Runs parts until none is left to take. A part that throws is kept for rethrow(), the others run on.
    // Called before open(), it waits for open() or close().
    void help();
    // Once closed: rethrows what a part threw, if one did.
    void rethrow();

private:
    enum State { Waiting, Open, Closed };
    std::atomic<int> m_state { Waiting };
    std::vector<std::function<void()>> m_parts;
    std::atomic<int> m_next { 0 };
    std::atomic<int> m_done { 0 };
    std::mutex m_errorLock;
    std::exception_ptr m_error;
};
