#pragma once

#include "platform/MotionPreference.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

class QProcess;
class SettingsPortalListener;

// The desktop's animation setting. First the XDG settings portal: GNOME's
// "org.gnome.desktop.interface" "enable-animations" (false reduces motion) and KDE's
// "org.kde.kdeglobals.KDE" "AnimationDurationFactor" (0 reduces motion), followed through the
// portal's SettingChanged. Without a portal: `gsettings` for the GNOME key, then the kdeglobals
// files for the KDE one. Either desktop asking for no animations is enough; nothing known
// means motion as usual.
//
// Everything is read once when it is made, and no read waits longer than timeoutMs. A gsettings
// that has not answered by then (a loaded machine at login is slow to start one) is not waited
// for but not dropped either: its answer is taken when it comes, up to lateMs after the start.
class MotionPreferenceLinux : public MotionPreference
{
    Q_OBJECT

public:
    // On the session bus, or on the bus at `busAddress` when one is given.
    explicit MotionPreferenceLinux(const QString &busAddress = {}, QObject *parent = nullptr);
    ~MotionPreferenceLinux() override;

    bool reduceMotion() const override { return m_reduce; }

    // Whether the portal answered at start-up (else the desktops' own settings were read).
    bool readFromPortal() const { return m_fromPortal; }
    // Whether every reading started has answered or was given up (tests).
    bool settled() const { return !m_lateGsettings; }
    // The name of its own bus connection, when it was given a bus (tests).
    QString connectionName() const { return m_connectionName; }

    // "true" or "false" as `gsettings get` prints them; none for anything else.
    static std::optional<bool> parseGsettingsBool(const QByteArray &output);
    // [KDE] AnimationDurationFactor of a kdeglobals file; none when absent or not a number.
    static std::optional<double> kdeAnimationFactor(const QByteArray &kdeglobals);
    // The GNOME switch from a portal value: a boolean, or its name as text.
    static std::optional<bool> animationsEnabledFrom(const QVariant &value);
    // The KDE factor from a portal value: a number, or a number as text (as KDE's portal sends it).
    static std::optional<double> animationFactorFrom(const QVariant &value);

    static constexpr int timeoutMs = 300;
    // How long a gsettings that missed timeoutMs may still answer before it is stopped.
    static constexpr int lateMs = 30000;
    // A kdeglobals file larger than this is not read.
    static constexpr qint64 maxKdeglobalsBytes = 256 * 1024;

private:
    friend class SettingsPortalListener;

    bool readPortal();
    void readDesktopFiles();
    void takeGsettings(QProcess &process);
    void settingChanged(const QString &nameSpace, const QString &key, const QVariant &value);
    void update();

    QString m_connectionName;
    SettingsPortalListener *m_listener = nullptr;
    std::optional<bool> m_animationsEnabled;
    std::optional<double> m_animationFactor;
    // A gsettings still running after timeoutMs.
    QProcess *m_lateGsettings = nullptr;
    // The portal announced the GNOME key since the start: a late gsettings no longer decides.
    bool m_gnomeAnnounced = false;
    bool m_fromPortal = false;
    bool m_reduce = false;
};
