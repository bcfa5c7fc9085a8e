#include "platform/AppControl.h"

const QStringList &AppControl::protectedNames()
{
    static const QStringList names = {
        // Zy itself
        QStringLiteral("zy"),
        // desktop shells and panels
        QStringLiteral("gnome-shell"),
        QStringLiteral("org.gnome.shell"),
        QStringLiteral("plasmashell"),
        QStringLiteral("org.kde.plasmashell"),
        QStringLiteral("xfdesktop"),
        QStringLiteral("xfce4-panel"),
        QStringLiteral("mate-panel"),
        QStringLiteral("gnome-panel"),
        QStringLiteral("lxpanel"),
        QStringLiteral("lxqt-panel"),
        QStringLiteral("budgie-panel"),
        QStringLiteral("cinnamon"),
        QStringLiteral("desktop_window"),
        // file managers (they also draw the desktop on several desktops)
        QStringLiteral("nautilus"),
        QStringLiteral("org.gnome.nautilus"),
        QStringLiteral("dolphin"),
        QStringLiteral("org.kde.dolphin"),
        QStringLiteral("thunar"),
        QStringLiteral("nemo"),
        QStringLiteral("nemo-desktop"),
        QStringLiteral("pcmanfm"),
        QStringLiteral("pcmanfm-qt"),
        QStringLiteral("caja"),
        // window managers and compositors
        QStringLiteral("openbox"),
        QStringLiteral("xfwm4"),
        QStringLiteral("kwin"),
        QStringLiteral("kwin_x11"),
        QStringLiteral("kwin_wayland"),
        QStringLiteral("mutter"),
        QStringLiteral("marco"),
        QStringLiteral("metacity"),
        QStringLiteral("muffin"),
        QStringLiteral("compiz"),
        QStringLiteral("budgie-wm"),
    };
    return names;
}

bool AppControl::isProtectedName(const QString &name)
{
    return !name.isEmpty() && protectedNames().contains(name, Qt::CaseInsensitive);
}

bool AppControl::mayActOn(
    const ControlledWindow &window, Action action, const QString &appId, qint32 pid, qint32 ownPid)
{
    if (pid <= 0 || pid == ownPid || appId.isEmpty() || isProtectedName(appId))
        return false;
    // The pid must be the window's own, and the window must resolve to the same application:
    // a stale pid reused by another program then matches nothing.
    if (window.pid != pid)
        return false;
    const QString byPid = QStringLiteral("pid.") + QString::number(pid);
    if (window.appId.isEmpty() ? appId != byPid : window.appId != appId)
        return false;
    if (window.desktopOrDock || isProtectedName(window.appId) || isProtectedName(window.wmInstance)
        || isProtectedName(window.wmClass) || isProtectedName(window.executable))
        return false;
    // Without WM_DELETE_WINDOW a window manager answers a close request by cutting the
    // client off, which is a forced quit.
    if (action == Action::close && !window.acceptsDelete)
        return false;
    return true;
}
