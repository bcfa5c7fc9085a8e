/*
 * Answers portal calls by hand through a virtual object instead of exported slots, so one handler
 * decides whether the OpenURI interface seems to exist. start() creates that object, registers it
 * at the portal path and claims the service name. Each OpenFile call then drains the passed
 * descriptor and stores its bytes and options, which the outer class hands out as copies.
 */
#include "platform/fake/FakeOpenUriPortal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QDBusVirtualObject>

#include <unistd.h>

namespace {

const QString openUri = QStringLiteral("org.freedesktop.portal.OpenURI");

} // namespace

class FakeOpenUriPortal::Object : public QDBusVirtualObject
{
public:
    explicit Object(bool hasOpenUri)
        : m_hasOpenUri(hasOpenUri)
    { }

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        // Arguments are fetched with value(), which gives an invalid QVariant past the end, so a
        // call with too few of them yields empty strings or an invalid descriptor instead of an
        // assertion.
        const QList<QVariant> args = message.arguments();
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties")
            && message.member() == QLatin1String("Get")) {
            if (m_hasOpenUri && args.value(0).toString() == openUri
                && args.value(1).toString() == QLatin1String("version")) {
                // Properties.Get must reply with a variant, hence the QDBusVariant around the
                // number; a bare uint would change the reply's signature.
                connection.send(message.createReply(QVariant::fromValue(QDBusVariant(uint(4)))));
            } else {
                connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
                    QStringLiteral("No such interface")));
            }
            return true;
        }
        if (m_hasOpenUri && message.interface() == openUri && message.member() == QLatin1String("OpenFile")) {
            const auto descriptor = qvariant_cast<QDBusUnixFileDescriptor>(args.value(1));
            QByteArray bytes;
            char buffer[4096];
            ssize_t got = 0;
            // Reads from the descriptor's current offset until end of file or an error. With 10000
            // bytes left in a regular file the rounds give 4096, 4096 and 1808, then 0 ends the
            // loop. An invalid descriptor skips the loop and is recorded as empty bytes.
            while (descriptor.isValid() && (got = ::read(descriptor.fileDescriptor(), buffer, sizeof buffer)) > 0)
                bytes.append(buffer, got);
            // Both lists grow together, so entry n of received and entry n of options belong to
            // the same call.
            received << bytes;
            options << qdbus_cast<QVariantMap>(args.value(2));
            connection.send(message.createReply(
                QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/freedesktop/portal/desktop/request/1/t")))));
            return true;
        }
        // Reports the message as not handled, which includes OpenFile when the portal was started
        // without OpenURI.
        return false;
    }

    QList<QByteArray> received;
    QList<QVariantMap> options;

private:
    bool m_hasOpenUri;
};

FakeOpenUriPortal::FakeOpenUriPortal(QObject *parent)
    : QObject(parent)
{ }

FakeOpenUriPortal::~FakeOpenUriPortal()
{
    // The object leaves the connection while it is open: closing it with the object still
    // registered has the bus thread touch the object as it is being deleted here.
    m_object.reset();
    if (!m_connection.isEmpty())
        QDBusConnection::disconnectFromBus(m_connection);
}

bool FakeOpenUriPortal::start(const QString &busAddress, bool hasOpenUri)
{
    // The counter is shared by all instances in the process, so no two calls of start() use the
    // same connection name.
    static int made = 0;
    m_connection = QStringLiteral("fake-open-uri-portal-%1").arg(++made);
    m_object = std::make_unique<Object>(hasOpenUri);
    QDBusConnection bus = QDBusConnection::connectToBus(busAddress, m_connection);
    // The checks stop at the first failure, and the service name is taken last, when the object is
    // already there to answer.
    return bus.isConnected()
        && bus.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), m_object.get())
        && bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
}

QList<QByteArray> FakeOpenUriPortal::received() const
{
    return m_object ? m_object->received : QList<QByteArray>();
}

QList<QVariantMap> FakeOpenUriPortal::options() const
{
    return m_object ? m_object->options : QList<QVariantMap>();
}
