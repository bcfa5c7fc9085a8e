/*
 * Plays the notification service over D-Bus. start() opens a connection under a private name,
 * exports an adaptor object and then claims the service name. From there the bus calls the
 * adaptor's scriptable slots, which write straight into the server's public lists and counters for
 * a test to read. Options such as inhibitable are read once in start(), while refuse is looked at
 * on each Notify call.
 */
#include "platform/fake/FakeNotificationServer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>

// The object exported on the bus. It is a separate QObject so that the public header needs
// nothing of Qt D-Bus.
class FakeNotificationsAdaptor : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
    Q_PROPERTY(bool Inhibited READ inhibited)

public:
    explicit FakeNotificationsAdaptor(FakeNotificationServer *server)
        : QObject(server)
        , m_server(server)
    { }

    bool inhibited() const { return m_server->m_inhibited; }

public slots:
    Q_SCRIPTABLE QStringList GetCapabilities()
    {
        ++m_server->capabilityQueries;
        return m_server->m_capabilities;
    }

    Q_SCRIPTABLE uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
        const QString &body, const QStringList &actions, const QVariantMap &hints, int expireTimeout)
    {
        // A refused call is only counted: it adds nothing to received, emits no signal and uses up
        // no id. The error has already gone out as the reply, so the 0 returned here never reaches
        // the caller.
        if (m_server->refuse) {
            ++m_server->refused;
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Notifications are turned off."));
            return 0;
        }
        m_server->received.append({ appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout });
        // Emitted after the append, so a directly connected slot finds the new notification at the
        // end of received. The id is handed out afterwards.
        emit m_server->notified();
        // Ids start at 1, since 0 is not a valid notification id. replacesId is recorded but not
        // reused: a call replacing 1 after a single notification gets 2.
        return ++m_server->m_lastId;
    }

    Q_SCRIPTABLE void CloseNotification(uint) { }

    Q_SCRIPTABLE QString GetServerInformation(QString &vendor, QString &version, QString &specVersion)
    {
        vendor = QStringLiteral("Zy tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("fake");
    }

private:
    FakeNotificationServer *m_server;
};

FakeNotificationServer::FakeNotificationServer(const QStringList &capabilities, QObject *parent)
    : QObject(parent)
    , m_capabilities(capabilities)
{ }

FakeNotificationServer::~FakeNotificationServer()
{
    // The adaptor leaves the connection while it is open: closing it with the adaptor still
    // registered has the bus thread touch the adaptor as it is being deleted with the server.
    delete m_adaptor;
    if (!m_connectionName.isEmpty())
        QDBusConnection::disconnectFromBus(m_connectionName);
}

bool FakeNotificationServer::start(const QString &busAddress)
{
    // connectToBus returns the existing connection when a name is already taken, so the object's
    // address goes into the name to keep servers that are alive together apart.
    m_connectionName = QStringLiteral("zy-fake-notification-server-%1").arg(quintptr(this), 0, 16);
    QDBusConnection connection = QDBusConnection::connectToBus(busAddress, m_connectionName);
    if (!connection.isConnected())
        return false;
    auto *adaptor = new FakeNotificationsAdaptor(this);
    m_adaptor = adaptor;
    // Only slots marked Q_SCRIPTABLE are exported. The property is added on request, so without
    // inhibitable a client asking for Inhibited gets an error, as from a desktop lacking it.
    QDBusConnection::RegisterOptions options = QDBusConnection::ExportScriptableSlots;
    if (inhibitable)
        options |= QDBusConnection::ExportAllProperties;
    // The object comes before the name: a client that reacts to the name appearing can call at
    // once.
    return connection.registerObject(QStringLiteral("/org/freedesktop/Notifications"), adaptor, options)
        && connection.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

void FakeNotificationServer::setInhibited(bool inhibited)
{
    // Stored before the signal goes out, so a client that reads the property back on hearing it
    // sees the new value. Before start() the flag is just kept for later.
    m_inhibited = inhibited;
    if (m_connectionName.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    // PropertiesChanged carries the interface, the changed values and the list of invalidated
    // names, which is empty because the new value is sent along.
    signal << QStringLiteral("org.freedesktop.Notifications")
           << QVariantMap { { QStringLiteral("Inhibited"), inhibited } } << QStringList();
    QDBusConnection(m_connectionName).send(signal);
}

#include "FakeNotificationServer.moc"
