#include "platform/linux/AtspiBus.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEventLoop>

#include <algorithm>
#include <atomic>

namespace {

const QString a11yBusService = QStringLiteral("org.a11y.Bus");
const QString a11yBusPath = QStringLiteral("/org/a11y/bus");
const QString statusInterface = QStringLiteral("org.a11y.Status");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString collectionInterface = QStringLiteral("org.a11y.atspi.Collection");

// AT-SPI's match types and sort order for Collection.GetMatches.
constexpr int matchAll = 1;
constexpr int matchAny = 2;
constexpr uint sortCanonical = 1;

AtspiBus::Outcome outcomeOf(const QDBusMessage &reply)
{
    if (reply.type() == QDBusMessage::ReplyMessage)
        return AtspiBus::Outcome::answered;
    switch (QDBusError(reply).type()) {
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
        return AtspiBus::Outcome::timedOut;
    case QDBusError::ServiceUnknown:
    case QDBusError::Disconnected:
        return AtspiBus::Outcome::gone;
    default:
        return AtspiBus::Outcome::failed;
    }
}

QList<AtspiBus::Ref> readRefs(const QDBusArgument &argument)
{
    QList<AtspiBus::Ref> refs;
    argument.beginArray();
    while (!argument.atEnd()) {
        QString service;
        QDBusObjectPath path;
        argument.beginStructure();
        argument >> service >> path;
        argument.endStructure();
        refs.append(AtspiBus::Ref { service, path.path() });
    }
    argument.endArray();
    return refs;
}

// A bit set of AT-SPI numbers (states or roles) in `words` 32-bit words.
QList<int> bitSet(const QList<uint> &numbers, int words)
{
    QList<int> bits(words, 0);
    for (const uint number : numbers) {
        if (number / 32 < uint(words))
            bits[number / 32] = int(uint(bits[number / 32]) | (1u << (number % 32)));
    }
    return bits;
}

template <typename T> std::optional<T> first(const AtspiBus::Reply &reply)
{
    if (!reply.ok() || reply.arguments.isEmpty())
        return std::nullopt;
    return qdbus_cast<T>(reply.arguments.first());
}

} // namespace

AtspiBus::AtspiBus()
{
    static std::atomic<int> count { 0 };
    m_name = QStringLiteral("zy-atspi-") + QString::number(++count);
}

AtspiBus::~AtspiBus()
{
    disconnect();
}

void AtspiBus::disconnect()
{
    if (m_connected) {
        m_connection = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus(m_name);
    }
    m_connected = false;
}

bool AtspiBus::connect(const QDeadlineTimer &deadline)
{
    if (m_connected && m_connection.isConnected())
        return true;
    disconnect();
    if (deadline.hasExpired())
        return false;
    {
        const std::lock_guard lock(m_waitMutex);
        if (m_abandoned)
            return false;
    }

    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected())
        return false;
    const QDBusMessage ask = QDBusMessage::createMethodCall(
        a11yBusService, a11yBusPath, QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusMessage reply = await(session, ask, int(std::max<qint64>(1, deadline.remainingTime())));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    const QString address = reply.arguments().first().toString();
    if (address.isEmpty())
        return false;

    m_connection = QDBusConnection::connectToBus(address, m_name);
    m_connected = true;
    if (!m_connection.isConnected()) {
        disconnect();
        return false;
    }
    ++m_generation;
    return true;
}

AtspiBus::Reply AtspiBus::call(const QDeadlineTimer &deadline, const Ref &object, const QString &interface,
    const QString &method, const QVariantList &arguments)
{
    if (!m_connected)
        return { Outcome::failed, {} };
    const qint64 left = deadline.remainingTime();
    if (left == 0)
        return { Outcome::timedOut, {} };
    QDBusMessage message = QDBusMessage::createMethodCall(object.service, object.path, interface, method);
    message.setArguments(arguments);
    // A call left without a deadline still gets one: nothing here may wait for ever.
    const int timeout = left < 0 ? 250 : int(std::max<qint64>(1, left));
    const QDBusMessage reply = await(m_connection, message, timeout);
    Reply result { outcomeOf(reply), reply.arguments() };
    if (result.outcome == Outcome::gone && reply.errorName() == QDBusError::errorString(QDBusError::Disconnected))
        disconnect();
    return result;
}

QDBusMessage AtspiBus::await(const QDBusConnection &connection, const QDBusMessage &message, int timeoutMs)
{
    QEventLoop loop;
    {
        const std::lock_guard lock(m_waitMutex);
        if (m_abandoned)
            return message.createErrorReply(QDBusError::Failed, QStringLiteral("abandoned"));
        m_waiting = &loop;
    }
    QDBusPendingCall pending = connection.asyncCall(message, timeoutMs);
    QDBusPendingCallWatcher watcher(pending);
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    if (!pending.isFinished())
        loop.exec();
    {
        const std::lock_guard lock(m_waitMutex);
        m_waiting = nullptr;
    }
    // Only abandon() ends the wait before the answer. One that comes later goes nowhere: the
    // call is dropped with the watcher.
    if (!pending.isFinished())
        return message.createErrorReply(QDBusError::Failed, QStringLiteral("abandoned"));
    return pending.reply();
}

void AtspiBus::abandon()
{
    const std::lock_guard lock(m_waitMutex);
    m_abandoned = true;
    // Posted, so it ends the loop even when the loop has not started yet. The loop cannot go
    // meanwhile: it is forgotten under this lock before it goes.
    if (m_waiting)
        QMetaObject::invokeMethod(m_waiting, &QEventLoop::quit, Qt::QueuedConnection);
}

std::optional<QList<AtspiBus::Ref>> AtspiBus::applications(const QDeadlineTimer &deadline, Outcome *outcome)
{
    return children(deadline,
        Ref { QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root") }, outcome);
}

std::optional<qint32> AtspiBus::processOf(const QDeadlineTimer &deadline, const QString &service, Outcome *outcome)
{
    const Reply reply
        = call(deadline, Ref { QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus") },
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"), { service });
    *outcome = reply.outcome;
    const std::optional<uint> pid = first<uint>(reply);
    if (!pid)
        return std::nullopt;
    return qint32(*pid);
}

std::optional<QList<uint>> AtspiBus::states(const QDeadlineTimer &deadline, const Ref &object, Outcome *outcome)
{
    const Reply reply = call(deadline, object, accessibleInterface, QStringLiteral("GetState"));
    *outcome = reply.outcome;
    return first<QList<uint>>(reply);
}

std::optional<uint> AtspiBus::role(const QDeadlineTimer &deadline, const Ref &object, Outcome *outcome)
{
    const Reply reply = call(deadline, object, accessibleInterface, QStringLiteral("GetRole"));
    *outcome = reply.outcome;
    return first<uint>(reply);
}

std::optional<QList<AtspiBus::Ref>> AtspiBus::children(
    const QDeadlineTimer &deadline, const Ref &object, Outcome *outcome)
{
    const Reply reply = call(deadline, object, accessibleInterface, QStringLiteral("GetChildren"));
    *outcome = reply.outcome;
    if (!reply.ok() || reply.arguments.isEmpty())
        return std::nullopt;
    return readRefs(reply.arguments.first().value<QDBusArgument>());
}

std::optional<QList<AtspiBus::Ref>> AtspiBus::related(
    const QDeadlineTimer &deadline, const Ref &object, uint relation, Outcome *outcome)
{
    const Reply reply = call(deadline, object, accessibleInterface, QStringLiteral("GetRelationSet"));
    *outcome = reply.outcome;
    if (!reply.ok() || reply.arguments.isEmpty())
        return std::nullopt;
    const QDBusArgument set = reply.arguments.first().value<QDBusArgument>();
    QList<Ref> targets;
    set.beginArray();
    while (!set.atEnd()) {
        uint type = 0;
        set.beginStructure();
        set >> type;
        const QList<Ref> refs = readRefs(set);
        set.endStructure();
        if (type == relation && targets.isEmpty())
            targets = refs;
    }
    set.endArray();
    return targets;
}

std::optional<QMap<QString, QString>> AtspiBus::attributes(
    const QDeadlineTimer &deadline, const Ref &object, const QString &interface, Outcome *outcome)
{
    const Reply reply = call(deadline, object, interface, QStringLiteral("GetAttributes"));
    *outcome = reply.outcome;
    return first<QMap<QString, QString>>(reply);
}

std::optional<QList<AtspiBus::Ref>> AtspiBus::matches(const QDeadlineTimer &deadline, const Ref &object,
    const QList<uint> &states, const QList<uint> &roles, Outcome *outcome)
{
    QDBusArgument rule;
    rule.beginStructure();
    rule << bitSet(states, 2) << matchAll;
    rule.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QString>());
    rule.endMap();
    rule << matchAll << bitSet(roles, 4) << matchAny << QStringList() << matchAll << false;
    rule.endStructure();
    const Reply reply = call(deadline, object, collectionInterface, QStringLiteral("GetMatches"),
        { QVariant::fromValue(rule), sortCanonical, 0, true });
    *outcome = reply.outcome;
    if (!reply.ok() || reply.arguments.isEmpty())
        return std::nullopt;
    return readRefs(reply.arguments.first().value<QDBusArgument>());
}

bool AtspiBus::hasState(const QList<uint> &states, uint state)
{
    const qsizetype word = state / 32;
    return word < states.size() && (states.at(word) >> (state % 32)) & 1u;
}

bool AtspiBus::enabled(int timeoutMs)
{
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected())
        return false;
    QDBusMessage get
        = QDBusMessage::createMethodCall(a11yBusService, a11yBusPath, propertiesInterface, QStringLiteral("Get"));
    get.setArguments({ statusInterface, QStringLiteral("IsEnabled") });
    const QDBusMessage reply = session.call(get, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    return reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

bool AtspiBus::enable(int timeoutMs)
{
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected())
        return false;
    QDBusMessage set
        = QDBusMessage::createMethodCall(a11yBusService, a11yBusPath, propertiesInterface, QStringLiteral("Set"));
    set.setArguments({ statusInterface, QStringLiteral("IsEnabled"), QVariant::fromValue(QDBusVariant(true)) });
    const QDBusMessage reply = session.call(set, QDBus::Block, timeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}
