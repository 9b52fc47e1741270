#include "records/DataFileWriterThread.h"

#include <exception>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>
#include <utility>
#include <vector>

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

struct Helper
{
    std::binary_semaphore wake { 0 };
    std::function<void()> work;
};

struct Helpers
{
    std::mutex mutex;
    std::vector<Helper *> idle;
};

// As many as writers at once lend work to are kept waiting; one made beyond them ends when done.
constexpr std::size_t kKeptHelpers = 2;

// Never destroyed, as the writers.
Helpers &helpers()
{
    static Helpers *const h = new Helpers;
    return *h;
}

void help(Helpers &all, std::unique_ptr<Helper> self)
{
    for (;;) {
        {
            const std::function<void()> work = std::move(self->work);
            self->work = nullptr;
            work();
        }
        {
            const std::lock_guard lock(all.mutex);
            if (all.idle.size() >= kKeptHelpers)
                return;
            all.idle.push_back(self.get());
        }
        self->wake.acquire();
    }
}

} // namespace

void lend(std::function<void()> work)
{
    Helpers &all = helpers();
    std::unique_lock lock(all.mutex);
    if (!all.idle.empty()) {
        Helper *h = all.idle.back();
        all.idle.pop_back();
        h->work = std::move(work);
        lock.unlock();
        h->wake.release();
        return;
    }
    lock.unlock();
    try {
        auto h = std::make_unique<Helper>();
        h->work = std::move(work);
        std::thread([&all, h = std::move(h)]() mutable { help(all, std::move(h)); }).detach();
    } catch (const std::exception &) {
        // No thread to be had (or no memory for one): the writer does the work alone.
    }
}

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
