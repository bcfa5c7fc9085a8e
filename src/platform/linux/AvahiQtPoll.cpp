#include "platform/linux/AvahiQtPoll.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <limits>

#include <poll.h>
#include <sys/time.h>

#include <memory>

// Avahi may free a watch or timeout from inside its own callback. Deleting the notifier or timer
// that is emitting would pull it out from under Qt, so a free during a callback only marks the
// object, and the dispatcher deletes it once the callback has returned.
struct AvahiWatch
{
    AvahiQtPoll *poll = nullptr;
    int fd = -1;
    AvahiWatchEvent wanted = AvahiWatchEvent(0);
    AvahiWatchEvent happened = AvahiWatchEvent(0);
    AvahiWatchCallback callback = nullptr;
    void *userdata = nullptr;
    std::unique_ptr<QSocketNotifier> read;
    std::unique_ptr<QSocketNotifier> write;
    bool dispatching = false;
    bool freed = false;
    AvahiWatch *prev = nullptr;
    AvahiWatch *next = nullptr;
};

struct AvahiTimeout
{
    AvahiQtPoll *poll = nullptr;
    AvahiTimeoutCallback callback = nullptr;
    void *userdata = nullptr;
    QTimer timer;
    bool dispatching = false;
    bool freed = false;
    AvahiTimeout *prev = nullptr;
    AvahiTimeout *next = nullptr;
};

struct AvahiQtPollAccess
{
    static AvahiQtPoll *of(const AvahiPoll *api) { return static_cast<AvahiQtPoll *>(api->userdata); }

    static void link(AvahiWatch *w)
    {
        AvahiQtPoll *p = w->poll;
        w->next = p->m_firstWatch;
        if (w->next)
            w->next->prev = w;
        p->m_firstWatch = w;
        ++p->m_watches;
    }
    static void unlink(AvahiWatch *w)
    {
        AvahiQtPoll *p = w->poll;
        (w->prev ? w->prev->next : p->m_firstWatch) = w->next;
        if (w->next)
            w->next->prev = w->prev;
        --p->m_watches;
    }
    static void link(AvahiTimeout *t)
    {
        AvahiQtPoll *p = t->poll;
        t->next = p->m_firstTimeout;
        if (t->next)
            t->next->prev = t;
        p->m_firstTimeout = t;
        ++p->m_timeouts;
    }
    static void unlink(AvahiTimeout *t)
    {
        AvahiQtPoll *p = t->poll;
        (t->prev ? t->prev->next : p->m_firstTimeout) = t->next;
        if (t->next)
            t->next->prev = t->prev;
        --p->m_timeouts;
    }

    // What poll(2) says of the descriptor now, among what was asked for; errors and hang-ups are
    // always told, as poll(2) does.
    static AvahiWatchEvent pending(AvahiWatch *w)
    {
        pollfd p { w->fd, short(w->wanted), 0 };
        if (::poll(&p, 1, 0) <= 0)
            return AvahiWatchEvent(0);
        return AvahiWatchEvent(p.revents & (w->wanted | AVAHI_WATCH_ERR | AVAHI_WATCH_HUP));
    }

    // Each notifier tells its own direction (with errors and hang-ups), so a descriptor ready
    // both ways is not handed the same event twice.
    static void dispatch(AvahiWatch *w, AvahiWatchEvent direction)
    {
        AvahiWatchEvent events = AvahiWatchEvent(pending(w) & (direction | AVAHI_WATCH_ERR | AVAHI_WATCH_HUP));
        // The notifier fired, so something was there; a reader may have drained it meanwhile.
        if (!events)
            events = direction;
        w->happened = events;
        w->dispatching = true;
        w->callback(w, w->fd, events, w->userdata);
        w->dispatching = false;
        w->happened = AvahiWatchEvent(0);
        if (w->freed)
            delete w;
    }

    static void arm(AvahiWatch *w)
    {
        w->read->setEnabled(w->wanted & AVAHI_WATCH_IN);
        w->write->setEnabled(w->wanted & AVAHI_WATCH_OUT);
    }

    static AvahiWatch *watchNew(
        const AvahiPoll *api, int fd, AvahiWatchEvent event, AvahiWatchCallback callback, void *userdata)
    {
        auto *w = new AvahiWatch;
        w->poll = of(api);
        w->fd = fd;
        w->wanted = event;
        w->callback = callback;
        w->userdata = userdata;
        w->read = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        w->write = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
        QObject::connect(w->read.get(), &QSocketNotifier::activated, [w] { dispatch(w, AVAHI_WATCH_IN); });
        QObject::connect(w->write.get(), &QSocketNotifier::activated, [w] { dispatch(w, AVAHI_WATCH_OUT); });
        arm(w);
        link(w);
        return w;
    }

    static void watchUpdate(AvahiWatch *w, AvahiWatchEvent event)
    {
        w->wanted = event;
        arm(w);
    }

    static AvahiWatchEvent watchGetEvents(AvahiWatch *w) { return w->happened; }

    static void watchFree(AvahiWatch *w)
    {
        unlink(w);
        w->read->setEnabled(false);
        w->write->setEnabled(false);
        if (w->dispatching)
            w->freed = true;
        else
            delete w;
    }

    // Avahi's times are absolute, on the wall clock of gettimeofday().
    static void schedule(AvahiTimeout *t, const timeval *tv)
    {
        if (!tv) {
            t->timer.stop();
            return;
        }
        timeval now;
        gettimeofday(&now, nullptr);
        const qint64 ms = (qint64(tv->tv_sec) - now.tv_sec) * 1000 + (qint64(tv->tv_usec) - now.tv_usec + 999) / 1000;
        t->timer.start(int(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max())));
    }

    static AvahiTimeout *timeoutNew(
        const AvahiPoll *api, const timeval *tv, AvahiTimeoutCallback callback, void *userdata)
    {
        auto *t = new AvahiTimeout;
        t->poll = of(api);
        t->callback = callback;
        t->userdata = userdata;
        t->timer.setSingleShot(true);
        t->timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&t->timer, &QTimer::timeout, [t] {
            t->dispatching = true;
            t->callback(t, t->userdata);
            t->dispatching = false;
            if (t->freed)
                delete t;
        });
        link(t);
        schedule(t, tv);
        return t;
    }

    static void timeoutUpdate(AvahiTimeout *t, const timeval *tv) { schedule(t, tv); }

    static void timeoutFree(AvahiTimeout *t)
    {
        unlink(t);
        t->timer.stop();
        if (t->dispatching)
            t->freed = true;
        else
            delete t;
    }
};

AvahiQtPoll::AvahiQtPoll()
{
    m_api.userdata = this;
    m_api.watch_new = &AvahiQtPollAccess::watchNew;
    m_api.watch_update = &AvahiQtPollAccess::watchUpdate;
    m_api.watch_get_events = &AvahiQtPollAccess::watchGetEvents;
    m_api.watch_free = &AvahiQtPollAccess::watchFree;
    m_api.timeout_new = &AvahiQtPollAccess::timeoutNew;
    m_api.timeout_update = &AvahiQtPollAccess::timeoutUpdate;
    m_api.timeout_free = &AvahiQtPollAccess::timeoutFree;
}

AvahiQtPoll::~AvahiQtPoll()
{
    // Whatever Avahi left behind: nothing can call into it once the adapter is gone.
    while (m_firstWatch)
        AvahiQtPollAccess::watchFree(m_firstWatch);
    while (m_firstTimeout)
        AvahiQtPollAccess::timeoutFree(m_firstTimeout);
}
