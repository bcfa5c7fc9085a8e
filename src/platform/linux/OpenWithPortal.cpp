#include "platform/linux/OpenWithPortal.h"

#include "platform/linux/SessionBus.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QPointer>
#include <QVariantMap>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QString openUriInterface = QStringLiteral("org.freedesktop.portal.OpenURI");

} // namespace

std::unique_ptr<OpenWith> OpenWith::create()
{
    return std::make_unique<OpenWithPortal>();
}

OpenWith &OpenWith::shared()
{
    // Owned by the application, so it goes before the bus connection does at exit.
    static QPointer<OpenWith> instance;
    if (!instance) {
        instance = create().release();
        instance->setParent(QCoreApplication::instance());
    }
    return *instance;
}

OpenWithPortal::OpenWithPortal(const QString &busName, QObject *parent)
    : OpenWith(parent)
    , m_busName(busName)
{
    QDBusConnection bus = SessionBus::connectionFor(m_busName);
    if (!bus.isConnected())
        return;
    // A portal that can tell its OpenURI version has the interface; one that cannot (or no
    // portal at all) leaves the entry hidden. Asked once, without waiting on the answer.
    QDBusMessage ask = QDBusMessage::createMethodCall(SessionBus::portalService, SessionBus::portalPath,
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    ask << openUriInterface << QStringLiteral("version");
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(ask, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusMessage reply = call->reply();
        const bool answered = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
            && SessionBus::unwrapped(reply.arguments().constFirst()).toUInt() > 0;
        if (answered != m_available) {
            m_available = answered;
            emit availableChanged();
        }
    });
}

bool OpenWithPortal::openFile(const QString &path)
{
    if (!m_available)
        return false;
    // The portal takes the file as an open descriptor, so it sees exactly the file we wrote.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    QDBusUnixFileDescriptor descriptor(fd);
    ::close(fd); // the wrapper holds its own duplicate
    QDBusMessage call = QDBusMessage::createMethodCall(
        SessionBus::portalService, SessionBus::portalPath, openUriInterface, QStringLiteral("OpenFile"));
    QVariantMap options;
    options.insert(QStringLiteral("ask"), true);
    call << QString() << QVariant::fromValue(descriptor) << options;
    return SessionBus::connectionFor(m_busName).send(call);
}
