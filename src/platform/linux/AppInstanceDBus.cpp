#include "platform/linux/AppInstanceDBus.h"

#include "platform/linux/SessionBus.h"

#include "platform/UntrustedText.h"
#include "platform/linux/BoundedCall.h"
#include "platform/linux/InstanceLock.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <functional>

#include <unistd.h>

const QString AppInstanceDBus::serviceName = QStringLiteral("app.zy.Zy");
const QString AppInstanceDBus::objectPath = QStringLiteral("/app/zy/Zy");
const QString AppInstanceDBus::interfaceName = QStringLiteral("app.zy.Zy");
const QString AppInstanceDBus::notAllowedError = QStringLiteral("app.zy.Zy.Error.NotAllowed");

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
        whenOurUser([this, links](const QDBusMessage &call, QDBusConnection &bus) {
            // Each link may rewrite a store: a call carries a few, each of a size that can hold
            // a task or thought the command line would take. The rest is refused, and said so.
            const QStringList taken = AppInstanceDBus::boundedLinks(links);
            if (taken.size() == links.size() || !taken.isEmpty())
                m_instance->receive(taken);
            if (const qsizetype refused = links.size() - taken.size(); refused > 0)
                bus.send(call.createErrorReply(QDBusError::InvalidArgs, AppInstance::linksRefused(refused)));
            else
                bus.send(call.createReply());
        });
    }
    Q_SCRIPTABLE void Activate()
    {
        whenOurUser([this](const QDBusMessage &call, QDBusConnection &bus) {
            m_instance->receive({});
            bus.send(call.createReply());
        });
    }

    // The five actions: answered once they are carried out and what they changed is saved, or
    // with the reason they were not.
    Q_SCRIPTABLE void Start(const QString &task, int minutes)
    {
        command({ ExternalCommand::Kind::start, task, minutes, {} });
    }
    Q_SCRIPTABLE void JustGo() { command(ExternalCommand::go()); }
    Q_SCRIPTABLE void TakeBreak() { command(ExternalCommand::takeBreak()); }
    Q_SCRIPTABLE void EndSession() { command(ExternalCommand::stop()); }
    Q_SCRIPTABLE void AddToJar(const QString &text) { command({ ExternalCommand::Kind::jar, {}, {}, text }); }

    // Not behind the automation switch: the Focus-filter setting decides what it does.
    Q_SCRIPTABLE void SetFocusFilter(bool workHours, bool quiet)
    {
        whenOurUser([this, workHours, quiet](const QDBusMessage &call, QDBusConnection &bus) {
            emit m_instance->focusFilterRequested(workHours, quiet);
            bus.send(call.createReply());
        });
    }

private:
    // How many callers of the user's own are remembered; past that the list starts again.
    static constexpr qsizetype maxKnownCallers = 256;

    void command(const ExternalCommand &command)
    {
        whenOurUser([this, command](const QDBusMessage &call, QDBusConnection &bus) {
            if (const QString problem = AppInstance::problem(command); !problem.isEmpty()) {
                bus.send(call.createErrorReply(QDBusError::InvalidArgs, problem));
                return;
            }
            // The answer may come later still: the call waits for it, the bus does not.
            m_instance->run(command, [call, bus](const AppInstance::Reply &reply) mutable {
                if (!reply.refusal.isEmpty())
                    bus.send(call.createErrorReply(AppInstanceDBus::notAllowedError, reply.refusal));
                else if (reply.stillSaving)
                    bus.send(call.createReply(AppInstance::stillSavingLine()));
                else
                    bus.send(call.createReply());
            });
        });
    }

    // Runs `then` with the call once its sender is known to run as the user, and refuses it
    // otherwise; either way the call is answered later, from `then` or here. The bus daemon is
    // asked without waiting: the main thread never waits on another process, and a daemon slow
    // to answer only delays this call. A sender's unique name is never given to another
    // connection, so one found to be the user's is not asked about again.
    void whenOurUser(std::function<void(const QDBusMessage &, QDBusConnection &)> then)
    {
        setDelayedReply(true);
        const QDBusMessage call = message();
        QDBusConnection bus = connection();
        const QString sender = call.service();
        if (m_ourCallers.contains(sender)) {
            then(call, bus);
            return;
        }
        const QDBusPendingCall pending = bus.interface()->asyncCall(QStringLiteral("GetConnectionUnixUser"), sender);
        auto *watcher = new QDBusPendingCallWatcher(pending, this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, call, bus, sender, then = std::move(then)](QDBusPendingCallWatcher *finished) mutable {
                finished->deleteLater();
                const QDBusPendingReply<uint> uid = *finished;
                if (uid.isError() || uid.value() != uint(::getuid())) {
                    bus.send(call.createErrorReply(
                        QDBusError::AccessDenied, QStringLiteral("Only the user's own session may open ZU!.")));
                    return;
                }
                if (m_ourCallers.size() >= maxKnownCallers)
                    m_ourCallers.clear();
                m_ourCallers.insert(sender);
                then(call, bus);
            });
    }

    QSet<QString> m_ourCallers;
    AppInstanceDBus *m_instance;
};

std::unique_ptr<AppInstance> AppInstance::create()
{
    return std::make_unique<AppInstanceDBus>();
}

AppInstance::Sent AppInstance::sendToRunning(const ExternalCommand &command)
{
    // A connection of its own, closed as soon as the answer is in.
    const QString name = QStringLiteral("zy-command");
    QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    const Sent sent = AppInstanceDBus::send(name, command);
    QDBusConnection::disconnectFromBus(name);
    return sent;
}

namespace {

using SessionBus::connectionFor;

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
    // Off the connection while it is open, so that closing a connection of its own finds
    // nothing of ours being deleted.
    delete m_adaptor;
    m_adaptor = nullptr;
    if (!m_connectionName.isEmpty())
        QDBusConnection::disconnectFromBus(m_connectionName);
}

AppInstance::Claim AppInstanceDBus::claim(const QStringList &links)
{
    m_linksLeftOut = 0;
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
            // reached by. Without the lock nothing keeps such a Zy from starting beside this one.
            const Claim locked = claimByLock();
            if (locked != Claim::primary)
                releaseName();
            return locked;
        }
        bus.unregisterObject(objectPath);
        if (!owned.isValid())
            return claimByLock();

        // Only what the running one takes, so that a long list is not answered with a refusal.
        // Links that were all left out ask for nothing, not even a reopen.
        const QStringList forwarded = boundedLinks(links);
        m_linksLeftOut = links.size() - forwarded.size();
        if (forwarded.isEmpty() && !links.isEmpty())
            return Claim::forwarded;
        QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName,
            forwarded.isEmpty() ? QStringLiteral("Activate") : QStringLiteral("Open"));
        if (!forwarded.isEmpty())
            call << forwarded;
        // With the event loop running, so that an owner in this very process (tests) can answer,
        // and never past the time limit.
        const QDBusMessage answer = BoundedCall::call(bus, call, m_forwardTimeoutMs);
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

bool AppInstanceDBus::letGo(int waitMs)
{
    const QDeadlineTimer bound(std::max(0, waitMs));
    // Half of it at most for the bus: the lock is what tells another Zy that this one is gone.
    if (m_primary)
        releaseName(int(bound.remainingTime() / 2));
    return !m_lock || m_lock->releaseWithin(int(bound.remainingTime()));
}

AppInstance::Claim AppInstanceDBus::claimByLock()
{
    if (!m_lock)
        m_lock = std::make_unique<InstanceLock>(m_lockPath.isEmpty() ? InstanceLock::defaultPath() : m_lockPath);
    m_claimProblem.clear();
    switch (m_lock->acquire()) {
    case InstanceLock::Result::held:
        return Claim::primary;
    case InstanceLock::Result::heldElsewhere:
        return Claim::alreadyRunning;
    case InstanceLock::Result::failed:
        break;
    }
    m_claimProblem = lockProblem(m_lock->path(), m_lock->error());
    return Claim::lockFailed;
}

void AppInstanceDBus::releaseName(int waitMs)
{
    QDBusConnection bus = connectionFor(m_connectionName);
    bus.unregisterObject(objectPath);
    // Never Qt's own blocking call, which waits 25 s for a bus that hangs: the request goes out
    // either way, and a bus that answers late still hands the name on.
    if (bus.isConnected()) {
        BoundedCall::call(bus,
            QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
                QStringLiteral("ReleaseName"))
                << serviceName,
            waitMs);
    }
    m_primary = false;
}

AppInstance::Sent AppInstanceDBus::send(const QString &connectionName, const ExternalCommand &command)
{
    QDBusConnection bus(connectionName);
    if (!bus.isConnected())
        return { Sent::Result::failed, QStringLiteral("There is no session bus to reach ZU! on.") };

    QString method;
    QVariantList arguments;
    switch (command.kind) {
    case ExternalCommand::Kind::start:
        method = QStringLiteral("Start");
        arguments = { command.task, command.minutes.value_or(defaultMinutes) };
        break;
    case ExternalCommand::Kind::go:
        method = QStringLiteral("JustGo");
        break;
    case ExternalCommand::Kind::takeBreak:
        method = QStringLiteral("TakeBreak");
        break;
    case ExternalCommand::Kind::stop:
        method = QStringLiteral("EndSession");
        break;
    case ExternalCommand::Kind::jar:
        method = QStringLiteral("AddToJar");
        arguments = { command.text };
        break;
    case ExternalCommand::Kind::open:
        method = QStringLiteral("Activate");
        break;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, method);
    call.setArguments(arguments);
    // A command for the Zy that runs; never one the bus would start for it.
    call.setAutoStartService(false);
    const QDBusMessage answer = bus.call(call, QDBus::Block, sendTimeoutMs);
    // Done; the note beside it, when the running one's disk is still saving the change, is the
    // only one it sends.
    if (answer.type() == QDBusMessage::ReplyMessage) {
        const bool saving = answer.arguments().value(0).toString() == AppInstance::stillSavingLine();
        return { Sent::Result::done, saving ? AppInstance::stillSavingLine() : QString() };
    }

    // What comes back is the other side's text: one plain line on a terminal.
    const QString said = UntrustedText::clean(answer.errorMessage(), 2 * longestText);
    const QString error = answer.errorName();
    if (QDBusError(answer).type() == QDBusError::ServiceUnknown
        || error == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return { Sent::Result::notRunning, QStringLiteral("ZU! is not running.") };
    if (error == notAllowedError || QDBusError(answer).type() == QDBusError::InvalidArgs
        || QDBusError(answer).type() == QDBusError::AccessDenied)
        return { Sent::Result::refused, said };
    if (QDBusError(answer).type() == QDBusError::NoReply || QDBusError(answer).type() == QDBusError::Timeout
        || QDBusError(answer).type() == QDBusError::TimedOut)
        return { Sent::Result::failed, QStringLiteral("ZU! is running but does not answer.") };
    return { Sent::Result::failed, said.isEmpty() ? QStringLiteral("ZU! could not be reached.") : said };
}

QString AppInstanceDBus::lockProblem(const QString &path, const QString &error)
{
    return QStringLiteral("ZU! cannot take its lock file \"") + UntrustedText::clean(path, 4096)
        + QStringLiteral("\": ") + error + QLatin1Char('.');
}

QStringList AppInstanceDBus::boundedLinks(const QStringList &links)
{
    QStringList taken;
    for (const QString &link : links.first(std::min<qsizetype>(links.size(), ExternalCommand::mostLinksAtOnce))) {
        if (link.size() <= ExternalCommand::longestLink)
            taken << link;
    }
    return taken;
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
