/*
 * Serves portal settings over D-Bus from a thread of its own, so a test that blocks its thread on
 * a synchronous read still gets an answer. start() sets the version and connection, then moves the
 * adaptor into that thread and registers it. Values, the read counter and the unresponsive flag
 * are shared between the two threads and guarded by m_mutex. Change signals are sent from the
 * calling thread, separately from the stored values.
 */
#include "platform/fake/FakeSettingsPortal.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QMutexLocker>

namespace {

const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString interface = QStringLiteral("org.freedesktop.portal.Settings");

} // namespace

// The object exported on the bus; it lives in the portal's thread.
class FakeSettingsAdaptor : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // Created without a parent, because moveToThread refuses an object that has one; the portal's
    // destructor deletes it instead.
    explicit FakeSettingsAdaptor(FakeSettingsPortal *portal)
        : m_portal(portal)
    { }

public slots:
    Q_SCRIPTABLE QDBusVariant ReadOne(const QString &nameSpace, const QString &key)
    {
        // Read without the lock: start() sets the version before the thread runs. A call turned
        // away here is not counted in reads().
        if (m_portal->m_version < 2) {
            sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method “ReadOne”"));
            return {};
        }
        const std::optional<QVariant> value = lookUp(nameSpace, key);
        // When lookUp finds nothing it has already sent the error, and that turns off the
        // automatic reply, so the empty variant is dropped.
        return value ? QDBusVariant(*value) : QDBusVariant();
    }

    Q_SCRIPTABLE QDBusVariant Read(const QString &nameSpace, const QString &key)
    {
        const std::optional<QVariant> value = lookUp(nameSpace, key);
        // Read wraps the value in one variant more than ReadOne does, so a client has to unwrap
        // the answer twice.
        return value ? QDBusVariant(QVariant::fromValue(QDBusVariant(*value))) : QDBusVariant();
    }

private:
    std::optional<QVariant> lookUp(const QString &nameSpace, const QString &key)
    {
        QMutexLocker lock(&m_portal->m_mutex);
        // Counted before the outcome is known, so reads that go unanswered or find no such key are
        // included.
        ++m_portal->m_reads;
        if (m_portal->m_unresponsive) {
            // Never answered: the caller's own time limit ends the call.
            setDelayedReply(true);
            return QVariant();
        }
        const auto found = m_portal->m_values.constFind({ nameSpace, key });
        if (found == m_portal->m_values.constEnd()) {
            sendErrorReply(
                QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("Requested setting not found"));
            return std::nullopt;
        }
        return *found;
    }

    FakeSettingsPortal *m_portal;
};

FakeSettingsPortal::FakeSettingsPortal(QObject *parent)
    : QObject(parent)
{ }

FakeSettingsPortal::~FakeSettingsPortal()
{
    if (!m_connectionName.isEmpty())
        QDBusConnection(m_connectionName).unregisterObject(path);
    // Gone, in its own thread, while the connection is open, so that the bus thread closing it
    // never meets the adaptor half deleted.
    if (m_adaptor)
        QMetaObject::invokeMethod(m_adaptor, [adaptor = m_adaptor] { delete adaptor; }, Qt::BlockingQueuedConnection);
    m_adaptor = nullptr;
    if (!m_connectionName.isEmpty())
        QDBusConnection::disconnectFromBus(m_connectionName);
    // When start() was never called or could not connect, the thread is not running and both calls
    // return at once.
    m_thread.quit();
    m_thread.wait();
}

bool FakeSettingsPortal::start(const QString &busAddress, int version)
{
    m_version = version;
    m_connectionName = QStringLiteral("zy-fake-settings-portal-%1").arg(quintptr(this), 0, 16);
    QDBusConnection connection = QDBusConnection::connectToBus(busAddress, m_connectionName);
    if (!connection.isConnected())
        return false;
    // The adaptor is moved before it is registered, so that incoming calls are delivered in the
    // portal's thread from the first one on.
    m_thread.start();
    m_adaptor = new FakeSettingsAdaptor(this);
    m_adaptor->moveToThread(&m_thread);
    return connection.registerObject(path, m_adaptor, QDBusConnection::ExportScriptableSlots)
        && connection.registerService(service);
}

void FakeSettingsPortal::setValue(const QString &nameSpace, const QString &key, const QVariant &value)
{
    QMutexLocker lock(&m_mutex);
    m_values.insert({ nameSpace, key }, value);
}

void FakeSettingsPortal::changeValue(const QString &nameSpace, const QString &key, const QVariant &value)
{
    // The value is stored and the lock released before the signal is sent, so a client that reads
    // again on hearing it gets the new value. Using setValue or announce alone lets a test have
    // one without the other.
    setValue(nameSpace, key, value);
    announce(nameSpace, key, value);
}

void FakeSettingsPortal::announce(const QString &nameSpace, const QString &key, const QVariant &value)
{
    QDBusMessage signal = QDBusMessage::createSignal(path, interface, QStringLiteral("SettingChanged"));
    // The value travels as a variant inside the signal, wrapped once as in ReadOne, not twice as
    // in Read.
    signal << nameSpace << key << QVariant::fromValue(QDBusVariant(value));
    QDBusConnection(m_connectionName).send(signal);
}

void FakeSettingsPortal::setUnresponsive(bool unresponsive)
{
    // Affects reads that start from now on; one that was already left unanswered gets no reply
    // when this is switched off again.
    QMutexLocker lock(&m_mutex);
    m_unresponsive = unresponsive;
}

int FakeSettingsPortal::reads() const
{
    QMutexLocker lock(&m_mutex);
    return m_reads;
}

#include "FakeSettingsPortal.moc"
