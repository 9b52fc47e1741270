#include "records/DataFileWriterThread.h"

#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>
#include <utility>

namespace writerthread {

namespace {

struct Writer
{
    std::binary_semaphore wake { 0 };
    std::function<void()> work;
    std::function<void()> then;
};

struct Writers
{
    std::mutex mutex;
    // The thread that waits for work, if any. One is kept: a second, made while the first was busy, ends
    // once its work is done and the first waits again.
    Writer *idle = nullptr;
};

// Never destroyed: the writer threads use it until the process ends.
Writers &writers()
{
    static Writers *const w = new Writers;
    return *w;
}

void serve(Writers &all, std::unique_ptr<Writer> self)
{
    for (;;) {
        std::function<void()> then = std::move(self->then);
        self->then = nullptr;
        {
            const std::function<void()> work = std::move(self->work);
            self->work = nullptr;
            work();
            // What the work held goes here, before the thread waits again.
        }
        bool kept = false;
        {
            const std::lock_guard lock(all.mutex);
            if (!all.idle) {
                all.idle = self.get();
                kept = true;
            }
        }
        // Once this thread can take work again: whoever then lets go and hands in the next work finds it.
        then();
        then = nullptr;
        if (!kept)
            return;
        // Its next work is handed in before the wake.
        self->wake.acquire();
    }
}

} // namespace

void start(std::function<void()> work, std::function<void()> then)
{
    Writers &all = writers();
    std::unique_lock lock(all.mutex);
    if (Writer *w = std::exchange(all.idle, nullptr)) {
        w->work = std::move(work);
        w->then = std::move(then);
        lock.unlock();
        // Woken once the lock is free: it would otherwise wake only to wait for the lock the caller holds.
        w->wake.release();
        return;
    }
    lock.unlock();
    auto w = std::make_unique<Writer>();
    w->work = std::move(work);
    w->then = std::move(then);
    std::thread([&all, w = std::move(w)]() mutable { serve(all, std::move(w)); }).detach();
}

} // namespace writerthread
