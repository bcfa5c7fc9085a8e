#pragma once

#include <QProcessEnvironment>
#include <QString>

// What kind of graphical session Zy runs in, told from the environment alone.
namespace LinuxSession {

// A Wayland session: WAYLAND_DISPLAY is set or XDG_SESSION_TYPE is "wayland". XWayland also
// gives such a session a DISPLAY, but it only shows the windows of X programs, so the session
// counts as Wayland all the same.
bool isWayland(const QProcessEnvironment &environment);

// Why windows cannot be watched in this environment, as a sentence for the user; empty when
// an X display is there to try.
QString untrustedReason(const QProcessEnvironment &environment);

extern const char *const waylandReason;
extern const char *const noDisplayReason;
extern const char *const cannotConnectReason;
extern const char *const noWindowManagerReason;

} // namespace LinuxSession
