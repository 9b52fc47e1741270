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
};

// The window's thread alone touches it.
std::optional<Held> &slot()
{
    static std::optional<Held> held;
    return held;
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

void hold(Id id, std::function<void()> end)
{
    settle();
    slot() = Held { id, std::move(end) };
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
    const QCoreApplication *app = QCoreApplication::instance();
    if ((app && QThread::currentThread() != app->thread()) || !slot())
        return;
    // Out of the slot before it runs: its boxes run an event loop, and what that loop does may settle too.
    const std::function<void()> end = std::move(slot()->end);
    slot().reset();
    end();
}

bool held()
{
    return slot().has_value();
}

} // namespace pendingwrite
