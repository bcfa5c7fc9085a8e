/*
 * Asks an application's windows to iconify or close by sending client messages to the X root
 * window. Both public methods go through act(), which refuses unsuitable targets, lists the client
 * windows, reads their facts, and sends one message for each window that matches the process and
 * passes mayActOn().
 */
#include "platform/linux/AppControlX11.h"

#include "platform/DesktopEntries.h"
#include "platform/linux/ProcessInfo.h"
#include "platform/linux/XConnection.h"
#include "platform/linux/XWindows.h"

#include <xcb/xcb_ewmh.h>
#include <xcb/xcb_icccm.h>

#include <QCoreApplication>

AppControlX11::AppControlX11(std::shared_ptr<XConnection> x, std::shared_ptr<DesktopEntries> entries, QObject *parent)
    : AppControl(parent)
    , m_x(std::move(x))
    , m_entries(std::move(entries))
{ }

AppControlX11::~AppControlX11() = default;

bool AppControlX11::hide(const QString &appId, qint32 pid)
{
    return act(Action::hide, appId, pid);
}

bool AppControlX11::closePolitely(const QString &appId, qint32 pid)
{
    return act(Action::close, appId, pid);
}

bool AppControlX11::act(Action action, const QString &appId, qint32 pid)
{
    const auto ownPid = qint32(QCoreApplication::applicationPid());
    // Refused before any X traffic: no valid process, this process itself, no application id, a
    // protected name, or a process already gone.
    if (pid <= 0 || pid == ownPid || appId.isEmpty() || isProtectedName(appId) || !ProcessInfo::exists(pid))
        return false;
    if (!m_x->ensureConnected())
        return false;

    // One deadline for both batches, so the second has only the time the first left over. They
    // cannot be merged: the second needs the window ids the first brings.
    const QDeadlineTimer deadline(XConnection::replyTimeoutMs);
    std::vector<xcb_window_t> clients;
    {
        XBatch batch(*m_x, deadline);
        clients = XWindows::clientList(batch, XWindows::askClientLists(batch));
    }
    std::vector<XWindowFacts> windows;
    {
        XBatch batch(*m_x, deadline);
        windows = XWindows::read(batch, clients, XWindows::identity | XWindows::kind | XWindows::protocols);
    }

    bool asked = false;
    for (const XWindowFacts &facts : windows) {
        // A window may vanish between the two batches; those of other processes are skipped before
        // the costlier identification.
        if (!facts.exists || facts.pid != pid)
            continue;
        ControlledWindow window;
        window.windowId = facts.window;
        window.pid = facts.pid;
        window.appId = XWindows::identify(facts, *m_entries, &window.executable).appId;
        window.wmInstance = facts.hints.wmInstance;
        window.wmClass = facts.hints.wmClass;
        window.desktopOrDock = facts.desktopOrDock;
        window.acceptsDelete = facts.acceptsDelete;
        if (!mayActOn(window, action, appId, pid, ownPid))
            continue;
        if (action == Action::hide) {
            const uint32_t data[] = { XCB_ICCCM_WM_STATE_ICONIC };
            xcb_ewmh_send_client_message(
                m_x->connection(), facts.window, m_x->root(), m_x->atom(XConnection::wmChangeState), sizeof data, data);
        } else {
            // Two 32-bit values, in the order _NET_CLOSE_WINDOW lays down: timestamp, then source.
            const uint32_t data[] = { XCB_CURRENT_TIME, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER };
            xcb_ewmh_send_client_message(m_x->connection(), facts.window, m_x->root(),
                m_x->atom(XConnection::netCloseWindow), sizeof data, data);
        }
        asked = true;
    }
    m_x->flush();
    // True means that at least one window was asked and the connection still stood after the
    // flush, not that a window has hidden or closed.
    return asked && m_x->isConnected();
}
