#include "platform/linux/AppInstanceDBus.h"

#include "platform/linux/InstanceLock.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>
#include <QTimer>

#include <unistd.h>

const QString AppInstanceDBus::serviceName = QStringLiteral("app.zy.Zy");
const QString AppInstanceDBus::objectPath = QStringLiteral("/app/zy/Zy");
const QString AppInstanceDBus::interfaceName = QStringLiteral("app.zy.Zy");

// What the running instance serves. A QObject apart from the instance so that the public
// header needs nothing of Qt D-Bus.
class AppInstanceAdaptor : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.zy.Zy")

public:
    explicit AppInstanceAdaptor(AppInstanceDBus *instance)
        : QObject(instance)
        , m_instance(instance)
    { }

public slots:
    Q_SCRIPTABLE void Open(const QStringList &links)
    {
        if (fromOurUser())
            m_instance->receive(links);
    }
    Q_SCRIPTABLE void Activate()
    {
        if (fromOurUser())
            m_instance->receive({});
    }

private:
    bool fromOurUser()
    {
        const QDBusReply<uint> uid = connection().interface()->serviceUid(message().service());
        if (uid.isValid() && uid.value() == uint(::getuid()))
            return true;
        sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Only the user's own session may open Zy."));
        return false;
    }

    AppInstanceDBus *m_instance;
};

std::unique_ptr<AppInstance> AppInstance::create()
{
    return std::make_unique<AppInstanceDBus>();
}

namespace {

QDBusConnection connectionFor(const QString &name)
{
    return name.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(name);
}

} // namespace

AppInstanceDBus::AppInstanceDBus(const QString &busAddress, QObject *parent)
    : AppInstance(parent)
    , m_busAddress(busAddress)
{
    if (!m_busAddress.isEmpty()) {
        m_connectionName = QStringLiteral("zy-instance-%1").arg(quintptr(this), 0, 16);
        QDBusConnection::connectToBus(m_busAddress, m_connectionName);
    }
}

AppInstanceDBus::~AppInstanceDBus()
{
    if (m_primary)
        releaseName();
    if (!m_connectionName.isEmpty())
        QDBusConnection::disconnectFromBus(m_connectionName);
}

AppInstance::Claim AppInstanceDBus::claim(const QStringList &links)
{
    if (m_primary || (m_lock && m_lock->isHeld()))
        return Claim::primary;
    QDBusConnection bus = connectionFor(m_connectionName);
    if (!bus.isConnected() || !bus.interface())
        return claimByLock();

    // The owner may quit between our request for the name and our call to it; then the name is
    // free and asking again makes this one the owner. Twice is plenty.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The object is there before the name, so that a launch that finds the name never finds
        // it without the object.
        if (!m_adaptor)
            m_adaptor = new AppInstanceAdaptor(this);
        if (!bus.registerObject(objectPath, m_adaptor, QDBusConnection::ExportScriptableSlots))
            return claimByLock();
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> owned = bus.interface()->registerService(
            serviceName, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
        if (owned.isValid() && owned.value() == QDBusConnectionInterface::ServiceRegistered) {
            m_primary = true;
            // A Zy started without the bus has the lock: that one runs, and has no name to be
            // reached by.
            if (claimByLock() == Claim::alreadyRunning) {
                releaseName();
                return Claim::alreadyRunning;
            }
            return Claim::primary;
        }
        bus.unregisterObject(objectPath);
        if (!owned.isValid())
            return claimByLock();

        QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName,
            links.isEmpty() ? QStringLiteral("Activate") : QStringLiteral("Open"));
        if (!links.isEmpty())
            call << links;
        // With the event loop running, so that an owner in this very process (tests) can answer.
        const QDBusMessage answer = bus.call(call, QDBus::BlockWithGui, m_forwardTimeoutMs);
        if (answer.type() == QDBusMessage::ReplyMessage)
            return Claim::forwarded;
        if (QDBusError(answer).type() == QDBusError::ServiceUnknown
            || answer.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
            continue;
        // The owner is stuck (no answer in time) or refused the links: they did not arrive, and
        // starting a second Zy beside it would have two of them save over each other.
        return Claim::notAnswering;
    }
    return claimByLock();
}

AppInstance::Claim AppInstanceDBus::claimByLock()
{
    if (!m_lock)
        m_lock = std::make_unique<InstanceLock>(m_lockPath.isEmpty() ? InstanceLock::defaultPath() : m_lockPath);
    switch (m_lock->acquire()) {
    case InstanceLock::Result::held:
        return Claim::primary;
    case InstanceLock::Result::heldElsewhere:
        return Claim::alreadyRunning;
    case InstanceLock::Result::failed:
        break;
    }
    return Claim::unavailable;
}

void AppInstanceDBus::releaseName()
{
    QDBusConnection bus = connectionFor(m_connectionName);
    bus.unregisterService(serviceName);
    bus.unregisterObject(objectPath);
    m_primary = false;
}

void AppInstanceDBus::receive(const QStringList &links)
{
    // After the reply has gone out, so that the later launch can leave at once.
    QTimer::singleShot(0, this, [this, links] {
        if (links.isEmpty())
            emit reopenRequested();
        else
            emit linksReceived(links);
    });
}

#include "AppInstanceDBus.moc"
