#include "records/PendingWrite.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <optional>
#include <utility>

namespace pendingwrite {

namespace {

struct Held
{
    Id id;
    std::function<void()> end;
    std::function<void()> tableRead;
};

// The window's thread alone touches it.
std::optional<Held> &slot()
{
    static std::optional<Held> held;
    return held;
}

// Set while the held write's table read has not been waited for. Looked at before every event the window's
// thread delivers, so it is kept apart from the slot and cheap to load.
std::atomic<bool> &unread()
{
    static std::atomic<bool> flag { false };
    return flag;
}

bool onWindowThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void settleIf(Id id)
{
    if (slot() && slot()->id == id)
        settle();
}

} // namespace

Id newId()
{
    static std::atomic<Id> next { 1 };
    return next++;
}

void hold(Id id, std::function<void()> end, std::function<void()> tableRead)
{
    settle();
    const bool reading = static_cast<bool>(tableRead);
    slot() = Held { id, std::move(end), std::move(tableRead) };
    unread().store(reading, std::memory_order_release);
}

void wake(Id id)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [id] { settleIf(id); }, Qt::QueuedConnection);
}

void settle()
{
    // The held write belongs to the window's thread; a worker that loads has nothing of it.
    if (!onWindowThread() || !slot())
        return;
    // Ending waits for the whole write anyway; this thread first takes its share of the reading that is left.
    waitTableRead();
    // Out of the slot before it runs: its boxes run an event loop, and what that loop does may settle too.
    const std::function<void()> end = std::move(slot()->end);
    slot().reset();
    end();
}

bool held()
{
    return slot().has_value();
}

bool readingTable()
{
    return unread().load(std::memory_order_acquire);
}

void waitTableRead()
{
    if (!readingTable() || !onWindowThread())
        return;
    // Cleared first: the wait is waited once, and nothing it runs comes back here.
    unread().store(false, std::memory_order_release);
    if (slot() && slot()->tableRead)
        slot()->tableRead();
}

} // namespace pendingwrite
