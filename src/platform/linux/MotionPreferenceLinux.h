#pragma once

#include "platform/MotionPreference.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

class SettingsPortalListener;

// The desktop's animation setting. First the XDG settings portal: GNOME's
// "org.gnome.desktop.interface" "enable-animations" (false reduces motion) and KDE's
// "org.kde.kdeglobals.KDE" "AnimationDurationFactor" (0 reduces motion), followed through the
// portal's SettingChanged. Without a portal: `gsettings` for the GNOME key, then the kdeglobals
// files for the KDE one. Either desktop asking for no animations is enough; nothing known
// means motion as usual.
//
// Everything is read once when it is made, and no read waits longer than timeoutMs.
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

    // "true" or "false" as `gsettings get` prints them; none for anything else.
    static std::optional<bool> parseGsettingsBool(const QByteArray &output);
    // [KDE] AnimationDurationFactor of a kdeglobals file; none when absent or not a number.
    static std::optional<double> kdeAnimationFactor(const QByteArray &kdeglobals);
    // The GNOME switch from a portal value: a boolean, or its name as text.
    static std::optional<bool> animationsEnabledFrom(const QVariant &value);
    // The KDE factor from a portal value: a number, or a number as text (as KDE's portal sends it).
    static std::optional<double> animationFactorFrom(const QVariant &value);

    static constexpr int timeoutMs = 300;
    // A kdeglobals file larger than this is not read.
    static constexpr qint64 maxKdeglobalsBytes = 256 * 1024;

private:
    friend class SettingsPortalListener;

    bool readPortal();
    void readDesktopFiles();
    void settingChanged(const QString &nameSpace, const QString &key, const QVariant &value);
    void update();

    QString m_connectionName;
    SettingsPortalListener *m_listener = nullptr;
    std::optional<bool> m_animationsEnabled;
    std::optional<double> m_animationFactor;
    bool m_fromPortal = false;
    bool m_reduce = false;
};
