#pragma once

#include "platform/DesktopQuiet.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <optional>

class DesktopQuietListener;
class QDBusServiceWatcher;
class QProcess;

// The desktop's Do Not Disturb, from two places, either of which saying quiet is enough:
// - GNOME's "org.gnome.desktop.notifications" "show-banners" (false is Do Not Disturb), through
//   the XDG settings portal and its SettingChanged where a portal serves it; otherwise with
//   `gsettings get`, again each time the dconf service announces a write to it.
// - KDE Plasma's notification inhibition: the "Inhibited" property of the notification server
//   (org.freedesktop.Notifications), followed through PropertiesChanged and read again when
//   a server appears. The server is never started for this.
//
// Nothing here waits: every call is sent with a time limit and answered from the event loop. A
// `gsettings` slower than the first answer (timeoutMs) is still heard when it answers.
class DesktopQuietLinux : public DesktopQuiet
{
    Q_OBJECT

public:
    // On the session bus, or on the bus at `busAddress` when one is given.
    explicit DesktopQuietLinux(const QString &busAddress = {}, QObject *parent = nullptr);
    ~DesktopQuietLinux() override;

    std::optional<bool> quiet() const override { return m_quiet; }
    bool isReady() const override { return m_ready; }
    // Whether a gsettings reading is under way or asked for again (tests).
    bool reading() const { return m_gsettings || m_readAgain; }
    // The name of its own bus connection, when it was given a bus (tests).
    QString connectionName() const { return m_connectionName; }

    // GNOME's banner switch from a portal value or `gsettings get` output: a boolean, or its
    // name as text; none for anything else.
    static std::optional<bool> bannersFrom(const QVariant &value);
    // Both desktops' answers as one: quiet when either says so, none when neither is known.
    static std::optional<bool> combine(std::optional<bool> banners, std::optional<bool> inhibited);

    // How long any one call may take before it counts as unanswered, and how long the first
    // answer waits for `gsettings`.
    static constexpr int timeoutMs = 1000;
    // How long a `gsettings` may take before it counts as one that hangs and is stopped.
    static constexpr int lateMs = 30000;

private:
    friend class DesktopQuietListener;

    void readPortal(const QString &method);
    void readGsettings();
    void bannersMayHaveChanged();
    void readInhibited();
    void bannersRead(std::optional<bool> banners);
    void inhibitedRead(std::optional<bool> inhibited);
    void settingChanged(const QString &nameSpace, const QString &key, const QVariant &value);
    void propertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated);
    void update();

    QString m_connectionName;
    DesktopQuietListener *m_listener = nullptr;
    // Told when a notification server comes or goes.
    QPointer<QDBusServiceWatcher> m_servers;
    QProcess *m_gsettings = nullptr;
    bool m_readAgain = false;
    bool m_usesGsettings = false;
    std::optional<bool> m_banners;
    std::optional<bool> m_inhibited;
    // Readings of the launch still out: the banner switch and the inhibition.
    bool m_bannersPending = true;
    bool m_inhibitedPending = true;
    bool m_ready = false;
    std::optional<bool> m_quiet;
};
