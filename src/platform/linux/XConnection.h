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

    // With enabled false (a Wayland session) the connection is never opened.
    explicit XConnection(bool enabled, QObject *parent = nullptr);
    ~XConnection() override;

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

    // The idle reading the last front-window poll took, advanced by the time since; absent
    // once control went back to the event loop or after maxAgeMs.
    std::optional<double> recentIdleSeconds(qint64 maxAgeMs) const;
    void noteIdle(quint32 milliseconds);
    // Seconds since the last raw key press this connection saw, or since it began to watch the
    // keyboard. The watch begins with the first question, which is answered with nothing, and
    // ends a minute after the last; absent too when it cannot watch.
    std::optional<double> secondsSinceKeyPress();
    // Asks for the window's destruction to be announced (windowDestroyed); sent with the next
    // flush or round trip.
    void watchDestroy(xcb_window_t window);

    // Handles every event already received (the socket is read without waiting).
    void readEvents();
    // Handles only the events xcb has already taken off the socket, without a system call.
    void readQueuedEvents();

    // How often the root's _NET_ACTIVE_WINDOW was seen to change, counted as the events are read
    // (not when they are announced): a reader that collected a reply knows every change made
    // before it is counted once the queued events are handled.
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

private:
    bool connect();
    void drop(const char *why);
    void scheduleEventRead();
    void handleEvent(const xcb_generic_event_t *event);
    void announceRootChanges();
    void selectKeyPresses(bool on);

    bool m_enabled;
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = XCB_NONE;
    std::array<xcb_atom_t, atomCount> m_atoms {};
    bool m_hasScreenSaver = false;
    bool m_hasXInput2 = false;
    quint8 m_xinputOpcode = 0;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_retryTimer = nullptr;
    QTimer *m_keyWatchTimer = nullptr;
    QElapsedTimer m_sinceAttempt;
    bool m_readScheduled = false;
    bool m_reading = false;
    quint32 m_idleMs = 0;
    QElapsedTimer m_idleAge;
    QElapsedTimer m_keyWatch;
    QElapsedTimer m_sinceKey;
    QHash<QByteArray, QElapsedTimer> m_logged;
    std::vector<xcb_atom_t> m_changedRootAtoms;
    quint64 m_activeWindowChanges = 0;
    quint64 m_requestsSent = 0;
    quint64 m_roundTrips = 0;
    quint64 m_socketWaits = 0; // polls that blocked on the socket inside waitForReply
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
