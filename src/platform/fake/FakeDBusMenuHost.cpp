/*
 * Plays the panel's side of a D-Bus menu: it sends method calls to one menu object and turns the
 * replies into items, lists and plain variants. start() has to come first, as it opens the
 * connection and stores the service and path that the calls use. Calls in the menu's own interface
 * go through callMenu(), and their replies are decoded by the readers at the top. Signals take
 * another way: the receiver that start() hooks up decodes them and appends them to menuSignals.
 */
#include "platform/fake/FakeDBusMenuHost.h"

#include "platform/linux/BoundedCall.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>

namespace {

const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");

// An event as a host writes it into EventGroup: (isvu).
struct HostEvent
{
    int id = 0;
    QString eventId;
};

} // namespace

// The macro specialises a template in the global namespace, so the unnamed namespace closes before
// it and reopens after it.
Q_DECLARE_METATYPE(HostEvent)

namespace {

// Data and timestamp are always zero. The literal is 0u because the signature's last field is
// unsigned; a plain 0 would be written as a signed integer.
QDBusArgument &operator<<(QDBusArgument &argument, const HostEvent &event)
{
    argument.beginStructure();
    argument << event.id << event.eventId << QDBusVariant(0) << 0u;
    argument.endStructure();
    return argument;
}

// Qt's type registration needs a reading operator beside the writing one. Data and timestamp are
// read only to step past them.
const QDBusArgument &operator>>(const QDBusArgument &argument, HostEvent &event)
{
    QDBusVariant data;
    uint timestamp = 0;
    argument.beginStructure();
    argument >> event.id >> event.eventId >> data >> timestamp;
    argument.endStructure();
    return argument;
}

// Unwraps nested variants by calling itself, then decodes the two array types it knows: "aas"
// becomes QList<QStringList> and "ai" becomes QList<int>. A container with another signature comes
// back as the QDBusArgument it was.
QVariant plain(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        return plain(qvariant_cast<QDBusVariant>(value).variant());
    if (value.metaType() != QMetaType::fromType<QDBusArgument>())
        return value;
    const QDBusArgument argument = qvariant_cast<QDBusArgument>(value);
    if (argument.currentSignature() == QLatin1String("aas")) {
        QList<QStringList> keys;
        argument.beginArray();
        while (!argument.atEnd()) {
            QStringList key;
            argument >> key;
            keys.append(key);
        }
        argument.endArray();
        return QVariant::fromValue(keys);
    }
    if (argument.currentSignature() == QLatin1String("ai"))
        return QVariant::fromValue(qdbus_cast<QList<int>>(argument));
    return value;
}

// Reads one a{sv} map and leaves the argument just behind it, so the caller can go on with the
// next field.
QVariantMap readProperties(const QDBusArgument &argument)
{
    QVariantMap properties;
    argument.beginMap();
    while (!argument.atEnd()) {
        QString key;
        QDBusVariant value;
        argument.beginMapEntry();
        argument >> key >> value;
        argument.endMapEntry();
        properties.insert(key, plain(value.variant()));
    }
    argument.endMap();
    return properties;
}

// Reads one (ia{sv}av) structure. The fields have to be taken in this order, since the argument is
// a stream that only moves forward.
FakeDBusMenuHost::Item readItem(const QDBusArgument &argument)
{
    FakeDBusMenuHost::Item item;
    argument.beginStructure();
    argument >> item.id;
    item.properties = readProperties(argument);
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        // Each child travels inside a variant that holds the same structure again, so the
        // recursion goes as deep as the answer does.
        item.children.append(readItem(qvariant_cast<QDBusArgument>(child.variant())));
    }
    argument.endArray();
    argument.endStructure();
    return item;
}

// a(ia{sv})
QList<FakeDBusMenuHost::Item> readItems(const QDBusArgument &argument)
{
    QList<FakeDBusMenuHost::Item> items;
    argument.beginArray();
    while (!argument.atEnd()) {
        FakeDBusMenuHost::Item item;
        argument.beginStructure();
        argument >> item.id;
        item.properties = readProperties(argument);
        argument.endStructure();
        items.append(item);
    }
    argument.endArray();
    return items;
}

} // namespace

// Receives the menu's signals in the test's thread.
class FakeDBusMenuReceiver : public QObject
{
    Q_OBJECT

public:
    explicit FakeDBusMenuReceiver(FakeDBusMenuHost *host)
        : QObject(host)
        , m_host(host)
    { }

public slots:
    // A signal that matches neither branch, by name or by argument count, is still recorded, with
    // the defaults in its other fields. LayoutUpdated with (7, 0) gives revision 7 and parent 0.
    void received(const QDBusMessage &message)
    {
        FakeDBusMenuHost::Signal signal;
        signal.name = message.member();
        const QVariantList arguments = message.arguments();
        if (signal.name == QLatin1String("LayoutUpdated") && arguments.size() == 2) {
            signal.revision = arguments.at(0).toUInt();
            signal.parent = arguments.at(1).toInt();
        } else if (signal.name == QLatin1String("ItemsPropertiesUpdated") && arguments.size() == 2) {
            signal.updated = readItems(qvariant_cast<QDBusArgument>(arguments.at(0)));
            // Const matters here: on a non-const argument, beginStructure() and endArray() would
            // pick the overloads for writing.
            const QDBusArgument removed = qvariant_cast<QDBusArgument>(arguments.at(1));
            removed.beginArray();
            while (!removed.atEnd()) {
                int id = 0;
                QStringList names;
                removed.beginStructure();
                removed >> id >> names;
                removed.endStructure();
                signal.removed.append({ id, names });
            }
            removed.endArray();
        }
        m_host->menuSignals.append(signal);
    }

private:
    FakeDBusMenuHost *m_host;
};

FakeDBusMenuHost::FakeDBusMenuHost(QObject *parent)
    : QObject(parent)
{
    // The static runs the registration once per process, before a host can send its first
    // EventGroup; Qt cannot marshal the list of events without it.
    static const bool registered = [] {
        qDBusRegisterMetaType<HostEvent>();
        qDBusRegisterMetaType<QList<HostEvent>>();
        return true;
    }();
    Q_UNUSED(registered);
}

FakeDBusMenuHost::~FakeDBusMenuHost()
{
    // The receiver leaves the connection while it is open: closing it with the receiver's hooks
    // still in place has the bus thread touch the receiver as it is being deleted here.
    delete m_receiver;
    m_receiver = nullptr;
    // The name is empty when start() was never called, and then there is no connection to drop.
    if (!m_connection.isEmpty())
        QDBusConnection::disconnectFromBus(m_connection);
}

bool FakeDBusMenuHost::start(const QString &busAddress, const QString &service, const QString &path)
{
    static int hosts = 0;
    // connectToBus() hands back an existing connection when the name is taken, so the counter
    // gives each host its own: the first gets "zy-fake-menu-host-1".
    m_connection = QStringLiteral("zy-fake-menu-host-%1").arg(++hosts);
    m_service = service;
    m_path = path;
    QDBusConnection bus = QDBusConnection::connectToBus(busAddress, m_connection);
    if (!bus.isConnected())
        return false;
    m_receiver = new FakeDBusMenuReceiver(this);
    for (const char *name : { "LayoutUpdated", "ItemsPropertiesUpdated", "ItemActivationRequested" }) {
        if (!bus.connect(
                service, path, menuInterface, QString::fromLatin1(name), m_receiver, SLOT(received(QDBusMessage))))
            return false;
    }
    return true;
}

// Any reply that is not a normal one counts as failed and gives an empty list. A method that
// returns nothing gives an empty list too, so only `error` tells the two apart.
QVariantList FakeDBusMenuHost::callMenu(const QString &method, const QVariantList &arguments, QString *error)
{
    QDBusMessage message = QDBusMessage::createMethodCall(m_service, m_path, menuInterface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = BoundedCall::call(QDBusConnection(m_connection), message, m_callTimeoutMs);
    const bool failed = reply.type() != QDBusMessage::ReplyMessage;
    if (error)
        *error = failed ? reply.errorName() : QString();
    return failed ? QVariantList() : reply.arguments();
}

FakeDBusMenuHost::Item FakeDBusMenuHost::layout(
    int parent, int depth, const QStringList &names, uint *revision, QString *error)
{
    const QVariantList reply = callMenu(QStringLiteral("GetLayout"), { parent, depth, names }, error);
    // The answer is the revision and the root item. Otherwise the result is a default item with id
    // -1, and `revision` keeps what it held.
    if (reply.size() != 2)
        return {};
    if (revision)
        *revision = reply.at(0).toUInt();
    return readItem(qvariant_cast<QDBusArgument>(reply.at(1)));
}

QList<FakeDBusMenuHost::Item> FakeDBusMenuHost::groupProperties(
    const QList<int> &ids, const QStringList &names, QString *error)
{
    const QVariantList reply
        = callMenu(QStringLiteral("GetGroupProperties"), { QVariant::fromValue(ids), names }, error);
    return reply.isEmpty() ? QList<Item>() : readItems(qvariant_cast<QDBusArgument>(reply.at(0)));
}

QVariant FakeDBusMenuHost::property(int id, const QString &name, QString *error)
{
    const QVariantList reply = callMenu(QStringLiteral("GetProperty"), { id, name }, error);
    return reply.isEmpty() ? QVariant() : plain(reply.at(0));
}

bool FakeDBusMenuHost::event(int id, const QString &eventId, QString *error)
{
    // Event returns no values, so success can be read only from the error name. The local string
    // keeps that working when the caller passes no `error`.
    QString failure;
    callMenu(QStringLiteral("Event"), { id, eventId, QVariant::fromValue(QDBusVariant(0)), 0u }, &failure);
    if (error)
        *error = failure;
    return failure.isEmpty();
}

QList<int> FakeDBusMenuHost::eventGroup(const QList<std::pair<int, QString>> &events, QString *error)
{
    QList<HostEvent> list;
    // A pair such as (3, "clicked") goes out as the structure (3, "clicked", variant 0, 0).
    for (const auto &[id, eventId] : events)
        list.append({ id, eventId });
    const QVariantList reply = callMenu(QStringLiteral("EventGroup"), { QVariant::fromValue(list) }, error);
    // An empty list means either that every id was handled or that the call failed; `error` tells
    // which.
    return reply.isEmpty() ? QList<int>() : qdbus_cast<QList<int>>(reply.at(0));
}

std::optional<bool> FakeDBusMenuHost::aboutToShow(int id, QString *error)
{
    const QVariantList reply = callMenu(QStringLiteral("AboutToShow"), { id }, error);
    // No value means the call failed, while false is the menu's own answer that nothing needs an
    // update.
    if (reply.isEmpty())
        return std::nullopt;
    return reply.at(0).toBool();
}

QList<int> FakeDBusMenuHost::aboutToShowGroup(const QList<int> &ids, QList<int> *idErrors, QString *error)
{
    const QVariantList reply = callMenu(QStringLiteral("AboutToShowGroup"), { QVariant::fromValue(ids) }, error);
    // The answer holds two lists, the ids needing an update and the unknown ones. On a failed call
    // `idErrors` is left untouched.
    if (reply.size() != 2)
        return {};
    if (idErrors)
        *idErrors = qdbus_cast<QList<int>>(reply.at(1));
    return qdbus_cast<QList<int>>(reply.at(0));
}

QString FakeDBusMenuHost::callPlain(const QString &method, const QVariantList &arguments)
{
    QString error;
    callMenu(method, arguments, &error);
    return error;
}

QVariant FakeDBusMenuHost::menuProperty(const QString &name)
{
    // Properties are read through the standard Properties interface, so callMenu(), which is bound
    // to the menu's interface, cannot send this.
    QDBusMessage get = QDBusMessage::createMethodCall(
        m_service, m_path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << menuInterface << name;
    const QDBusMessage reply = BoundedCall::call(QDBusConnection(m_connection), get, m_callTimeoutMs);
    return reply.arguments().isEmpty() ? QVariant() : plain(reply.arguments().constFirst());
}

QString FakeDBusMenuHost::introspect()
{
    const QDBusMessage reply = BoundedCall::call(QDBusConnection(m_connection),
        QDBusMessage::createMethodCall(
            m_service, m_path, QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect")),
        m_callTimeoutMs);
    return reply.arguments().isEmpty() ? QString() : reply.arguments().constFirst().toString();
}

QStringList FakeDBusMenuHost::signalNames() const
{
    // Names keep their order of arrival and their repeats, so a test can compare the whole
    // sequence.
    QStringList names;
    for (const Signal &signal : menuSignals)
        names.append(signal.name);
    return names;
}

#include "FakeDBusMenuHost.moc"
