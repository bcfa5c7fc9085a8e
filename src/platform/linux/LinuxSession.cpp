/*
 * Decides from environment variables alone whether windows can be watched, and holds the sentences
 * shown to the user when they cannot.
 */
#include "platform/linux/LinuxSession.h"

namespace LinuxSession {

const char *const waylandReason
    = "This is a Wayland session, where one program cannot see the windows of others. ZU! can only "
      "watch the window in front on an X11 session.";
const char *const noDisplayReason = "No X display is set (DISPLAY is empty), so ZU! cannot see any window.";
const char *const cannotConnectReason = "ZU! could not connect to the X display, so it cannot see any window.";
const char *const noWindowManagerReason
    = "No window manager that tells which window is active (EWMH) is running, so ZU! cannot see the "
      "window in front.";

bool isWayland(const QProcessEnvironment &environment)
{
    return !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty()
        || environment.value(QStringLiteral("XDG_SESSION_TYPE")).compare(QLatin1String("wayland"), Qt::CaseInsensitive)
        == 0;
}

QString untrustedReason(const QProcessEnvironment &environment)
{
    // Wayland is tested first, because such a session often has a DISPLAY as well and would
    // otherwise pass the check below. With both variables set, the user is told about Wayland;
    // with neither, about the missing display.
    if (isWayland(environment))
        return QString::fromUtf8(waylandReason);
    if (environment.value(QStringLiteral("DISPLAY")).isEmpty())
        return QString::fromUtf8(noDisplayReason);
    return {};
}

} // namespace LinuxSession
