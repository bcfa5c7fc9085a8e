#include "platform/linux/XConnection.h"

#include <xcb/screensaver.h>
#include <xcb/sync.h>
#include <xcb/xcbext.h>
#include <xcb/xinput.h>

#include <QAbstractEventDispatcher>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <time.h>
#include <utility>

Q_LOGGING_CATEGORY(lcX11, "zy.x11", QtWarningMsg)

namespace {

constexpr qint64 retryIntervalMs = 60'000;
constexpr int connectTimeoutMs = 1000;
// Every key press anywhere would wake Zy while it watches the keyboard, so it watches only while
// somebody keeps asking, and stops this long after the last question.
constexpr int keyWatchLingerMs = 60'000;
// Bounds of the sleep before a batch's answer is read: a poll is late by that much at most.
constexpr qint64 minBatchPauseUs = 20;
constexpr qint64 maxBatchPauseUs = 2'000;
// Reading an answer that is all there takes a few microseconds; one more wake-up takes longer.
constexpr qint64 batchReadNs = 60'000;
// The idle counters' alarms fire when the user has stopped for this long and at the next input,
// so typing costs nothing and a pause costs two events. Below it the idle time reads as 0: the
// thresholds that use it are several seconds.
constexpr qint64 idleThresholdMs = 1000;
// A followed window that changes its properties more often than this for a few seconds in a row
// would wake Zy all the time; its property changes are no longer followed.
constexpr int chattyEventsPerSecond = 4;
// How fast the server's clock may drift from ours (a server on another machine): a gap between
// the two clocks measured long ago is trusted less by this much, in parts per million.
constexpr qint64 clockDriftPpm = 100;
constexpr int chattySeconds = 3;

const char *const atomNames[] = {
#define ZY_X11_ATOM_NAME(name, text) text,
    ZY_X11_ATOMS(ZY_X11_ATOM_NAME)
#undef ZY_X11_ATOM_NAME
};

qint64 counterValue(const xcb_sync_int64_t &value)
{
    return qint64(quint64(quint32(value.hi)) << 32 | value.lo);
}

} // namespace

namespace XReplies {

namespace {

size_t padded(size_t length)
{
    return (length + 3) & ~size_t(3);
}

template <typename T> T readAt(const uint8_t *bytes, size_t at)
{
    T value {};
    std::memcpy(&value, bytes + at, sizeof value);
    return value;
}

} // namespace

QHash<QByteArray, quint32> systemCounters(const uint8_t *reply, size_t size)
{
    QHash<QByteArray, quint32> counters;
    if (size < 32)
        return counters;
    const auto count = readAt<uint32_t>(reply, 8);
    size_t at = 32;
    // Each entry: counter (4), resolution (8), name length (2), the name, padded to 4 bytes.
    for (uint32_t i = 0; i < count && size - at >= 14; ++i) {
        const auto counter = readAt<quint32>(reply, at);
        const auto nameLength = readAt<uint16_t>(reply, at + 12);
        const size_t entry = padded(14 + size_t(nameLength));
        if (entry > size - at)
            break;
        counters.insert(QByteArray(reinterpret_cast<const char *>(reply + at + 14), nameLength), counter);
        at += entry;
    }
    return counters;
}

std::optional<uint16_t> masterKeyboard(const uint8_t *reply, size_t size)
{
    if (size < 32)
        return std::nullopt;
    const auto count = readAt<uint16_t>(reply, 8);
    size_t at = 32;
    std::optional<uint16_t> found;
    int keyboards = 0;
    // Each device: id, type, attachment, class count, name length (2 each), enabled, pad, the
    // name padded to 4 bytes, then its classes, each with its length in 4-byte units.
    for (uint16_t i = 0; i < count; ++i) {
        if (size - at < 12)
            return std::nullopt;
        const auto id = readAt<uint16_t>(reply, at);
        const auto type = readAt<uint16_t>(reply, at + 2);
        const auto classes = readAt<uint16_t>(reply, at + 6);
        size_t next = at + 12 + padded(readAt<uint16_t>(reply, at + 8));
        for (uint16_t c = 0; c < classes; ++c) {
            if (next > size || size - next < 4)
                return std::nullopt;
            const auto length = readAt<uint16_t>(reply, next + 2);
            if (length == 0)
                return std::nullopt;
            next += size_t(length) * 4;
        }
        if (next > size)
            return std::nullopt;
        if (type == XCB_INPUT_DEVICE_TYPE_MASTER_KEYBOARD) {
            found = id;
            ++keyboards;
        }
        at = next;
    }
    return keyboards == 1 ? found : std::nullopt;
}

} // namespace XReplies

std::vector<quint32> XProperty::items() const
{
    std::vector<quint32> values;
    // An empty property is legal; an empty vector has no storage to copy into.
    if (format != 32 || bytes.size() < 4)
        return values;
    values.resize(size_t(bytes.size()) / 4);
    std::memcpy(values.data(), bytes.constData(), values.size() * 4);
    return values;
}

std::optional<quint32> XProperty::first() const
{
    if (format != 32 || bytes.size() < 4)
        return std::nullopt;
    quint32 value = 0;
    std::memcpy(&value, bytes.constData(), 4);
    return value;
}

XConnection::XConnection(bool enabled, QObject *parent, bool idleAlarms)
    : QObject(parent)
    , m_enabled(enabled)
    , m_idleAlarms(idleAlarms)
{
    m_clock.start();
    // A server that dies just as a request goes out would otherwise end the whole program with
    // SIGPIPE; ignored, the write fails and the connection is dropped like any other loss. A
    // handler the program set itself is left alone.
    struct sigaction current
    {
    };
    if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        ::signal(SIGPIPE, SIG_IGN);
    m_retryTimer = new QTimer(this);
    m_retryTimer->setSingleShot(true);
    m_retryTimer->setInterval(int(retryIntervalMs));
    QObject::connect(m_retryTimer, &QTimer::timeout, this, [this] { ensureConnected(); });
    m_keyWatchTimer = new QTimer(this);
    m_keyWatchTimer->setSingleShot(true);
    m_keyWatchTimer->setInterval(keyWatchLingerMs);
    m_keyWatchTimer->setTimerType(Qt::VeryCoarseTimer);
    QObject::connect(m_keyWatchTimer, &QTimer::timeout, this, [this] { selectKeyPresses(false); });
    // An idle reading is good for the rest of the current pass of the event loop only: the
    // tick that polled may ask for the idle time next, a later tick asks the server.
    if (auto *dispatcher = QAbstractEventDispatcher::instance(thread()))
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { m_idleAge.invalidate(); });
    if (m_enabled)
        connect();
}

XConnection::~XConnection()
{
    delete m_notifier;
    if (m_connection)
        xcb_disconnect(m_connection);
}

std::shared_ptr<XConnection> XConnection::shared(bool enabled)
{
    // Not owned here: the connection goes with the last facility that holds it.
    static std::weak_ptr<XConnection> alive;
    if (std::shared_ptr<XConnection> existing = alive.lock())
        return existing;
    auto made = std::make_shared<XConnection>(enabled);
    alive = made;
    return made;
}

bool XConnection::ensureConnected()
{
    if (m_connection)
        return true;
    if (!m_enabled || (m_sinceAttempt.isValid() && !m_sinceAttempt.hasExpired(retryIntervalMs)))
        return false;
    return connect();
}

bool XConnection::connect()
{
    m_sinceAttempt.start();
    ++m_connectAttempts;
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        logOnce("connect", QStringLiteral("cannot connect to the X display; trying again in a minute"));
        m_retryTimer->start();
        return false;
    }
    const xcb_setup_t *setup = xcb_get_setup(c);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        xcb_disconnect(c);
        m_retryTimer->start();
        return false;
    }
    m_connection = c;
    m_root = screens.data->root;

    // Everything the facilities need is asked for at once, then collected: one round trip.
    const QDeadlineTimer deadline(connectTimeoutMs);
    xcb_prefetch_extension_data(c, &xcb_screensaver_id);
    xcb_prefetch_extension_data(c, &xcb_input_id);
    if (m_idleAlarms)
        xcb_prefetch_extension_data(c, &xcb_sync_id);
    std::array<xcb_intern_atom_cookie_t, atomCount> cookies {};
    for (int i = 0; i < atomCount; ++i)
        cookies[i] = xcb_intern_atom(c, 0, uint16_t(std::strlen(atomNames[i])), atomNames[i]);
    for (int i = 0; i < atomCount; ++i) {
        XReply<xcb_intern_atom_reply_t> reply(
            static_cast<xcb_intern_atom_reply_t *>(waitForReply(cookies[i].sequence, deadline)));
        if (!m_connection)
            return false;
        m_atoms[i] = reply ? reply->atom : XCB_NONE;
    }
    if (std::find(m_atoms.begin(), m_atoms.end(), XCB_NONE) != m_atoms.end()) {
        // Interning never fails on a working server; this one is too slow to be useful now.
        drop("no answer");
        return false;
    }
    {
        // The extension answers came before the atoms' answers, so these do not wait. Then the
        // versions, the master devices and the server's counters, asked at once.
        const xcb_query_extension_reply_t *saver = xcb_get_extension_data(c, &xcb_screensaver_id);
        m_hasScreenSaver = saver && saver->present;
        const xcb_query_extension_reply_t *input = xcb_get_extension_data(c, &xcb_input_id);
        const xcb_query_extension_reply_t *sync = m_idleAlarms ? xcb_get_extension_data(c, &xcb_sync_id) : nullptr;
        std::optional<unsigned> version, devices, syncVersion, counters;
        if (input && input->present) {
            m_xinputOpcode = input->major_opcode;
            version = xcb_input_xi_query_version(c, 2, 2).sequence;
            devices = xcb_input_xi_query_device(c, XCB_INPUT_DEVICE_ALL_MASTER).sequence;
        }
        if (sync && sync->present) {
            m_syncFirstEvent = sync->first_event;
            syncVersion = xcb_sync_initialize(c, 3, 1).sequence;
            counters = xcb_sync_list_system_counters(c).sequence;
        }
        const auto answer = [&](const std::optional<unsigned> &sequence) {
            return XReply<void>(sequence ? waitForReply(*sequence, deadline) : nullptr);
        };
        const auto versionReply = answer(version);
        const auto devicesReply = answer(devices);
        const auto syncVersionReply = answer(syncVersion);
        const auto countersReply = answer(counters);
        if (!m_connection)
            return false;
        const auto *inputVersion = static_cast<const xcb_input_xi_query_version_reply_t *>(versionReply.get());
        m_hasXInput2 = inputVersion && inputVersion->major_version >= 2;
        quint32 idleCounter = XCB_NONE, keyboardCounter = XCB_NONE;
        if (syncVersionReply && countersReply) {
            const auto *listed = static_cast<const xcb_sync_list_system_counters_reply_t *>(countersReply.get());
            const auto named = XReplies::systemCounters(
                static_cast<const uint8_t *>(countersReply.get()), 32 + size_t(listed->length) * 4);
            idleCounter = named.value(QByteArrayLiteral("IDLETIME"), XCB_NONE);
            // The core keyboard's own idle time goes back to 0 on key presses only.
            const auto *devicesListed = static_cast<const xcb_input_xi_query_device_reply_t *>(devicesReply.get());
            const auto keyboard = m_hasXInput2 && devicesListed
                ? XReplies::masterKeyboard(
                    static_cast<const uint8_t *>(devicesReply.get()), 32 + size_t(devicesListed->length) * 4)
                : std::nullopt;
            if (keyboard)
                keyboardCounter = named.value("DEVICEIDLETIME " + QByteArray::number(*keyboard), XCB_NONE);
        }
        followIdleCounters(idleCounter, keyboardCounter, deadline);
        if (!m_connection)
            return false;
    }

    const uint32_t rootEvents = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, m_root, XCB_CW_EVENT_MASK, &rootEvents);
    xcb_flush(c);

    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    QObject::connect(m_notifier, &QSocketNotifier::activated, this, &XConnection::readEvents);
    m_idleAge.invalidate();
    emit connected();
    return m_connection != nullptr;
}

void XConnection::drop(const char *why)
{
    if (!m_connection)
        return;
    logOnce("lost", QStringLiteral("lost the X connection (%1); trying again in a minute").arg(QLatin1String(why)));
    if (m_notifier) {
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    releaseIdleCounters();
    m_watched.clear();
    xcb_disconnect(m_connection);
    m_connection = nullptr;
    m_root = XCB_NONE;
    m_syncFirstEvent = 0;
    m_hasScreenSaver = false;
    m_hasXInput2 = false;
    m_keyWatch.invalidate();
    m_keyPressAt.reset();
    m_serverGap.reset();
    m_drainedAt.reset();
    m_keyWatchTimer->stop();
    m_idleAge.invalidate();
    m_sinceAttempt.start();
    m_retryTimer->start();
}

void XConnection::flush()
{
    if (m_connection && xcb_flush(m_connection) <= 0)
        drop("write failed");
}

void *XConnection::waitForReply(unsigned sequence, const QDeadlineTimer &deadline, bool justSent)
{
    if (!m_connection)
        return nullptr;
    flush();
    // Skipping the read that could only come back empty saves a system call per round trip.
    bool waitFirst = justSent;
    while (m_connection) {
        if (waitFirst) {
            waitFirst = false;
            pollfd descriptor { xcb_get_file_descriptor(m_connection), POLLIN, 0 };
            const qint64 left = deadline.remainingTime();
            ++m_socketWaits;
            if (::poll(&descriptor, 1, left < 0 ? replyTimeoutMs : int(qMin<qint64>(left, 60'000))) < 0
                && errno != EINTR) {
                drop("poll failed");
                return nullptr;
            }
        }
        void *reply = nullptr;
        xcb_generic_error_t *error = nullptr;
        if (xcb_poll_for_reply(m_connection, sequence, &reply, &error)) {
            // An error here is the expected kind: the window went away between two reads.
            std::free(error);
            if (!reply && xcb_connection_has_error(m_connection))
                drop("read failed");
            scheduleEventRead();
            return reply;
        }
        if (xcb_connection_has_error(m_connection)) {
            drop("read failed");
            return nullptr;
        }
        const qint64 left = deadline.remainingTime();
        if (left == 0) {
            xcb_discard_reply(m_connection, sequence);
            logOnce("timeout", QStringLiteral("the X server did not answer in time"));
            scheduleEventRead();
            return nullptr;
        }
        pollfd descriptor { xcb_get_file_descriptor(m_connection), POLLIN, 0 };
        ++m_socketWaits;
        const int ready = ::poll(&descriptor, 1, left < 0 ? replyTimeoutMs : int(qMin<qint64>(left, 60'000)));
        if (ready < 0 && errno != EINTR) {
            drop("poll failed");
            return nullptr;
        }
    }
    return nullptr;
}

void *XConnection::waitForBatch(unsigned sequence, int requests, const QDeadlineTimer &deadline)
{
    if (!m_connection)
        return nullptr;
    flush();
    QElapsedTimer sent;
    sent.start();
    qint64 &pauseUs = m_batchPauseUs[size_t(std::clamp(requests, 1, int(m_batchPauseUs.size()) - 1))];
    const qint64 leftUs = deadline.remainingTimeNSecs() / 1000;
    const qint64 sleptUs = leftUs < 0 ? pauseUs : std::min(pauseUs, leftUs);
    if (sleptUs > 0) {
        const timespec pause { 0, long(sleptUs) * 1000 };
        ::nanosleep(&pause, nullptr);
    }
    const quint64 waitsBefore = m_socketWaits;
    QElapsedTimer reading;
    reading.start();
    void *reply = waitForReply(sequence, deadline, sleptUs == 0);
    if (!m_connection || (!reply && deadline.hasExpired()))
        return reply; // a time-out says nothing about the usual pace
    // Answered without another wait: the pause was long enough, and may become a little shorter.
    // Otherwise the next one lasts as long as this answer took, and a quarter more.
    const bool whole = sleptUs > 0 && m_socketWaits == waitsBefore && reading.nsecsElapsed() < batchReadNs;
    const qint64 tookUs = sent.nsecsElapsed() / 1000;
    if (whole)
        pauseUs = std::max(minBatchPauseUs, pauseUs - pauseUs / 64);
    else
        pauseUs = std::clamp(tookUs + tookUs / 4, minBatchPauseUs, maxBatchPauseUs);
    return reply;
}

void XConnection::scheduleEventRead()
{
    // Waiting for a reply may have taken events off the socket, where the notifier no longer
    // sees them; handle them soon, outside the caller's work.
    if (m_readScheduled)
        return;
    m_readScheduled = true;
    QMetaObject::invokeMethod(this, &XConnection::readEvents, Qt::QueuedConnection);
}

void XConnection::readEvents()
{
    m_readScheduled = false;
    if (m_reading || !m_connection)
        return;
    m_reading = true;
    while (m_connection) {
        XReply<xcb_generic_event_t> event(xcb_poll_for_event(m_connection));
        if (!event)
            break;
        handleEvent(event.get());
    }
    m_reading = false;
    m_drainedAt = m_clock.elapsed();
    if (m_connection && xcb_connection_has_error(m_connection))
        drop("read failed");
}

void XConnection::readQueuedEvents()
{
    if (m_reading || !m_connection)
        return;
    m_reading = true;
    while (m_connection) {
        XReply<xcb_generic_event_t> event(xcb_poll_for_queued_event(m_connection));
        if (!event)
            break;
        handleEvent(event.get());
    }
    m_reading = false;
}

void XConnection::handleEvent(const xcb_generic_event_t *event)
{
    ++m_eventsRead;
    const quint8 type = event->response_type & 0x7f;
    if (type == 0)
        return; // an error for a request nobody waits on: a window that is already gone
    if (type == XCB_PROPERTY_NOTIFY) {
        const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        // The most common event with the server's time: it keeps our reading of that clock fresh.
        sentAt(notify->time);
        if (notify->window != m_root) {
            if (WatchedWindow *record = watched(notify->window); record && record->followers > 0)
                notePropertyEvent(*record, notify->atom);
            return;
        }
        if (notify->atom == m_atoms[netActiveWindow])
            ++m_activeWindowChanges;
        // Announced from the event loop, never from inside a caller's reading (an idle check
        // drains events too), and once for a burst of changes of the same property.
        if (std::find(m_changedRootAtoms.begin(), m_changedRootAtoms.end(), notify->atom) == m_changedRootAtoms.end())
            m_changedRootAtoms.push_back(notify->atom);
        if (m_changedRootAtoms.size() == 1)
            QMetaObject::invokeMethod(this, &XConnection::announceRootChanges, Qt::QueuedConnection);
        return;
    }
    if (type == XCB_KEY_PRESS) {
        // Only grabbed keys reach this connection: it selects no key events on any window.
        const auto *press = reinterpret_cast<const xcb_key_press_event_t *>(event);
        emit keyPressed(press->detail, press->state, press->time);
        return;
    }
    if (type == XCB_KEY_RELEASE) {
        const auto *release = reinterpret_cast<const xcb_key_release_event_t *>(event);
        emit keyReleased(release->detail, release->time);
        return;
    }
    if (type == XCB_UNMAP_NOTIFY) {
        const auto *notify = reinterpret_cast<const xcb_unmap_notify_event_t *>(event);
        if (WatchedWindow *record = watched(notify->window); record && notify->event == notify->window)
            ++record->notes.unmaps;
        return;
    }
    if (type == XCB_DESTROY_NOTIFY) {
        const auto *notify = reinterpret_cast<const xcb_destroy_notify_event_t *>(event);
        const xcb_window_t window = notify->window;
        // The server forgets the window and every selection on it; its id may come back for
        // another window.
        WatchedWindow *record = watched(window);
        if (record && qint16(quint16(notify->sequence - record->takenAt)) >= 0)
            m_watched.erase(m_watched.begin() + (record - m_watched.data()));
        QMetaObject::invokeMethod(
            this, [this, window] { emit windowDestroyed(window); }, Qt::QueuedConnection);
        return;
    }
    if (m_syncFirstEvent != 0 && type == quint8(m_syncFirstEvent + XCB_SYNC_ALARM_NOTIFY)) {
        if (!noteAlarm(m_input, event))
            noteAlarm(m_keyboard, event);
        return;
    }
    if (type == XCB_GE_GENERIC) {
        const auto *generic = reinterpret_cast<const xcb_ge_generic_event_t *>(event);
        if (m_hasXInput2 && generic->extension == m_xinputOpcode && generic->event_type == XCB_INPUT_RAW_KEY_PRESS)
            m_keyPressAt = sentAt(reinterpret_cast<const xcb_input_raw_key_press_event_t *>(event)->time);
    }
}

void XConnection::announceRootChanges()
{
    const std::vector<xcb_atom_t> atoms = std::exchange(m_changedRootAtoms, {});
    for (const xcb_atom_t atom : atoms)
        emit rootPropertyChanged(atom);
}

std::optional<double> XConnection::recentIdleSeconds(qint64 maxAgeMs) const
{
    if (!m_idleAge.isValid() || m_idleAge.hasExpired(maxAgeMs))
        return std::nullopt;
    return (double(m_idleMs) + double(m_idleAge.elapsed())) / 1000.0;
}

void XConnection::noteIdle(quint32 milliseconds)
{
    m_idleMs = milliseconds;
    m_idleAge.start();
}

void XConnection::followIdleCounters(quint32 idleCounter, quint32 keyboardCounter, const QDeadlineTimer &deadline)
{
    struct Asked
    {
        IdleCounter &follow;
        quint32 counter;
        xcb_void_cookie_t rises {}, falls {};
        unsigned query = 0;
    };
    std::array<Asked, 2> asked { { { m_input, idleCounter }, { m_keyboard, keyboardCounter } } };
    for (Asked &a : asked) {
        a.follow = IdleCounter {};
        if (a.counter == XCB_NONE)
            continue;
        a.follow.rises = xcb_generate_id(m_connection);
        a.follow.falls = xcb_generate_id(m_connection);
        // Transitions, not comparisons: each alarm fires every time the counter passes the value,
        // and stays for the next time.
        xcb_sync_create_alarm_value_list_t alarm {};
        alarm.counter = a.counter;
        alarm.valueType = XCB_SYNC_VALUETYPE_ABSOLUTE;
        alarm.value = xcb_sync_int64_t { 0, quint32(idleThresholdMs) };
        alarm.delta = xcb_sync_int64_t { 0, 0 };
        alarm.events = 1;
        const uint32_t all = XCB_SYNC_CA_COUNTER | XCB_SYNC_CA_VALUE_TYPE | XCB_SYNC_CA_VALUE | XCB_SYNC_CA_TEST_TYPE
            | XCB_SYNC_CA_DELTA | XCB_SYNC_CA_EVENTS;
        alarm.testType = XCB_SYNC_TESTTYPE_POSITIVE_TRANSITION;
        a.rises = xcb_sync_create_alarm_aux_checked(m_connection, a.follow.rises, all, &alarm);
        alarm.testType = XCB_SYNC_TESTTYPE_NEGATIVE_TRANSITION;
        a.falls = xcb_sync_create_alarm_aux_checked(m_connection, a.follow.falls, all, &alarm);
        // Asked after the alarms exist, so that no passing is missed in between.
        a.query = xcb_sync_query_counter(m_connection, a.counter).sequence;
    }
    for (Asked &a : asked) {
        if (a.counter == XCB_NONE)
            continue;
        XReply<xcb_sync_query_counter_reply_t> value(
            static_cast<xcb_sync_query_counter_reply_t *>(waitForReply(a.query, deadline)));
        if (!m_connection)
            return;
        // The answer came after any failure of the alarms, so checking them waits for nothing.
        XReply<xcb_generic_error_t> risesFailed(xcb_request_check(m_connection, a.rises));
        XReply<xcb_generic_error_t> fallsFailed(xcb_request_check(m_connection, a.falls));
        if (!value || risesFailed || fallsFailed) {
            if (!risesFailed)
                xcb_sync_destroy_alarm(m_connection, a.follow.rises);
            if (!fallsFailed)
                xcb_sync_destroy_alarm(m_connection, a.follow.falls);
            a.follow = IdleCounter {};
            continue;
        }
        const qint64 now = counterValue(value->counter_value);
        a.follow.counter = a.counter;
        a.follow.idle = now >= idleThresholdMs;
        a.follow.idleMs = now;
        a.follow.idleAt = m_clock.elapsed();
    }
    // Alarms that fired around the readings, in the order the server sent them: one sent before
    // a reading says what the reading says, one sent after it is newer.
    readQueuedEvents();
}

void XConnection::releaseIdleCounters()
{
    for (IdleCounter *follow : { &m_input, &m_keyboard }) {
        if (follow->counter != XCB_NONE && m_connection && !xcb_connection_has_error(m_connection)) {
            xcb_sync_destroy_alarm(m_connection, follow->rises);
            xcb_sync_destroy_alarm(m_connection, follow->falls);
        }
        *follow = IdleCounter {};
    }
    if (m_connection && !xcb_connection_has_error(m_connection))
        xcb_flush(m_connection);
}

bool XConnection::noteAlarm(IdleCounter &counter, const xcb_generic_event_t *event)
{
    const auto *alarm = reinterpret_cast<const xcb_sync_alarm_notify_event_t *>(event);
    if (counter.counter == XCB_NONE || (alarm->alarm != counter.rises && alarm->alarm != counter.falls))
        return false;
    if (alarm->state == XCB_SYNC_ALARMSTATE_DESTROYED) {
        // Its counter went (a keyboard unplugged): the idle time is asked for again, the old way.
        counter = IdleCounter {};
        return true;
    }
    counter.idle = alarm->alarm == counter.rises;
    counter.idleMs = std::max(idleThresholdMs, counterValue(alarm->counter_value));
    counter.idleAt = sentAt(alarm->timestamp);
    return true;
}

qint64 XConnection::sentAt(xcb_timestamp_t sent)
{
    const qint64 now = m_clock.elapsed();
    // How far our clock is ahead of the server's, as read now: the clocks' own gap plus the
    // time the event waited to be read. The least such gap seen is the clocks' gap with the
    // shortest wait; an old one may have drifted, and is allowed to have grown since.
    const quint32 gap = quint32(now) - sent;
    if (m_serverGap) {
        const quint32 allowed = *m_serverGap + quint32((now - m_serverGapAt) * clockDriftPpm / 1'000'000);
        if (qint32(gap - allowed) >= 0) {
            qint64 waited = qint32(gap - allowed);
            // It was not there yet when the socket was last found empty: a wait longer than that
            // says that the clocks' gap grew (the server's clock stepped back), not the wait.
            if (m_drainedAt && waited > now - *m_drainedAt) {
                waited = now - *m_drainedAt;
                m_serverGap = gap - quint32(waited);
                m_serverGapAt = now;
            }
            return now - waited;
        }
    }
    m_serverGap = gap;
    m_serverGapAt = now;
    return now;
}

std::optional<double> XConnection::seconds(IdleCounter &counter)
{
    // Takes in what the server has sent: one read that finds nothing in the usual case.
    readEvents();
    if (!m_connection || counter.counter == XCB_NONE)
        return std::nullopt;
    if (!counter.idle)
        return 0.0;
    return double(counter.idleMs + m_clock.elapsed() - counter.idleAt) / 1000.0;
}

std::optional<double> XConnection::followedIdleSeconds()
{
    return seconds(m_input);
}

std::optional<double> XConnection::secondsSinceKeyPress()
{
    if (followsKeyboard())
        return seconds(m_keyboard);
    if (!m_connection || !m_hasXInput2)
        return std::nullopt;
    m_keyWatchTimer->start();
    if (!m_keyWatch.isValid()) {
        selectKeyPresses(true);
        return std::nullopt;
    }
    readEvents();
    if (m_keyPressAt)
        return double(m_clock.elapsed() - *m_keyPressAt) / 1000.0;
    return double(m_keyWatch.elapsed()) / 1000.0;
}

void XConnection::selectKeyPresses(bool on)
{
    if (!m_connection || !m_hasXInput2)
        return;
    // Raw key presses say that a key went down and when; the key itself is never looked at.
    struct
    {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } keys { { XCB_INPUT_DEVICE_ALL_MASTER, 1 }, on ? uint32_t(XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS) : 0u };
    xcb_input_xi_select_events(m_connection, m_root, 1, &keys.head);
    flush();
    if (on) {
        m_keyWatch.start();
    } else {
        m_keyWatch.invalidate();
        m_keyWatchTimer->stop();
    }
    m_keyPressAt.reset();
}

void XConnection::watchDestroy(xcb_window_t window)
{
    if (!m_connection || window == XCB_NONE || window == m_root)
        return;
    WatchedWindow &record = watch(window);
    record.destroyWatched = true;
    updateMask(record, true);
}

quint64 XConnection::followWindow(xcb_window_t window)
{
    if (!m_connection || window == XCB_NONE || window == m_root)
        return 0;
    WatchedWindow &record = watch(window);
    ++record.followers;
    const quint64 id = record.id;
    updateMask(record, true);
    flush();
    return id;
}

void XConnection::unfollowWindow(quint64 follow)
{
    const auto record
        = std::find_if(m_watched.begin(), m_watched.end(), [follow](const WatchedWindow &r) { return r.id == follow; });
    if (follow == 0 || record == m_watched.end() || record->followers == 0)
        return;
    if (--record->followers == 0) {
        // The next one to follow it starts afresh.
        record->notes.chatty = false;
        record->second.invalidate();
        record->busySeconds = 0;
    }
    updateMask(*record);
    flush();
}

const XConnection::WindowNotes *XConnection::windowNotes(quint64 follow) const
{
    for (const WatchedWindow &record : m_watched) {
        if (record.id == follow)
            return record.followers > 0 ? &record.notes : nullptr;
    }
    return nullptr;
}

const XConnection::WindowNotes *XConnection::notesOfWindow(xcb_window_t window) const
{
    for (const WatchedWindow &record : m_watched) {
        if (record.window == window)
            return record.followers > 0 ? &record.notes : nullptr;
    }
    return nullptr;
}

XConnection::WatchedWindow *XConnection::watched(xcb_window_t window)
{
    for (WatchedWindow &record : m_watched) {
        if (record.window == window)
            return &record;
    }
    return nullptr;
}

XConnection::WatchedWindow &XConnection::watch(xcb_window_t window)
{
    if (WatchedWindow *record = watched(window))
        return *record;
    WatchedWindow &record = m_watched.emplace_back();
    record.window = window;
    record.id = ++m_lastWatchId;
    return record;
}

void XConnection::updateMask(WatchedWindow &record, bool takeOn)
{
    uint32_t wanted = 0;
    if (record.followers > 0 || record.destroyWatched)
        wanted |= XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    if (record.followers > 0 && !record.notes.chatty)
        wanted |= XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Sent again for a new follower even when it seems in place: the window known by that id
    // may have gone, with its end not read yet, and the id name another one now.
    if ((wanted != record.mask || takeOn) && m_connection) {
        // Only this connection's mask on that window changes; its owner's stays as it was.
        const auto cookie = xcb_change_window_attributes(m_connection, record.window, XCB_CW_EVENT_MASK, &wanted);
        record.mask = wanted;
        if (takeOn)
            record.takenAt = quint16(cookie.sequence);
    }
    if (record.followers == 0 && !record.destroyWatched)
        m_watched.erase(m_watched.begin() + (&record - m_watched.data()));
}

void XConnection::notePropertyEvent(WatchedWindow &record, xcb_atom_t atom)
{
    if (atom == m_atoms[netWmName])
        ++record.notes.netNameChanges;
    else if (atom == XCB_ATOM_WM_NAME)
        ++record.notes.nameChanges;
    if (record.notes.chatty)
        return; // changes the server sent before it heard that they are no longer wanted
    // Counted per second; a run of busy seconds goes on only while one follows the other.
    if (!record.second.isValid() || record.second.elapsed() >= 1000) {
        const bool runGoesOn
            = record.second.isValid() && record.inSecond > chattyEventsPerSecond && record.second.elapsed() < 2000;
        record.busySeconds = runGoesOn ? record.busySeconds + 1 : 0;
        record.second.start();
        record.inSecond = 0;
    }
    if (++record.inSecond == chattyEventsPerSecond + 1 && record.busySeconds + 1 >= chattySeconds) {
        record.notes.chatty = true;
        updateMask(record);
        flush();
    }
}

void XConnection::logOnce(const char *kind, const QString &message)
{
    auto it = m_logged.find(QByteArray(kind));
    if (it != m_logged.end() && !it->hasExpired(retryIntervalMs))
        return;
    QElapsedTimer stamp;
    stamp.start();
    m_logged.insert(QByteArray(kind), stamp);
    qCWarning(lcX11).noquote() << message;
}

XBatch::XBatch(XConnection &x, QDeadlineTimer deadline, bool oneAtATime)
    : m_x(x)
    , m_deadline(deadline)
    , m_oneAtATime(oneAtATime)
{
    m_slots.reserve(16);
}

XBatch::~XBatch()
{
    for (Slot &slot : m_slots) {
        if (slot.done)
            std::free(slot.reply);
        else if (m_x.connection())
            xcb_discard_reply(m_x.connection(), slot.sequence);
    }
}

int XBatch::add(std::optional<unsigned> sequence)
{
    // Without a request the slot is answered at once with nothing.
    m_slots.push_back(Slot { sequence.value_or(0), nullptr, !sequence });
    if (sequence) {
        ++m_unsent;
        m_x.countRequest();
    }
    const int slot = int(m_slots.size()) - 1;
    if (m_oneAtATime && sequence)
        take(slot);
    return slot;
}

void *XBatch::take(int slot)
{
    if (slot < 0 || slot >= int(m_slots.size()))
        return nullptr;
    if (!m_slots[size_t(slot)].done) {
        // Waiting for the last outstanding reply wakes this thread once for the whole batch; the
        // replies before it are then in xcb's buffer.
        size_t last = m_slots.size() - 1;
        while (m_slots[last].done)
            --last;
        if (last != size_t(slot))
            collect(last);
        collect(size_t(slot));
    }
    return m_slots[size_t(slot)].reply;
}

void XBatch::collect(size_t slot)
{
    Slot &s = m_slots[slot];
    s.done = true;
    if (!m_x.connection()) {
        s.reply = nullptr;
    } else if (m_unsent > 0) {
        m_x.countRoundTrip();
        s.reply = m_x.waitForBatch(s.sequence, m_unsent, m_deadline);
    } else {
        s.reply = m_x.waitForReply(s.sequence, m_deadline);
    }
    m_unsent = 0;
}

int XBatch::getProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, quint32 maxLongs)
{
    if (!m_x.connection() || window == XCB_NONE || property == XCB_NONE)
        return add(std::nullopt);
    return add(xcb_get_property(m_x.connection(), 0, window, property, type, 0, maxLongs).sequence);
}

int XBatch::getGeometry(xcb_window_t window)
{
    if (!m_x.connection() || window == XCB_NONE)
        return add(std::nullopt);
    return add(xcb_get_geometry(m_x.connection(), window).sequence);
}

int XBatch::translateToRoot(xcb_window_t window)
{
    if (!m_x.connection() || window == XCB_NONE)
        return add(std::nullopt);
    return add(xcb_translate_coordinates(m_x.connection(), window, m_x.root(), 0, 0).sequence);
}

int XBatch::getAttributes(xcb_window_t window)
{
    if (!m_x.connection() || window == XCB_NONE)
        return add(std::nullopt);
    return add(xcb_get_window_attributes(m_x.connection(), window).sequence);
}

int XBatch::queryIdle()
{
    if (!m_x.connection() || !m_x.hasScreenSaver())
        return add(std::nullopt);
    return add(xcb_screensaver_query_info(m_x.connection(), m_x.root()).sequence);
}

XProperty XBatch::property(int slot)
{
    XProperty result;
    auto *reply = static_cast<xcb_get_property_reply_t *>(take(slot));
    result.answered = reply != nullptr;
    if (!reply || reply->type == XCB_NONE)
        return result;
    result.type = reply->type;
    result.format = reply->format;
    const int length = xcb_get_property_value_length(reply);
    if (length > 0)
        result.bytes = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)), length);
    return result;
}
