/*
 * Plays both halves of a tray panel over D-Bus, on two connections. The watcher half is an adaptor
 * living in m_thread: it takes registrations and passes them to the host object, where m_mutex
 * guards what both threads use. The host half works in the caller's thread: it sends bounded calls
 * to an item and unpacks the replies, while a receiver object collects the item's signals. start()
 * sets up the watcher, and the host connection the first time; stop() takes down the watcher
 * alone, so reads and signal recording need one successful start() but outlast a stop().
 */
#include "platform/fake/FakeStatusNotifierHost.h"

#include "platform/linux/BoundedCall.h"

#include <QDBusArgument>
#include <QElapsedTimer>
#include <QThread>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QMutexLocker>
#include <QRegularExpression>

namespace {

const QString itemPath = QStringLiteral("/StatusNotifierItem");
const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// Reads an array of (width, height, bytes) structures from wherever the argument's read position
// stands, and leaves it just past the array. toolTip() relies on that to go on with the fields
// that follow.
QList<FakeStatusNotifierHost::Pixmap> readPixmaps(const QDBusArgument &argument)
{
    QList<FakeStatusNotifierHost::Pixmap> pixmaps;
    argument.beginArray();
    while (!argument.atEnd()) {
        FakeStatusNotifierHost::Pixmap pixmap;
        argument.beginStructure();
        argument >> pixmap.width >> pixmap.height >> pixmap.argb;
        argument.endStructure();
        pixmaps.append(pixmap);
    }
    argument.endArray();
    return pixmaps;
}

// Unwraps nested variants by calling itself, so a string inside two variants comes out as the
// string. Structures that Qt left marshalled pass through unchanged as QDBusArgument.
QVariant plain(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        return plain(qvariant_cast<QDBusVariant>(value).variant());
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return qvariant_cast<QDBusObjectPath>(value).path();
    return value;
}

} // namespace

// The watcher's object; lives in the host's thread.
class FakeStatusNotifierWatcherAdaptor : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    // Has no QObject parent on purpose: an object with a parent cannot be moved to another thread.
    // stop() deletes it instead.
    explicit FakeStatusNotifierWatcherAdaptor(FakeStatusNotifierHost *host)
        : m_host(host)
    { }

    QStringList registeredItems() const { return m_host->registrations(); }
    bool hostRegistered() const
    {
        // Read in the watcher's thread, while start() writes the flag from the caller's.
        QMutexLocker lock(&m_host->m_mutex);
        return m_host->m_hostRegistered;
    }
    int protocolVersion() const { return 0; }

public slots:
    Q_SCRIPTABLE void RegisterStatusNotifierItem(const QString &service)
    {
        // Some items give their object path instead of a name; the sender is then the service.
        const QString name = service.startsWith(QLatin1Char('/')) ? message().service() + service : service;
        // Recorded before the signal goes out, so whoever reacts to the signal by reading the
        // registered items finds this one. A path "/Foo" sent by ":1.5" is kept as ":1.5/Foo".
        m_host->recordRegistration(name);
        emit StatusNotifierItemRegistered(name);
    }
    Q_SCRIPTABLE void RegisterStatusNotifierHost(const QString &) { }

signals:
    Q_SCRIPTABLE void StatusNotifierItemRegistered(const QString &service);
    Q_SCRIPTABLE void StatusNotifierItemUnregistered(const QString &service);
    Q_SCRIPTABLE void StatusNotifierHostRegistered();

private:
    FakeStatusNotifierHost *m_host;
};

// Receives the items' signals in the test's thread.
class FakeStatusNotifierSignalReceiver : public QObject
{
    Q_OBJECT

public:
    explicit FakeStatusNotifierSignalReceiver(FakeStatusNotifierHost *host)
        : QObject(host)
        , m_host(host)
    { }

public slots:
    // Taking the whole message lets one slot serve signals with different arguments, and gives
    // access to the sender and the signal's name.
    void received(const QDBusMessage &message)
    {
        QVariantList arguments;
        for (const QVariant &argument : message.arguments())
            arguments.append(plain(argument));
        // Appended before itemSignal is emitted, so a slot connected to it already finds the
        // entry. The list needs no lock, as this object lives in the host's own thread.
        m_host->itemSignals.append({ message.service(), message.member(), arguments });
        emit m_host->itemSignal(message.member());
    }

private:
    FakeStatusNotifierHost *m_host;
};

FakeStatusNotifierHost::FakeStatusNotifierHost(QObject *parent)
    : QObject(parent)
{
    // Started here and kept running through every start() and stop(): the adaptor's calls and its
    // deletion both need this thread's event loop.
    m_thread.start();
}

FakeStatusNotifierHost::~FakeStatusNotifierHost()
{
    // Must come before the thread quits: stop() waits for the adaptor to be deleted there, and
    // with no event loop left that wait would not end.
    stop();
    // The receiver leaves the connection while it is open: closing it with the receiver's
    // hooks still in place has the bus thread touch the receiver as it is being deleted here.
    delete m_receiver;
    m_receiver = nullptr;
    if (!m_hostConnection.isEmpty())
        QDBusConnection::disconnectFromBus(m_hostConnection);
    m_thread.quit();
    m_thread.wait();
}

namespace {

// A watcher that was just stopped (the panel restarting) may still own the name until the bus
// has seen its connection close; the new one waits for that, briefly.
bool claimWatcherName(QDBusConnection &watcher)
{
    QElapsedTimer waited;
    waited.start();
    // The first try is immediate, so a free name costs no delay. After that it tries every 10 ms
    // and gives up once more than 3 seconds have passed, blocking the calling thread meanwhile.
    while (!watcher.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))) {
        if (waited.elapsed() > 3000)
            return false;
        QThread::msleep(10);
    }
    return true;
}

} // namespace

bool FakeStatusNotifierHost::start(const QString &busAddress, bool hostRegistered)
{
    // Makes start() repeatable: an earlier watcher gives up the name first. The registrations are
    // not cleared, so the list runs on across restarts.
    stop();
    {
        QMutexLocker lock(&m_mutex);
        m_hostRegistered = hostRegistered;
    }
    m_busAddress = busAddress;
    // Each watcher gets a connection name of its own ("...-1", then "...-2"), because
    // connectToBus() hands back the existing connection when a name is already in use.
    static int watchers = 0;
    m_watcherConnection = QStringLiteral("zy-fake-sni-watcher-%1").arg(++watchers);
    QDBusConnection watcher = QDBusConnection::connectToBus(busAddress, m_watcherConnection);
    // A failure here or below leaves the connection name set, which is how the next stop(),
    // start() or the destructor knows there is something to take down.
    if (!watcher.isConnected())
        return false;
    m_adaptor = new FakeStatusNotifierWatcherAdaptor(this);
    // Registered before it moves: the bus gives it a child (for its signals) in this thread, and
    // the move takes that along.
    const bool exported = watcher.registerObject(QStringLiteral("/StatusNotifierWatcher"), m_adaptor,
        QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals
            | QDBusConnection::ExportAllProperties);
    // From here on Qt delivers the exported calls in m_thread, so they are answered even while the
    // caller's thread is blocked.
    m_adaptor->moveToThread(&m_thread);
    // The name is claimed last, so a client that sees it appear finds the object already in place.
    if (!exported || !claimWatcherName(watcher))
        return false;

    // Made once and kept through stop(), so signals that items send while the panel is away are
    // still recorded.
    if (m_hostConnection.isEmpty()) {
        m_hostConnection = QStringLiteral("zy-fake-sni-host-%1").arg(quintptr(this), 0, 16);
        QDBusConnection host = QDBusConnection::connectToBus(busAddress, m_hostConnection);
        m_receiver = new FakeStatusNotifierSignalReceiver(this);
        for (const char *name : { "NewTitle", "NewIcon", "NewAttentionIcon", "NewOverlayIcon", "NewToolTip",
                 "NewStatus", "XAyatanaNewLabel" }) {
            // The empty service name matches any sender; path, interface and signal name do the
            // filtering.
            host.connect(QString(), itemPath, itemInterface, QString::fromLatin1(name), m_receiver,
                SLOT(received(QDBusMessage)));
        }
    }
    return true;
}

void FakeStatusNotifierHost::stop()
{
    if (m_watcherConnection.isEmpty())
        return;
    QDBusConnection(m_watcherConnection).unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
    // Gone, in its own thread, before the connection closes, so that the bus thread never
    // meets it half deleted.
    if (m_adaptor) {
        // Blocks until the deletion is done, so stop() must not be called from m_thread itself,
        // where it would deadlock.
        QMetaObject::invokeMethod(
            m_adaptor, [adaptor = m_adaptor] { delete adaptor; }, Qt::BlockingQueuedConnection);
        m_adaptor = nullptr;
    }
    QDBusConnection::disconnectFromBus(m_watcherConnection);
    // An empty name means no watcher, so a second stop() returns at once.
    m_watcherConnection.clear();
}

void FakeStatusNotifierHost::recordRegistration(const QString &service)
{
    {
        QMutexLocker lock(&m_mutex);
        m_registrations.append(service);
    }
    // Called in the watcher's thread; queuing has itemRegistered emitted in the host's thread,
    // once its event loop runs. The lock is already released, and registrations() includes the new
    // name by then.
    QMetaObject::invokeMethod(
        this, [this, service] { emit itemRegistered(service); }, Qt::QueuedConnection);
}

QStringList FakeStatusNotifierHost::registrations() const
{
    QMutexLocker lock(&m_mutex);
    return m_registrations;
}

QStringList FakeStatusNotifierHost::itemSignalNames() const
{
    QStringList names;
    for (const Signal &signal : itemSignals)
        names.append(signal.name);
    return names;
}

// Strips only the variant that Get wraps its answer in, so pictures and tool tips stay marshalled
// for pixmaps() and toolTip() to read. An error, an empty reply or no answer within 5 seconds
// gives an invalid QVariant.
QVariant FakeStatusNotifierHost::rawProperty(const QString &service, const QString &name)
{
    QDBusMessage get = QDBusMessage::createMethodCall(service, itemPath, propertiesInterface, QStringLiteral("Get"));
    get << itemInterface << name;
    // The item answers from the test's thread: wait with the event loop running.
    const QDBusMessage reply = BoundedCall::call(QDBusConnection(m_hostConnection), get, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant();
}

QVariant FakeStatusNotifierHost::property(const QString &service, const QString &name)
{
    return plain(rawProperty(service, name));
}

QVariantMap FakeStatusNotifierHost::allProperties(const QString &service)
{
    QDBusMessage getAll
        = QDBusMessage::createMethodCall(service, itemPath, propertiesInterface, QStringLiteral("GetAll"));
    getAll << itemInterface;
    const QDBusMessage reply = BoundedCall::call(QDBusConnection(m_hostConnection), getAll, 5000);
    QVariantMap properties;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return properties;
    const QDBusArgument map = qvariant_cast<QDBusArgument>(reply.arguments().constFirst());
    map.beginMap();
    while (!map.atEnd()) {
        QString key;
        QDBusVariant value;
        map.beginMapEntry();
        map >> key >> value;
        map.endMapEntry();
        const QVariant v = value.variant();
        // A value still marshalled is entered as an invalid QVariant, so its key shows that the
        // item has the property.
        properties.insert(key, v.metaType() == QMetaType::fromType<QDBusArgument>() ? QVariant() : plain(v));
    }
    map.endMap();
    return properties;
}

QList<FakeStatusNotifierHost::Pixmap> FakeStatusNotifierHost::pixmaps(const QString &service, const QString &name)
{
    const QVariant value = rawProperty(service, name);
    // Also catches a failed read, since an invalid QVariant has another type.
    if (value.metaType() != QMetaType::fromType<QDBusArgument>())
        return {};
    return readPixmaps(qvariant_cast<QDBusArgument>(value));
}

FakeStatusNotifierHost::ToolTip FakeStatusNotifierHost::toolTip(const QString &service)
{
    const QVariant value = rawProperty(service, QStringLiteral("ToolTip"));
    ToolTip toolTip;
    if (value.metaType() != QMetaType::fromType<QDBusArgument>())
        return toolTip;
    const QDBusArgument argument = qvariant_cast<QDBusArgument>(value);
    argument.beginStructure();
    // Fields come out strictly in the order they were sent: icon name, pictures, title,
    // description. Reordering these reads would break the unpacking.
    argument >> toolTip.iconName;
    toolTip.pixmaps = readPixmaps(argument);
    argument >> toolTip.title >> toolTip.description;
    argument.endStructure();
    return toolTip;
}

QString FakeStatusNotifierHost::propertySignature(const QString &service, const QString &name)
{
    const QDBusMessage introspect = QDBusMessage::createMethodCall(
        service, itemPath, QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    const QDBusMessage reply = BoundedCall::call(QDBusConnection(m_hostConnection), introspect, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    const QString xml = reply.arguments().constFirst().toString();
    // Expects the type attribute right after the name: <property name="Title" type="s" gives "s".
    // The name is escaped so that it matches literally, and without a match captured(1) is empty.
    const QRegularExpression property(QStringLiteral("<property name=\"") + QRegularExpression::escape(name)
        + QStringLiteral("\" type=\"([^\"]*)\""));
    return property.match(xml).captured(1);
}

bool FakeStatusNotifierHost::call(const QString &service, const QString &method, const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, itemPath, itemInterface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = BoundedCall::call(QDBusConnection(m_hostConnection), message, 5000);
    // Any values the method returned are dropped.
    return reply.type() == QDBusMessage::ReplyMessage;
}

#include "FakeStatusNotifierHost.moc"
