#include "platform/linux/OpenApplicationsX11.h"

#include "platform/DesktopEntries.h"
#include "platform/linux/LinuxSession.h"
#include "platform/linux/XConnection.h"
#include "platform/linux/XWindows.h"

#include <QProcessEnvironment>

std::unique_ptr<OpenApplications> OpenApplications::create(QObject *parent)
{
    // As for the front window: under Wayland the X display shows only some programs.
    const bool trusted = LinuxSession::untrustedReason(QProcessEnvironment::systemEnvironment()).isEmpty();
    // The connection the other facilities opened at start: a new one would read the X authority
    // file on this thread.
    return std::make_unique<OpenApplicationsX11>(XConnection::shared(trusted), std::make_shared<DesktopEntries>(), parent);
}

OpenApplicationsX11::OpenApplicationsX11(
    std::shared_ptr<XConnection> x, std::shared_ptr<DesktopEntries> entries, QObject *parent)
    : OpenApplications(parent)
    , m_x(std::move(x))
    , m_entries(std::move(entries))
{ }

OpenApplicationsX11::~OpenApplicationsX11() = default;

QList<OpenApplication> OpenApplicationsX11::list()
{
    QList<OpenApplication> open;
    if (!m_x->ensureConnected())
        return open;
    const QDeadlineTimer deadline(XConnection::replyTimeoutMs);
    std::vector<xcb_window_t> clients;
    {
        XBatch batch(*m_x, deadline);
        clients = XWindows::clientList(batch, XWindows::askClientLists(batch));
    }
    std::vector<XWindowFacts> windows;
    {
        XBatch batch(*m_x, deadline);
        windows = XWindows::read(batch, clients, XWindows::identity | XWindows::kind);
    }
    for (const XWindowFacts &facts : windows) {
        if (!facts.exists || facts.desktopOrDock || !facts.ordinary)
            continue;
        const ResolvedApp app = XWindows::identify(facts, *m_entries);
        if (app.appId.isEmpty())
            continue;
        open.append({ app.appId, app.name });
    }
    return open;
}
