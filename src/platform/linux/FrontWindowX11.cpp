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
    connect(m_x.get(), &XConnection::connected, this, [this] { followActiveWindow(false); });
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

    // First round trip: which window is active, and the idle time, which needs no window.
    xcb_window_t window = XCB_NONE;
    {
        XBatch batch(*m_x, deadline, oneAtATime);
        const int active = batch.getProperty(m_x->root(), m_x->atom(XConnection::netActiveWindow), XCB_ATOM_WINDOW, 1);
        const int idle = batch.queryIdle();
        window = batch.property(active).first().value_or(XCB_NONE);
        if (const auto *saver = batch.reply<xcb_screensaver_query_info_reply_t>(idle))
            m_x->noteIdle(saver->ms_since_user_input);
    }
    if (window == XCB_NONE)
        return info;

    // Second round trip: everything about that window.
    XBatch batch(*m_x, deadline, oneAtATime);
    const XWindowFacts facts
        = XWindows::read(batch, { window }, XWindows::title | XWindows::identity | XWindows::frame).front();
    if (!facts.exists)
        return info; // it closed in between, or the property still names a destroyed window
    info.windowId = window;
    const ResolvedApp app = XWindows::identify(facts, *m_entries);
    info.appId = app.appId;
    info.appName = app.name;
    info.pid = facts.pid;
    info.title = facts.title;
    info.frame = facts.frame;
    return info;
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
