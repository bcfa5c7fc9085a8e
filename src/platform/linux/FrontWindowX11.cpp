#include "platform/linux/FrontWindowX11.h"

#include "platform/DesktopEntries.h"
#include "platform/linux/XConnection.h"
#include "platform/linux/XWindows.h"

#include <xcb/screensaver.h>
#include <xcb/xcb_ewmh.h>

#include <algorithm>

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
        // Window ids and the count of active-window changes start over with a new connection.
        m_front.reset();
        m_resolved.clear();
        followActiveWindow(false);
    });
    if (m_x->isConnected())
        followActiveWindow(false);
}

FrontWindowX11::~FrontWindowX11() = default;

FrontWindowInfo FrontWindowX11::current()
{
    return read(false);
}

FrontWindowInfo FrontWindowX11::currentOneRequestAtATime()
{
    return read(true);
}

FrontWindowInfo FrontWindowX11::read(bool oneAtATime)
{
    FrontWindowInfo info;
    if (!m_x->ensureConnected())
        return info;
    const QDeadlineTimer deadline(XConnection::replyTimeoutMs);

    // First round trip: which window is active, the idle time, which needs no window, and the
    // title of the window that was in front last time, which usually still is.
    xcb_window_t window = XCB_NONE;
    std::optional<XWindowFacts> titled;
    {
        XBatch batch(*m_x, deadline, oneAtATime);
        const int active = batch.getProperty(m_x->root(), m_x->atom(XConnection::netActiveWindow), XCB_ATOM_WINDOW, 1);
        const int idle = batch.queryIdle();
        if (m_front)
            titled = XWindows::read(batch, { m_front->window }, XWindows::title).front();
        window = batch.property(active).first().value_or(XCB_NONE);
        if (const auto *saver = batch.reply<xcb_screensaver_query_info_reply_t>(idle))
            m_x->noteIdle(saver->ms_since_user_input);
    }
    if (window == XCB_NONE)
        return info;

    // A window id can name a new window once the old one is gone, but never without the active
    // window changing in between; such a change came before these answers, so it is counted now.
    m_x->readQueuedEvents();
    const quint64 activeChanges = m_x->activeWindowChanges();
    if (m_front && titled && window == m_front->window && activeChanges == m_front->activeChanges) {
        if (!titled->exists) {
            m_front.reset(); // it closed in between, or the property still names a destroyed window
            return info;
        }
        info.windowId = window;
        info.appId = m_front->appId;
        info.appName = m_front->appName;
        info.pid = m_front->pid;
        info.title = titled->title;
        return info;
    }

    // Second round trip: another window is in front; everything about it.
    m_front.reset();
    XBatch batch(*m_x, deadline, oneAtATime);
    const XWindowFacts facts = XWindows::read(batch, { window }, XWindows::title | XWindows::identity).front();
    if (!facts.exists)
        return info;
    const ResolvedApp app = resolve(facts);
    m_front = KnownWindow { window, activeChanges, facts.pid, app.appId, app.name };
    info.windowId = window;
    info.appId = app.appId;
    info.appName = app.name;
    info.pid = facts.pid;
    info.title = facts.title;
    return info;
}

ResolvedApp FrontWindowX11::resolve(const XWindowFacts &facts)
{
    const auto same = [&facts](const ResolvedWindow &known) {
        return known.window == facts.window && known.pid == facts.pid
            && known.gtkApplicationId == facts.hints.gtkApplicationId
            && known.kdeDesktopFile == facts.hints.kdeDesktopFile && known.wmInstance == facts.hints.wmInstance
            && known.wmClass == facts.hints.wmClass;
    };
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
