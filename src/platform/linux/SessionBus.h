#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QString>
#include <QVariant>

// What the D-Bus facilities share: the connection they talk on and the settings portal's address.
namespace SessionBus {

// The connection of that name (a test's private bus), or the user's session bus for none.
inline QDBusConnection connectionFor(const QString &name)
{
    return name.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(name);
}

// The settings portal, where desktops publish switches such as reduced animations.
inline const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
inline const QString portalSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

// A value without its variant wrappers: the portal's Read wraps it once more than ReadOne, and a
// property's Get once. A few levels at most; anything deeper is not a setting.
inline QVariant unwrapped(QVariant value)
{
    for (int depth = 0; depth < 4 && value.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

} // namespace SessionBus
