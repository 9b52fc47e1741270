#include "records/DataFileWriterThread.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace writerthread {

namespace {

struct Writer
{
    std::condition_variable wake;
    std::function<void()> work;
};

struct Writers
{
    std::mutex mutex;
    // The thread that waits for work, if any. One is kept: a second, made while the first was busy, ends
    // once its work is done and the first waits again.
    Writer *idle = nullptr;
};

// Never destroyed: the kept thread waits on it until the process ends.
Writers &writers()
{
    static Writers *const w = new Writers;
    return *w;
}

void serve(Writers &all, std::unique_ptr<Writer> self)
{
    std::unique_lock lock(all.mutex);
    for (;;) {
        {
            const std::function<void()> work = std::move(self->work);
            self->work = nullptr;
            lock.unlock();
            work();
            // What the work held goes here, before the thread waits again.
        }
        lock.lock();
        if (all.idle)
            return;
        all.idle = self.get();
        self->wake.wait(lock, [&self] { return bool(self->work); });
    }
}

} // namespace

void start(std::function<void()> work)
{
    Writers &all = writers();
    const std::lock_guard lock(all.mutex);
    if (Writer *w = std::exchange(all.idle, nullptr)) {
        w->work = std::move(work);
        w->wake.notify_one();
        return;
    }
    auto w = std::make_unique<Writer>();
    w->work = std::move(work);
    std::thread([&all, w = std::move(w)]() mutable { serve(all, std::move(w)); }).detach();
}

} // namespace writerthread
