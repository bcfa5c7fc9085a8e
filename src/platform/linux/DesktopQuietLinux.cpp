#include "platform/linux/DesktopQuietLinux.h"

#include "platform/linux/SessionBus.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

namespace {

using SessionBus::portalPath;
using SessionBus::portalService;
const QString &settingsInterface = SessionBus::portalSettingsInterface;
const QString gnomeNamespace = QStringLiteral("org.gnome.desktop.notifications");
const QString gnomeKey = QStringLiteral("show-banners");

const QString dconfPath = QStringLiteral("/ca/desrt/dconf/Writer/user");
const QString dconfInterface = QStringLiteral("ca.desrt.dconf.Writer");
const QString bannersPath = QStringLiteral("/org/gnome/desktop/notifications/show-banners");

const QString notificationsService = QStringLiteral("org.freedesktop.Notifications");
const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString inhibitedProperty = QStringLiteral("Inhibited");

using SessionBus::connectionFor;

using SessionBus::unwrapped;

std::optional<bool> boolFrom(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<bool>())
        return value.toBool();
    return std::nullopt;
}

} // namespace

// Receives the bus's signals and answers. A QObject apart so that the header needs no D-Bus type.
class DesktopQuietListener : public QObject
{
    Q_OBJECT

public:
    explicit DesktopQuietListener(DesktopQuietLinux *reader)
        : QObject(reader)
        , m_reader(reader)
    { }

public slots:
    void settingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value)
    {
        m_reader->settingChanged(nameSpace, key, unwrapped(value.variant()));
    }

    void propertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated)
    {
        m_reader->propertiesChanged(interface, changed, invalidated);
    }

    void dconfNotify(const QString &prefix, const QStringList &changes, const QString &)
    {
        // A write names a folder or a key; a reset of a folder above the switch counts too.
        for (const QString &change : changes.isEmpty() ? QStringList { QString() } : changes) {
            const QString path = prefix + change;
            if (path == bannersPath || (path.endsWith(QLatin1Char('/')) && bannersPath.startsWith(path))) {
                m_reader->bannersMayHaveChanged();
                return;
            }
        }
    }

private:
    DesktopQuietLinux *m_reader;
};

std::unique_ptr<DesktopQuiet> DesktopQuiet::create()
{
    return std::make_unique<DesktopQuietLinux>();
}

DesktopQuietLinux::DesktopQuietLinux(const QString &busAddress, QObject *parent)
    : DesktopQuiet(parent)
{
    if (!busAddress.isEmpty()) {
        m_connectionName = QStringLiteral("zy-quiet-%1").arg(quintptr(this), 0, 16);
        QDBusConnection::connectToBus(busAddress, m_connectionName);
    }
    QDBusConnection bus = connectionFor(m_connectionName);
    if (!bus.isConnected()) {
        m_inhibitedPending = false;
        readGsettings();
        return;
    }

    m_listener = new DesktopQuietListener(this);
    // Both followed from now on, also when nobody answers yet: a portal or a notification
    // server that starts later still announces the user's switch.
    bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), m_listener,
        SLOT(settingChanged(QString, QString, QDBusVariant)));
    bus.connect(notificationsService, notificationsPath, propertiesInterface, QStringLiteral("PropertiesChanged"),
        m_listener, SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    // GNOME's settings are written by the dconf service, which announces every write to all.
    bus.connect(QString(), dconfPath, dconfInterface, QStringLiteral("Notify"), m_listener,
        SLOT(dconfNotify(QString, QStringList, QString)));
    m_servers = new QDBusServiceWatcher(notificationsService, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_servers, &QDBusServiceWatcher::serviceOwnerChanged, this,
        [this](const QString &, const QString &, const QString &owner) {
            if (owner.isEmpty())
                inhibitedRead(std::nullopt);
            else
                readInhibited();
        });

    readPortal(QStringLiteral("ReadOne"));
    readInhibited();
}

DesktopQuietLinux::~DesktopQuietLinux()
{
    if (m_gsettings) {
        m_gsettings->disconnect(this);
        m_gsettings->kill();
        m_gsettings->waitForFinished(timeoutMs);
    }
    // Off the connection while it is open: a connection of its own that closes with the
    // listener's hooks or the service watcher's match in place has the bus thread touch them as
    // they are deleted.
    delete m_servers;
    delete m_listener;
    m_listener = nullptr;
    if (!m_connectionName.isEmpty())
        QDBusConnection::disconnectFromBus(m_connectionName);
}

void DesktopQuietLinux::readPortal(const QString &method)
{
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, method);
    call << gnomeNamespace << gnomeKey;
    auto *watcher = new QDBusPendingCallWatcher(connectionFor(m_connectionName).asyncCall(call, timeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, method](QDBusPendingCallWatcher *watcher) {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        if (reply.type() == QDBusMessage::ReplyMessage) {
            bannersRead(bannersFrom(unwrapped(reply.arguments().value(0))));
            return;
        }
        // Portals before version 2 have only Read.
        if (method == QLatin1String("ReadOne") && QDBusError(reply).type() == QDBusError::UnknownMethod) {
            readPortal(QStringLiteral("Read"));
            return;
        }
        // No portal, none in time, or one without the switch: GNOME's own portal serves only a
        // few of its schemas, and the notifications' is not among them.
        readGsettings();
    });
}

void DesktopQuietLinux::bannersMayHaveChanged()
{
    // Where the portal serves the switch, its own SettingChanged says when it moves.
    if (!m_usesGsettings)
        return;
    // Read again once the reading under way is done: it may have started before the write.
    if (m_gsettings)
        m_readAgain = true;
    else
        readGsettings();
}

void DesktopQuietLinux::readGsettings()
{
    m_readAgain = false;
    m_usesGsettings = true;
    const QString program = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (program.isEmpty()) {
        bannersRead(std::nullopt);
        return;
    }
    m_gsettings = new QProcess(this);
    const auto done = [this](std::optional<bool> banners) {
        if (!m_gsettings)
            return;
        m_gsettings->disconnect(this);
        m_gsettings->deleteLater();
        m_gsettings = nullptr;
        bannersRead(banners);
        if (m_readAgain)
            readGsettings();
    };
    connect(m_gsettings, &QProcess::finished, this, [this, done](int code, QProcess::ExitStatus status) {
        const bool ok = status == QProcess::NormalExit && code == 0;
        done(ok ? bannersFrom(QString::fromUtf8(m_gsettings->readAllStandardOutput())) : std::nullopt);
    });
    connect(m_gsettings, &QProcess::errorOccurred, this, [done](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            done(std::nullopt);
    });
    // The first answer does not wait past timeoutMs for it: until it answers, it had nothing to
    // say. Its answer is still taken when it comes (a loaded machine at login is slow to start
    // one); one that has not answered in lateMs hangs, and counts as having nothing to say.
    QTimer::singleShot(timeoutMs, m_gsettings, [this, process = m_gsettings] {
        if (m_gsettings == process && m_bannersPending)
            bannersRead(std::nullopt);
    });
    QTimer::singleShot(lateMs, m_gsettings, [this, done, process = m_gsettings] {
        if (m_gsettings != process)
            return;
        m_gsettings->kill();
        done(std::nullopt);
    });
    m_gsettings->start(program, { QStringLiteral("get"), gnomeNamespace, gnomeKey });
}

void DesktopQuietLinux::readInhibited()
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        notificationsService, notificationsPath, propertiesInterface, QStringLiteral("Get"));
    call << notificationsService << inhibitedProperty;
    // Asking must not start a notification server that is not running.
    call.setAutoStartService(false);
    auto *watcher = new QDBusPendingCallWatcher(connectionFor(m_connectionName).asyncCall(call, timeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *watcher) {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        // Servers other than Plasma's have no such property: unknown, not "not quiet".
        inhibitedRead(reply.type() == QDBusMessage::ReplyMessage ? boolFrom(unwrapped(reply.arguments().value(0)))
                                                                 : std::nullopt);
    });
}

void DesktopQuietLinux::bannersRead(std::optional<bool> banners)
{
    m_banners = banners;
    m_bannersPending = false;
    update();
}

void DesktopQuietLinux::inhibitedRead(std::optional<bool> inhibited)
{
    m_inhibited = inhibited;
    m_inhibitedPending = false;
    update();
}

void DesktopQuietLinux::settingChanged(const QString &nameSpace, const QString &key, const QVariant &value)
{
    if (nameSpace != gnomeNamespace || key != gnomeKey)
        return;
    m_banners = bannersFrom(value);
    update();
}

void DesktopQuietLinux::propertiesChanged(
    const QString &interface, const QVariantMap &changed, const QStringList &invalidated)
{
    if (interface != notificationsService)
        return;
    const auto found = changed.constFind(inhibitedProperty);
    if (found != changed.constEnd()) {
        m_inhibited = boolFrom(unwrapped(*found));
        update();
    } else if (invalidated.contains(inhibitedProperty)) {
        readInhibited();
    }
}

void DesktopQuietLinux::update()
{
    const std::optional<bool> quiet = combine(m_banners, m_inhibited);
    if (!m_ready) {
        // The first answer waits for both readings, so that it is not taken back a moment later.
        if (m_bannersPending || m_inhibitedPending)
            return;
        m_ready = true;
        m_quiet = quiet;
        emit ready();
        return;
    }
    if (quiet == m_quiet)
        return;
    m_quiet = quiet;
    emit quietChanged();
}

std::optional<bool> DesktopQuietLinux::bannersFrom(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<bool>())
        return value.toBool();
    if (value.metaType() == QMetaType::fromType<QString>()) {
        const QString text = value.toString().trimmed();
        if (text == QLatin1String("true"))
            return true;
        if (text == QLatin1String("false"))
            return false;
    }
    return std::nullopt;
}

std::optional<bool> DesktopQuietLinux::combine(std::optional<bool> banners, std::optional<bool> inhibited)
{
    if (banners == false || inhibited == true)
        return true;
    if (banners || inhibited)
        return false;
    return std::nullopt;
}

#include "DesktopQuietLinux.moc"
