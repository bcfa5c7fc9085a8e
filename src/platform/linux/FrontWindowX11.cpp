#include "platform/linux/FrontWindowX11.h"

#include "platform/DesktopEntries.h"
#include "platform/linux/XConnection.h"
#include "platform/linux/XWindows.h"

#include <xcb/xcb_ewmh.h>

#include <algorithm>
#include <utility>

namespace {

// The key one application goes by while switches are counted: its id, or its pid when it has none.
QString appKey(const QString &appId, qint32 pid)
{
    return !appId.isEmpty() ? appId : QStringLiteral("pid.") + QString::number(pid);
}

// Enough for going back and forth between the windows of a few applications.
constexpr size_t maxResolvedWindows = 8;

} // namespace

FrontWindowX11::FrontWindowX11(std::shared_ptr<XConnection> x, std::shared_ptr<DesktopEntries> entries, QObject *parent)
    : FrontWindow(parent)
    , m_x(std::move(x))
    , m_entries(std::move(entries))
{
    connect(m_x.get(), &XConnection::rootPropertyChanged, this, [this](quint32 atom) {
        if (atom == m_x->atom(XConnection::netActiveWindow))
            followActiveWindow(true);
    });
    connect(m_x.get(), &XConnection::connected, this, [this] {
        // Window ids and the count of active-window changes start over with a new connection,
        // which follows no window yet.
        m_front.reset();
        m_resolved.clear();
        followActiveWindow(false);
    });
    if (m_x->isConnected())
        followActiveWindow(false);
}

FrontWindowX11::~FrontWindowX11()
{
    forgetFront();
}

FrontWindowInfo FrontWindowX11::current()
{
    return read(false);
}

FrontWindowInfo FrontWindowX11::currentOneRequestAtATime()
{
    return read(true);
}

void FrontWindowX11::forgetFront()
{
    if (m_front)
        m_x->unfollowWindow(m_front->follow);
    m_front.reset();
}

FrontWindowInfo FrontWindowX11::known() const
{
    FrontWindowInfo info;
    if (!m_front || m_front->window == XCB_NONE)
        return info;
    info.windowId = m_front->window;
    info.appId = m_front->appId;
    info.appName = m_front->appName;
    info.pid = m_front->pid;
    const QString &title = m_front->netWmName.isEmpty() ? m_front->wmName : m_front->netWmName;
    if (!title.isEmpty())
        info.title = title;
    return info;
}

FrontWindowInfo FrontWindowX11::read(bool oneAtATime)
{
    if (!m_x->ensureConnected())
        return {};
    // What the server has said since: one read that finds nothing in the usual case.
    m_x->readEvents();
    if (!m_x->isConnected())
        return {};
    // A window id can name a new window once the old one is gone, but never without the active
    // window being set again, which is counted as its event is read. What is known holds while
    // that count and the window's own notes stay as they were when it was read. A new reading of
    // the desktop entries may name the window anew (an application installed as it opens), so
    // then it is read whole and its application worked out again.
    if (m_front && m_front->activeChanges == m_x->activeWindowChanges()
        && (m_front->window == XCB_NONE || m_entries->generation() == m_entriesGeneration)) {
        if (m_front->window == XCB_NONE)
            return {};
        // Not followed any more: destroyed.
        const XConnection::WindowNotes *notes = m_x->windowNotes(m_front->follow);
        if (notes && notes->unmaps == m_front->unmaps) {
            const QDeadlineTimer deadline(XConnection::replyTimeoutMs);
            if (readTitles(deadline, oneAtATime))
                return known();
            if (deadline.hasExpired() || !m_x->isConnected()) {
                forgetFront(); // no answer in time says nothing: read whole next time
                return {};
            }
            // Gone, while the active window still names it.
            m_x->unfollowWindow(std::exchange(m_front->follow, 0));
            m_front->window = XCB_NONE;
            return {};
        }
    }
    return readWhole(oneAtATime);
}

bool FrontWindowX11::readTitles(const QDeadlineTimer &deadline, bool oneAtATime)
{
    KnownWindow &front = *m_front;
    const XConnection::WindowNotes *notes = m_x->windowNotes(front.follow);
    // A window whose properties are not followed (it changes them all the time) is asked each
    // time; WM_NAME only matters while _NET_WM_NAME is empty.
    const bool chatty = !notes || notes->chatty;
    const bool netStale = chatty || notes->netNameChanges != front.netNameChanges;
    const bool nameStale = chatty || notes->nameChanges != front.nameChanges;
    bool askNet = netStale;
    bool askName = nameStale && front.netWmName.isEmpty();
    while (askNet || askName) {
        // Taken before asking: a change the answer already shows but whose event comes later
        // only costs one more reading.
        const quint64 netChanges = notes ? notes->netNameChanges : 0;
        const quint64 nameChanges = notes ? notes->nameChanges : 0;
        XBatch batch(*m_x, deadline, oneAtATime);
        const int net = askNet ? XWindows::askTitle(batch, front.window, true) : -1;
        const int name = askName ? XWindows::askTitle(batch, front.window, false) : -1;
        const XProperty netValue = net >= 0 ? batch.property(net) : XProperty();
        const XProperty nameValue = name >= 0 ? batch.property(name) : XProperty();
        if ((net >= 0 && !netValue.answered) || (name >= 0 && !nameValue.answered))
            return false;
        if (net >= 0) {
            front.netWmName = XWindows::titleText(*m_x, netValue);
            front.netNameChanges = netChanges;
        }
        if (name >= 0) {
            front.wmName = XWindows::titleText(*m_x, nameValue);
            front.nameChanges = nameChanges;
        }
        // _NET_WM_NAME just went empty: WM_NAME names the window now, and may be stale.
        askNet = false;
        askName = name < 0 && nameStale && front.netWmName.isEmpty();
        notes = m_x->windowNotes(front.follow);
    }
    return true;
}

FrontWindowInfo FrontWindowX11::readWhole(bool oneAtATime)
{
    // Counted before asking, with every event received so far taken in: a change made before the
    // answer whose event comes after this count only costs one more reading, and none is missed.
    const quint64 activeChanges = m_x->activeWindowChanges();
    const QDeadlineTimer deadline(XConnection::replyTimeoutMs);
    xcb_window_t window = XCB_NONE;
    {
        XBatch batch(*m_x, deadline, oneAtATime);
        const XProperty active = batch.property(
            batch.getProperty(m_x->root(), m_x->atom(XConnection::netActiveWindow), XCB_ATOM_WINDOW, 1));
        if (!active.answered || !m_x->isConnected()) {
            forgetFront();
            return {};
        }
        window = active.first().value_or(XCB_NONE);
    }

    // The same window set again stays followed (a chatty one stays unfollowed); any other is
    // followed from now on, before it is read, so that no change after the reading is missed.
    quint64 follow = 0;
    if (m_front && m_front->window == window && m_x->windowNotes(m_front->follow)) {
        follow = std::exchange(m_front->follow, 0);
    } else {
        forgetFront();
        if (window != XCB_NONE)
            follow = m_x->followWindow(window);
    }
    m_front = KnownWindow {};
    m_front->window = window;
    m_front->activeChanges = activeChanges;
    m_front->follow = follow;
    if (window == XCB_NONE)
        return {};
    const XConnection::WindowNotes *notes = m_x->windowNotes(follow);
    m_front->netNameChanges = notes ? notes->netNameChanges : 0;
    m_front->nameChanges = notes ? notes->nameChanges : 0;
    m_front->unmaps = notes ? notes->unmaps : 0;

    XBatch batch(*m_x, deadline, oneAtATime);
    const XWindowFacts facts = XWindows::read(batch, { window }, XWindows::title | XWindows::identity).front();
    if (!facts.exists) {
        forgetFront();
        // Gone: nothing in front until the active window changes. A reading that ran out of
        // time says nothing, and is tried again at the next poll.
        if (!deadline.hasExpired() && m_x->isConnected()) {
            m_front = KnownWindow {};
            m_front->activeChanges = activeChanges;
        }
        return {};
    }
    const ResolvedApp app = resolve(facts);
    KnownWindow &front = *m_front;
    front.pid = facts.pid;
    front.appId = app.appId;
    front.appName = app.name;
    front.netWmName = facts.netWmName;
    front.wmName = facts.wmName;
    return known();
}

ResolvedApp FrontWindowX11::resolve(const XWindowFacts &facts)
{
    const auto same = [&facts](const ResolvedWindow &known) {
        return known.window == facts.window && known.pid == facts.pid
            && known.gtkApplicationId == facts.hints.gtkApplicationId
            && known.kdeDesktopFile == facts.hints.kdeDesktopFile && known.wmInstance == facts.hints.wmInstance
            && known.wmClass == facts.hints.wmClass;
    };
    // Applications installed or removed since: what was worked out may differ now.
    if (const quint64 generation = m_entries->generation(); generation != m_entriesGeneration) {
        m_entriesGeneration = generation;
        m_resolved.clear();
    }
    ResolvedWindow entry;
    const auto found = std::find_if(m_resolved.begin(), m_resolved.end(), same);
    if (found != m_resolved.end()) {
        entry = *found;
        m_resolved.erase(found);
    } else {
        const ResolvedApp app = XWindows::identify(facts, *m_entries);
        entry = ResolvedWindow { facts.window, facts.pid, facts.hints.gtkApplicationId, facts.hints.kdeDesktopFile,
            facts.hints.wmInstance, facts.hints.wmClass, app.appId, app.name };
        if (m_resolved.size() >= maxResolvedWindows)
            m_resolved.pop_back();
    }
    m_resolved.insert(m_resolved.begin(), entry);
    return ResolvedApp { entry.appId, entry.appName };
}

void FrontWindowX11::followActiveWindow(bool announce)
{
    const FrontWindowInfo info = current();
    if (info.windowId == 0 || info.windowId == m_lastWindow)
        return;
    m_lastWindow = info.windowId;
    const QString key = appKey(info.appId, info.pid);
    const bool otherApp = key != m_lastAppKey;
    m_lastAppKey = key;
    if (!announce)
        return;
    emit activeWindowChanged(info.windowId, info.appId, info.pid);
    if (otherApp)
        emit applicationActivated(info.appId, info.pid);
}

std::optional<QRect> FrontWindowX11::appFrame()
{
    if (!m_x->ensureConnected())
        return std::nullopt;
    const QDeadlineTimer deadline(XConnection::replyTimeoutMs);
    xcb_window_t active = XCB_NONE;
    std::vector<xcb_window_t> clients;
    {
        XBatch batch(*m_x, deadline);
        const int activeSlot
            = batch.getProperty(m_x->root(), m_x->atom(XConnection::netActiveWindow), XCB_ATOM_WINDOW, 1);
        const auto lists = XWindows::askClientLists(batch);
        active = batch.property(activeSlot).first().value_or(XCB_NONE);
        clients = XWindows::clientList(batch, lists);
    }
    if (active == XCB_NONE)
        return std::nullopt;
    if (std::find(clients.begin(), clients.end(), active) == clients.end())
        clients.push_back(active);

    XBatch batch(*m_x, deadline);
    const auto windows
        = XWindows::read(batch, clients, XWindows::identity | XWindows::kind | XWindows::frame | XWindows::mapState);
    qint32 frontPid = 0;
    for (const XWindowFacts &w : windows) {
        if (w.window == active)
            frontPid = w.pid;
    }
    // Top of the stack first. Without a pid only the active window itself can be told apart.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        const XWindowFacts &w = *it;
        const bool ours = frontPid != 0 ? w.pid == frontPid : w.window == active;
        if (!ours || !w.exists || !w.viewable || w.hidden || !w.ordinary || w.aboveOrBelow || !w.frame)
            continue;
        if (w.frame->width() > 80 && w.frame->height() > 60)
            return w.frame;
    }
    return std::nullopt;
}

QList<quint64> FrontWindowX11::clientList()
{
    QList<quint64> list;
    if (!m_x->ensureConnected())
        return list;
    XBatch batch(*m_x, QDeadlineTimer(XConnection::replyTimeoutMs));
    const auto asked = XWindows::askClientLists(batch);
    for (const xcb_window_t w : XWindows::clientList(batch, asked))
        list.append(w);
    return list;
}

bool FrontWindowX11::requestActivation(quint32 window)
{
    // Sent as a pager would (source 2): the user asked for it, so the window manager should not
    // treat it as a program stealing focus.
    const uint32_t data[] = { XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER, XCB_CURRENT_TIME, XCB_NONE };
    xcb_ewmh_send_client_message(
        m_x->connection(), window, m_x->root(), m_x->atom(XConnection::netActiveWindow), sizeof data, data);
    m_x->flush();
    return m_x->isConnected();
}

bool FrontWindowX11::raise(quint64 windowId, qint32 pid)
{
    if (windowId == 0 || windowId > 0xFFFFFFFFu || !m_x->ensureConnected())
        return false;
    const auto window = xcb_window_t(windowId);
    const QDeadlineTimer deadline(XConnection::replyTimeoutMs);
    XBatch batch(*m_x, deadline);
    const auto lists = XWindows::askClientLists(batch);
    const int pidSlot = batch.getProperty(window, m_x->atom(XConnection::netWmPid), XCB_ATOM_CARDINAL, 1);
    const auto clients = XWindows::clientList(batch, lists);
    const auto windowPid = batch.property(pidSlot).first();
    // Only a window the window manager still manages, and still of the same process.
    if (std::find(clients.begin(), clients.end(), window) == clients.end())
        return false;
    if (pid != 0 && windowPid.value_or(0) != quint32(pid))
        return false;
    return requestActivation(window);
}

bool FrontWindowX11::activateApp(const QString &appId, qint32 pid)
{
    if (pid <= 0 || !m_x->ensureConnected())
        return false;
    const QDeadlineTimer deadline(XConnection::replyTimeoutMs);
    std::vector<xcb_window_t> clients;
    {
        XBatch batch(*m_x, deadline);
        clients = XWindows::clientList(batch, XWindows::askClientLists(batch));
    }
    XBatch batch(*m_x, deadline);
    const auto windows = XWindows::read(batch, clients, XWindows::identity | XWindows::kind);
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (it->pid != pid || !it->ordinary)
            continue;
        const ResolvedApp app = XWindows::identify(*it, *m_entries);
        if (app.appId.isEmpty() ? appId == appKey({}, pid) : app.appId == appId)
            return requestActivation(it->window);
    }
    return false;
}
