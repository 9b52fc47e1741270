#include "platform/FontConfigWarmUp.h"

#include <dlfcn.h>
#include <thread>

namespace {

// Joins at the end of the program too, so a start that ends early never leaves the thread running.
struct Worker
{
    std::thread thread;
    ~Worker()
    {
        if (thread.joinable())
            thread.join();
    }
};

Worker &worker()
{
    static Worker w;
    return w;
}

} // namespace

namespace fontconfigwarmup {

void start()
{
    if (worker().thread.joinable())
        return;
    // The font library comes with Qt's GUI library; it is looked up, not linked, so the program depends on
    // nothing more. Its initialisation is safe to race: a second caller waits or keeps the first result.
    using Init = int (*)();
    const auto init = reinterpret_cast<Init>(::dlsym(RTLD_DEFAULT, "FcInit"));
    if (!init)
        return;
    worker().thread = std::thread([init] { init(); });
}

void finish()
{
    if (worker().thread.joinable())
        worker().thread.join();
}

} // namespace fontconfigwarmup
