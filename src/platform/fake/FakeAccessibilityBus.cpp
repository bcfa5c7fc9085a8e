#include "platform/fake/FakeAccessibilityBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>

#include <atomic>
#include <optional>

namespace {

// One object: it answers every call with `answer`, or with none takes every call and leaves it
// waiting.
class Peer : public QDBusVirtualObject
{
public:
    explicit Peer(std::optional<QString> answer)
        : m_answer(std::move(answer))
    { }

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.type() != QDBusMessage::MethodCallMessage)
            return false;
        if (m_answer)
            connection.send(message.createReply(*m_answer));
        else
            ++taken;
        return true;
    }

    std::atomic<int> taken = 0;

private:
    std::optional<QString> m_answer;
};

// A connection of its own that owns `service`, with `peer` at `path`.
bool serve(const QString &address, const QString &name, const QString &service, const QString &path, Peer *peer)
{
    QDBusConnection connection = QDBusConnection::connectToBus(address, name);
    return connection.isConnected() && connection.registerVirtualObject(path, peer)
        && connection.registerService(service);
}

} // namespace

struct FakeAccessibilityBus::Parts
{
    std::unique_ptr<Peer> launcher;
    std::unique_ptr<Peer> registry;
    QString launcherName;
    QString registryName;
};

FakeAccessibilityBus::FakeAccessibilityBus(
    const QString &sessionAddress, const QString &accessibilityAddress, Hangs hangs)
    : m_parts(std::make_unique<Parts>())
{
    const QString tag = QString::number(quintptr(this), 16);
    m_parts->launcherName = QStringLiteral("zy-fake-a11y-launcher-") + tag;
    m_parts->registryName = QStringLiteral("zy-fake-a11y-registry-") + tag;
    const bool launcherHangs = hangs == Hangs::launcher;
    m_parts->launcher = std::make_unique<Peer>(launcherHangs ? std::nullopt : std::optional(accessibilityAddress));
    m_ready = serve(sessionAddress, m_parts->launcherName, QStringLiteral("org.a11y.Bus"),
        QStringLiteral("/org/a11y/bus"), m_parts->launcher.get());
    if (!launcherHangs) {
        m_parts->registry = std::make_unique<Peer>(std::nullopt);
        m_ready = m_ready
            && serve(accessibilityAddress, m_parts->registryName, QStringLiteral("org.a11y.atspi.Registry"),
                QStringLiteral("/org/a11y/atspi/accessible/root"), m_parts->registry.get());
    }
}

FakeAccessibilityBus::~FakeAccessibilityBus()
{
    // The objects and connections go before the peers: no call reaches a peer that is gone.
    QDBusConnection(m_parts->registryName).unregisterObject(QStringLiteral("/org/a11y/atspi/accessible/root"));
    QDBusConnection(m_parts->launcherName).unregisterObject(QStringLiteral("/org/a11y/bus"));
    // The peers go while the connections are open, so that the bus thread, closing them, never
    // meets a peer being deleted.
    m_parts->registry.reset();
    m_parts->launcher.reset();
    QDBusConnection::disconnectFromBus(m_parts->registryName);
    QDBusConnection::disconnectFromBus(m_parts->launcherName);
}

int FakeAccessibilityBus::callsTaken() const
{
    const Peer *hanging = m_parts->registry ? m_parts->registry.get() : m_parts->launcher.get();
    return hanging->taken;
}
