#include "platform/fake/FakeStuckInstance.h"

#include "platform/linux/AppInstanceDBus.h"

#include <QDBusConnection>
#include <QSemaphore>
#include <QStringList>
#include <QThread>

namespace {

class StuckAdaptor : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.zy.Zy")

public slots:
    Q_SCRIPTABLE void Open(const QStringList &) { }
    Q_SCRIPTABLE void Activate() { }
};

// Never runs an event loop: whatever is posted to its objects waits for good.
class HangingThread : public QThread
{
public:
    QSemaphore release;

protected:
    void run() override { release.acquire(); }
};

} // namespace

struct FakeStuckInstance::Parts
{
    HangingThread thread;
    std::unique_ptr<StuckAdaptor> adaptor = std::make_unique<StuckAdaptor>();
};

FakeStuckInstance::FakeStuckInstance(const QString &busAddress, Kind kind)
    : m_parts(std::make_unique<Parts>())
    , m_connectionName(QStringLiteral("zy-stuck-%1").arg(quintptr(this), 0, 16))
{
    QDBusConnection bus = QDBusConnection::connectToBus(busAddress, m_connectionName);
    if (!bus.isConnected())
        return;
    if (kind == Kind::hangs) {
        m_parts->thread.start();
        m_parts->adaptor->moveToThread(&m_parts->thread);
        if (!bus.registerObject(AppInstanceDBus::objectPath, m_parts->adaptor.get(), QDBusConnection::ExportScriptableSlots))
            return;
    }
    m_ownsName = bus.registerService(AppInstanceDBus::serviceName);
}

FakeStuckInstance::~FakeStuckInstance()
{
    // The thread ends without looking at what waits for it; the adaptor goes after it.
    m_parts->thread.release.release();
    m_parts->thread.wait();
    // Off the connection while it is open: closing it with the adaptor still registered has
    // the bus thread touch the adaptor as it is being deleted.
    m_parts->adaptor.reset();
    QDBusConnection::disconnectFromBus(m_connectionName);
}

#include "FakeStuckInstance.moc"
