#pragma once

#include "platform/AppInstance.h"

#include <QString>

#include <memory>

class AppInstanceAdaptor;
class InstanceLock;

// One Zy per session through the session bus: the first launch owns "app.zy.Zy" and serves
// "/app/zy/Zy" (interface "app.zy.Zy": Open(as) and Activate()); a later launch calls one of
// them on the owner and leaves. Scripts call the actions on the same object: Start(s, i),
// JustGo(), TakeBreak(), EndSession(), AddToJar(s) and SetFocusFilter(b, b); bad arguments are
// answered with InvalidArgs, an action the app refuses, or whose change could not be saved, with
// notAllowedError. An action is answered once what it changed is saved, which may be after the
// call returns: the main thread never waits for the disk. The bus is the user's own, so only
// the user's processes reach it; a call from another user is refused all the same.
//
// The one that runs also holds a lock file (InstanceLock), which is all a launch without a bus
// can go by: such a launch finds it held and leaves, and a launch with a bus that finds it held
// by a Zy without one leaves too. A lock that cannot be taken at all (a folder in its place, a
// read-only data folder) stops the launch: nothing would keep a second Zy off the same data.
class AppInstanceDBus : public AppInstance
{
    Q_OBJECT

public:
    // On the session bus, or on the bus at `busAddress` on a connection of this instance's own
    // (so that tests can run two instances in one process).
    explicit AppInstanceDBus(const QString &busAddress = {}, QObject *parent = nullptr);
    ~AppInstanceDBus() override;

    Claim claim(const QStringList &links) override;
    bool letGo(int waitMs) override;

    // The lock file; InstanceLock::defaultPath() unless set before the claim.
    void setLockPath(const QString &path) { m_lockPath = path; }
    // How long a later launch waits for the running one to take its links.
    void setForwardTimeout(int milliseconds) { m_forwardTimeoutMs = milliseconds; }
    // The name of its own bus connection, when it was given a bus (tests).
    QString connectionName() const { return m_connectionName; }

    static const QString serviceName;
    static const QString objectPath;
    static const QString interfaceName;
    // The error an action the app refused is answered with; its message says why.
    static const QString notAllowedError;
    // How long the command line waits for the running instance to carry an action out: far past
    // the 8 s after which a slow save is answered (Automation::stillSavingAfterMs), so that the
    // answer arrives in time on a loaded machine too.
    static constexpr int sendTimeoutMs = 25000;

    // sendToRunning on the named connection (tests use a bus of their own).
    static Sent send(const QString &connectionName, const ExternalCommand &command);
    // How long a later launch waits by default for the running one to take its links. A running
    // instance that has not answered by then is stuck: the launch says so rather than pretend.
    static constexpr int forwardTimeoutMs = 5000;

    // The links an Open call takes: the first ExternalCommand::mostLinksAtOnce, without those
    // longer than ExternalCommand::longestLink. The call answers InvalidArgs for the rest.
    static QStringList boundedLinks(const QStringList &links);
    // The line a launch that cannot take the lock file leaves with.
    static QString lockProblem(const QString &path, const QString &error);

private:
    friend class AppInstanceAdaptor;

    void receive(const QStringList &links);
    // Without the bus: the lock alone tells whether another Zy runs.
    Claim claimByLock();
    // Gives the name back, waiting at most `waitMs` for the bus to confirm it (a bus that does not
    // answer is not waited for: the name goes with the connection at the end of the process).
    void releaseName(int waitMs = 0);

    QString m_busAddress;
    QString m_connectionName;
    AppInstanceAdaptor *m_adaptor = nullptr;
    QString m_lockPath;
    std::unique_ptr<InstanceLock> m_lock;
    int m_forwardTimeoutMs = forwardTimeoutMs;
    bool m_primary = false;
};
