#include "platform/Platform.h"

#include "platform/DesktopEntries.h"
#include "platform/linux/AppControlX11.h"
#include "platform/linux/FrontWindowX11.h"
#include "platform/linux/IdleMonitorX11.h"
#include "platform/linux/LinuxSession.h"
#include "platform/linux/TrustX11.h"
#include "platform/linux/XConnection.h"

Platform Platform::create()
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Under Wayland an X display, if there is one, shows only the X programs; reading it would
    // report the wrong window as the front one, so it is not opened at all.
    auto x = XConnection::shared(LinuxSession::untrustedReason(environment).isEmpty());
    auto entries = std::make_shared<DesktopEntries>();
    Platform platform;
    platform.frontWindow = std::make_unique<FrontWindowX11>(x, entries);
    platform.appControl = std::make_unique<AppControlX11>(x, entries);
    platform.idleMonitor = std::make_unique<IdleMonitorX11>(x);
    platform.trust = std::make_unique<TrustX11>(x, environment);
    return platform;
}
