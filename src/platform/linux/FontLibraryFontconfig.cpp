#include "platform/FontLibrary.h"

#include <fontconfig/fontconfig.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace FontLibrary {

namespace {

struct Reading
{
    std::mutex mutex;
    std::condition_variable finished;
    bool started = false;
    bool done = false;
};

// Never destroyed: a reading still under way on a slow disk may outlive main (a launch that
// hands its links over and leaves).
Reading &reading()
{
    static auto *state = new Reading;
    return *state;
}

void read()
{
    // The configuration Qt's font database uses is the library's current one: read it now, and
    // turn its rescan interval to 0, which switches the looks off.
    if (!FcInit())
        return;
    if (FcConfig *config = FcConfigGetCurrent())
        FcConfigSetRescanInterval(config, 0);
}

void markDone(Reading &state)
{
    const std::lock_guard lock(state.mutex);
    state.done = true;
    state.finished.notify_all();
}

} // namespace

void readInBackground()
{
    Reading &state = reading();
    {
        const std::lock_guard lock(state.mutex);
        if (std::exchange(state.started, true))
            return;
    }
    // Detached: nothing but the first font waits for it, and the process may end before it does.
    std::thread([&state] {
        read();
        markDone(state);
    }).detach();
}

void settle()
{
    Reading &state = reading();
    std::unique_lock lock(state.mutex);
    if (!std::exchange(state.started, true)) {
        lock.unlock();
        read();
        markDone(state);
        return;
    }
    state.finished.wait(lock, [&state] { return state.done; });
}

bool rescans()
{
    FcConfig *config = FcConfigGetCurrent();
    return config && FcConfigGetRescanInterval(config) != 0;
}

} // namespace FontLibrary
