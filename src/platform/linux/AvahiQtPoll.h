#pragma once

#include <avahi-common/watch.h>

// Avahi's main-loop hooks on Qt's event loop: a watch is a pair of QSocketNotifiers, a timeout a
// single-shot QTimer. Every callback runs on the thread that made the adapter. Watches and
// timeouts left over are freed with the adapter, so it must outlive every Avahi object made on it.
class AvahiQtPoll
{
public:
    AvahiQtPoll();
    ~AvahiQtPoll();
    AvahiQtPoll(const AvahiQtPoll &) = delete;
    AvahiQtPoll &operator=(const AvahiQtPoll &) = delete;

    const AvahiPoll *api() const { return &m_api; }

    // Watches and timeouts not yet freed, for tests.
    int liveWatches() const { return m_watches; }
    int liveTimeouts() const { return m_timeouts; }

private:
    friend struct AvahiQtPollAccess;
    AvahiPoll m_api;
    int m_watches = 0;
    int m_timeouts = 0;
    struct AvahiWatch *m_firstWatch = nullptr;
    struct AvahiTimeout *m_firstTimeout = nullptr;
};
