#pragma once

#include <xcb/xcb.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>

#include <array>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;
class QTimer;

#define ZY_X11_ATOMS(X)                                                                                                \
    X(netActiveWindow, "_NET_ACTIVE_WINDOW")                                                                           \
    X(netClientList, "_NET_CLIENT_LIST")                                                                               \
    X(netClientListStacking, "_NET_CLIENT_LIST_STACKING")                                                              \
    X(netSupportingWmCheck, "_NET_SUPPORTING_WM_CHECK")                                                                \
    X(netCloseWindow, "_NET_CLOSE_WINDOW")                                                                             \
    X(netWmName, "_NET_WM_NAME")                                                                                       \
    X(netWmPid, "_NET_WM_PID")                                                                                         \
    X(netFrameExtents, "_NET_FRAME_EXTENTS")                                                                           \
    X(netWmState, "_NET_WM_STATE")                                                                                     \
    X(netWmStateHidden, "_NET_WM_STATE_HIDDEN")                                                                        \
    X(netWmStateAbove, "_NET_WM_STATE_ABOVE")                                                                          \
    X(netWmStateBelow, "_NET_WM_STATE_BELOW")                                                                          \
    X(netWmWindowType, "_NET_WM_WINDOW_TYPE")                                                                          \
    X(netWmWindowTypeNormal, "_NET_WM_WINDOW_TYPE_NORMAL")                                                             \
    X(netWmWindowTypeDialog, "_NET_WM_WINDOW_TYPE_DIALOG")                                                             \
    X(netWmWindowTypeDesktop, "_NET_WM_WINDOW_TYPE_DESKTOP")                                                           \
    X(netWmWindowTypeDock, "_NET_WM_WINDOW_TYPE_DOCK")                                                                 \
    X(gtkApplicationId, "_GTK_APPLICATION_ID")                                                                         \
    X(kdeNetWmDesktopFile, "_KDE_NET_WM_DESKTOP_FILE")                                                                 \
    X(utf8String, "UTF8_STRING")                                                                                       \
    X(compoundText, "COMPOUND_TEXT")                                                                                   \
    X(wmProtocols, "WM_PROTOCOLS")                                                                                     \
    X(wmDeleteWindow, "WM_DELETE_WINDOW")                                                                              \
    X(wmChangeState, "WM_CHANGE_STATE")

// Replies of variable length, read from their bytes (the whole reply, `size` bytes) with every
// entry checked to lie within them: they are outside input, and xcb's own iterators are not
// bounded (the one for the SYNC counters even steps over the entries wrongly).
namespace XReplies {
// SYNC ListSystemCounters: the counters by name.
QHash<QByteArray, quint32> systemCounters(const uint8_t *reply, size_t size);
// XInput2 XIQueryDevice: the id of the one master keyboard; absent with none, several, or a
// reply that does not add up.
std::optional<uint16_t> masterKeyboard(const uint8_t *reply, size_t size);
} // namespace XReplies

// A property's raw value as the X server returned it: untrusted bytes from another program.
struct XProperty
{
    xcb_atom_t type = XCB_NONE; // XCB_NONE: the property is not set (or could not be read)
    int format = 0; // 8, 16 or 32
    QByteArray bytes;
    bool answered = false; // false when the window was gone or the server did not answer

    bool isSet() const { return type != XCB_NONE; }
    // The 32-bit items of a format-32 property (windows, atoms, cardinals).
    std::vector<quint32> items() const;
    std::optional<quint32> first() const;
};

// Zy's own connection to the X server, shared by the X11 facilities. Every round trip is bounded
// by a deadline; an X error or a server that went away gives "unknown" answers, never an end to
// the program. A lost connection is tried again at most once a minute.
class XConnection : public QObject
{
    Q_OBJECT

public:
    enum Atom {
#define ZY_X11_ATOM_ENUM(name, text) name,
        ZY_X11_ATOMS(ZY_X11_ATOM_ENUM)
#undef ZY_X11_ATOM_ENUM
            atomCount
    };

    // With enabled false (a Wayland session) the connection is never opened. With idleAlarms
    // false the idle times are asked for each time, as on a server without the SYNC extension
    // (kept to check that way).
    explicit XConnection(bool enabled, QObject *parent = nullptr, bool idleAlarms = true);
    ~XConnection() override;

    // The connection the process's facilities share while one is alive, else a new one. Each
    // connection made reads the X authority file (in the home, on a disk that may be slow) on
    // the thread that makes it: the facilities made later (the list of open applications, on
    // the first "Add app…") take the one made at start. Main thread only.
    static std::shared_ptr<XConnection> shared(bool enabled);

    // Whether the server can be reached now; reconnects when the last try is a minute old.
    bool ensureConnected();
    bool isConnected() const
    {
        return m_connection != nullptr;
    }
    // Only valid while isConnected().
    xcb_connection_t *connection() const
    {
        return m_connection;
    }
    xcb_window_t root() const
    {
        return m_root;
    }
    xcb_atom_t atom(Atom which) const
    {
        return m_atoms[which];
    }
    bool hasScreenSaver() const
    {
        return m_hasScreenSaver;
    }
    bool hasXInput2() const
    {
        return m_hasXInput2;
    }

    // Waits for the reply of one request until the deadline. Null when the request failed
    // (a window that closed: the error is dropped), timed out or the connection was lost.
    // The caller frees the reply with free(). `justSent`: the request went out with the flush
    // this call makes, so its answer cannot have been read yet and the socket is waited on first.
    void *waitForReply(unsigned sequence, const QDeadlineTimer &deadline, bool justSent = false);
    // The same for the last of `requests` requests that go out with this call. A local X server
    // writes every reply (and a property's value apart from its header) the moment it is made,
    // so a thread waiting on the socket would wake once per piece. Instead it first sleeps about
    // as long as a batch of that size took to be answered before, and then finds the whole
    // answer read at once.
    void *waitForBatch(unsigned sequence, int requests, const QDeadlineTimer &deadline);
    // Sends what is queued.
    void flush();

    // Whether the idle time is followed through alarms of the server's idle counter (the SYNC
    // extension), so that asking for it costs no request.
    bool followsIdle() const
    {
        return m_input.counter != XCB_NONE;
    }
    // Whether key presses are followed the same way, through the core keyboard's own counter.
    bool followsKeyboard() const
    {
        return m_keyboard.counter != XCB_NONE;
    }
    // Seconds since the last input, from the alarms: below a second reads as 0. Absent when the
    // idle time is not followed.
    std::optional<double> followedIdleSeconds();
    // The screen saver's idle reading taken within the current pass of the event loop, advanced
    // by the time since; absent once control went back to the event loop or after maxAgeMs.
    // Used where the idle time is not followed, so that a tick that asks several times asks the
    // server once.
    std::optional<double> recentIdleSeconds(qint64 maxAgeMs) const;
    void noteIdle(quint32 milliseconds);
    // Seconds since the last key press. Through the keyboard's counter where the server has one
    // (below a second reads as 0); otherwise from raw key press events, counted from when this
    // connection began to watch the keyboard. That watch begins with the first question, which
    // is answered with nothing, and ends a minute after the last. Absent when it cannot be told.
    std::optional<double> secondsSinceKeyPress();
    // Asks for the window's destruction to be announced (windowDestroyed); sent with the next
    // flush or round trip.
    void watchDestroy(xcb_window_t window);

    // What the events of a followed window said since it was first followed.
    struct WindowNotes
    {
        quint64 netNameChanges = 0; // _NET_WM_NAME
        quint64 nameChanges = 0; // WM_NAME
        quint64 unmaps = 0;
        // It changed its properties so often that they are no longer followed.
        bool chatty = false;
    };
    // Follows the window's property changes and its end (on this connection only: the mask of
    // its owner and of other clients stays as it was). The selection goes out at once, so a
    // reading that follows sees every change that comes after it. Returns the follow's id, 0 when
    // there is no connection; each follow is undone by one unfollow. A window that changes its
    // properties many times a second for a few seconds is left to its own devices until nobody
    // follows it any more.
    quint64 followWindow(xcb_window_t window);
    void unfollowWindow(quint64 follow);
    // Absent once the window was destroyed (its id may name another window by now) or unfollowed.
    const WindowNotes *windowNotes(quint64 follow) const;
    // The same for a window by its id, while anybody follows it (for tests).
    const WindowNotes *notesOfWindow(xcb_window_t window) const;

    // Handles every event already received (the socket is read without waiting).
    void readEvents();
    // Handles only the events xcb has already taken off the socket, without a system call.
    void readQueuedEvents();

    // How often the root's _NET_ACTIVE_WINDOW was seen to change, counted as the events are read
    // (not when they are announced): what a reader took before asking holds while it stays the
    // same.
    quint64 activeWindowChanges() const
    {
        return m_activeWindowChanges;
    }
    // Requests sent through batches, and waits for freshly sent requests (round trips): what a
    // reading costs, for tests and benchmarks.
    quint64 requestsSent() const
    {
        return m_requestsSent;
    }
    quint64 roundTrips() const
    {
        return m_roundTrips;
    }
    // Times a reading thread blocked on the socket for an answer that was not all there.
    quint64 socketWaits() const
    {
        return m_socketWaits;
    }
    // Events taken from the server.
    quint64 eventsRead() const
    {
        return m_eventsRead;
    }
    // Times the server was tried, the first connection and each one made again (for tests).
    quint64 connectAttempts() const
    {
        return m_connectAttempts;
    }
    void countRequest()
    {
        ++m_requestsSent;
    }
    void countRoundTrip()
    {
        ++m_roundTrips;
    }

    // One log line per kind of trouble per minute at most; never with window contents.
    void logOnce(const char *kind, const QString &message);

    // Time allowed for one poll's round trips.
    static constexpr int replyTimeoutMs = 250;

signals:
    // A property of the root window changed (the active window, the client list).
    void rootPropertyChanged(quint32 atom);
    // A new connection is up; listeners read their state afresh.
    void connected();
    // A window given to watchDestroy was destroyed.
    void windowDestroyed(quint32 window);
    // A key this connection grabbed was pressed. Emitted from inside the event handling, so a
    // receiver only notes it and acts later.
    void keyPressed(quint8 keyCode, quint16 state, quint32 time);
    void keyReleased(quint8 keyCode, quint32 time);

private:
    bool connect();
    void drop(const char *why);
    void scheduleEventRead();
    void handleEvent(const xcb_generic_event_t *event);
    void announceRootChanges();
    void selectKeyPresses(bool on);
    void followIdleCounters(quint32 idleCounter, quint32 keyboardCounter, const QDeadlineTimer &deadline);
    void releaseIdleCounters();

    // A per-window record of what this connection selected on a window, and why.
    struct WatchedWindow
    {
        xcb_window_t window = XCB_NONE;
        quint64 id = 0; // new for each record, so that a reused window id is another record
        int followers = 0;
        bool destroyWatched = false;
        uint32_t mask = 0; // as last sent
        // The request that last selected on it for a new follower: a destruction the server
        // announced before handling it was of an earlier window with the same id.
        quint16 takenAt = 0;
        WindowNotes notes;
        // Property events in the second that began at `second`, and the busy seconds before it.
        QElapsedTimer second;
        int inSecond = 0;
        int busySeconds = 0;
    };
    WatchedWindow *watched(xcb_window_t window);
    WatchedWindow &watch(xcb_window_t window);
    void updateMask(WatchedWindow &record, bool takeOn = false);
    void notePropertyEvent(WatchedWindow &record, xcb_atom_t atom);

    // An idle counter of the server followed through two alarms: one when it rises through the
    // threshold (the user stopped), one when it falls back below it (input again).
    struct IdleCounter
    {
        quint32 counter = XCB_NONE;
        quint32 rises = XCB_NONE;
        quint32 falls = XCB_NONE;
        bool idle = false;
        qint64 idleMs = 0; // the counter when it was last known to be idle
        qint64 idleAt = 0; // when that was, on m_clock
    };
    std::optional<double> seconds(IdleCounter &counter);
    bool noteAlarm(IdleCounter &counter, const xcb_generic_event_t *event);
    // When the server sent an event of server time `sent`, on m_clock: an event read late (the
    // thread was busy) is dated when it happened, not when it was read.
    qint64 sentAt(xcb_timestamp_t sent);

    bool m_enabled;
    bool m_idleAlarms;
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = XCB_NONE;
    std::array<xcb_atom_t, atomCount> m_atoms {};
    bool m_hasScreenSaver = false;
    bool m_hasXInput2 = false;
    quint8 m_xinputOpcode = 0;
    quint8 m_syncFirstEvent = 0;
    IdleCounter m_input;
    IdleCounter m_keyboard;
    std::vector<WatchedWindow> m_watched;
    quint64 m_lastWatchId = 0;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_retryTimer = nullptr;
    QTimer *m_keyWatchTimer = nullptr;
    QElapsedTimer m_sinceAttempt;
    bool m_readScheduled = false;
    bool m_reading = false;
    quint32 m_idleMs = 0;
    QElapsedTimer m_idleAge;
    QElapsedTimer m_keyWatch;
    std::optional<qint64> m_keyPressAt; // on m_clock
    // Our clock for what the server's events say, against the server's own: the least gap seen
    // between an event's server time and when it was read (m_serverGap, as server time runs,
    // modulo 2^32), and when each pass of reading the socket found it empty.
    QElapsedTimer m_clock;
    std::optional<quint32> m_serverGap;
    qint64 m_serverGapAt = 0;
    std::optional<qint64> m_drainedAt;
    QHash<QByteArray, QElapsedTimer> m_logged;
    std::vector<xcb_atom_t> m_changedRootAtoms;
    quint64 m_activeWindowChanges = 0;
    quint64 m_requestsSent = 0;
    quint64 m_roundTrips = 0;
    quint64 m_socketWaits = 0; // polls that blocked on the socket inside waitForReply
    quint64 m_eventsRead = 0;
    quint64 m_connectAttempts = 0;
    // Per number of requests in a batch, how long to sleep before reading its answer (µs).
    std::array<qint64, 33> m_batchPauseUs {};
};

struct XFree
{
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using XReply = std::unique_ptr<T, XFree>;

// The requests of one poll: each is sent at once and its reply collected later, so that all
// requests of a batch share one round trip. The first answer needed waits for the reply of the
// batch's last request: replies come in order, so every earlier one is then read too and is
// collected without another wait. With oneAtATime every request waits for its reply before the
// next is sent (the slow way, kept to measure and check against).
class XBatch
{
public:
    XBatch(XConnection &x, QDeadlineTimer deadline, bool oneAtATime = false);
    ~XBatch();
    XBatch(const XBatch &) = delete;
    XBatch &operator=(const XBatch &) = delete;

    // Each returns a slot to collect the answer from.
    int getProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, quint32 maxLongs);
    int getGeometry(xcb_window_t window);
    int translateToRoot(xcb_window_t window);
    int getAttributes(xcb_window_t window);
    int queryIdle();

    XProperty property(int slot);
    // The reply stays owned by the batch; null when the request failed or timed out.
    template <typename T> const T *reply(int slot) { return static_cast<const T *>(take(slot)); }

    XConnection &x() const { return m_x; }

private:
    int add(std::optional<unsigned> sequence);
    void *take(int slot);
    void collect(size_t slot);

    struct Slot
    {
        unsigned sequence = 0;
        void *reply = nullptr;
        bool done = false;
    };
    XConnection &m_x;
    QDeadlineTimer m_deadline;
    bool m_oneAtATime;
    int m_unsent = 0; // requests queued since the last wait
    std::vector<Slot> m_slots;
};
