#include "platform/FontLibrary.h"

#include <QObject>
#include <QPointer>

#include <fontconfig/fontconfig.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace FontLibrary {

namespace {

struct Waiter
{
    QPointer<QObject> receiver;
    std::function<void()> then;
};

struct Reading
{
    std::mutex mutex;
    std::condition_variable finished;
    bool started = false;
    bool done = false;
    std::vector<Waiter> waiters;
    // Lives on the main thread, where the reading's end is told; made with the reading.
    QObject *mainThread = nullptr;
};

// Never destroyed, nor what it holds: a reading still under way on a slow disk may outlive main
// (a launch that hands its links over and leaves), and tell its end after the application.
Reading &reading()
{
    static auto *state = new Reading;
    return *state;
}

// On the main thread: each waiter whose receiver is still there.
void tellWaiters()
{
    Reading &state = reading();
    std::vector<Waiter> waiters;
    {
        const std::lock_guard lock(state.mutex);
        waiters.swap(state.waiters);
    }
    for (const Waiter &waiter : waiters) {
        if (waiter.receiver)
            waiter.then();
    }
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
    if (!state.waiters.empty() && state.mainThread)
        QMetaObject::invokeMethod(state.mainThread, &tellWaiters, Qt::QueuedConnection);
}

} // namespace

void readInBackground()
{
    Reading &state = reading();
    {
        const std::lock_guard lock(state.mutex);
        if (std::exchange(state.started, true))
            return;
        state.mainThread = new QObject;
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

bool isRead()
{
    Reading &state = reading();
    const std::lock_guard lock(state.mutex);
    return state.done;
}

void whenRead(QObject *receiver, std::function<void()> then)
{
    Reading &state = reading();
    {
        const std::lock_guard lock(state.mutex);
        // Without a reading in the background there is nothing to wait for but the one here.
        if (!state.done && state.mainThread) {
            state.waiters.push_back({ receiver, std::move(then) });
            return;
        }
    }
    settle();
    then();
}

bool rescans()
{
    FcConfig *config = FcConfigGetCurrent();
    return config && FcConfigGetRescanInterval(config) != 0;
}

} // namespace FontLibrary
