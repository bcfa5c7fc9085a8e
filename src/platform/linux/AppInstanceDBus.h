#pragma once

#include "platform/AppInstance.h"

#include <QString>

class AppInstanceAdaptor;

// One Zy per session through the session bus: the first launch owns "app.zy.Zy" and serves
// "/app/zy/Zy" (interface "app.zy.Zy": Open(as) and Activate()); a later launch calls one of
// them on the owner and leaves. The bus is the user's own, so only the user's processes reach
// it; a call from another user is refused all the same.
class AppInstanceDBus : public AppInstance
{
    Q_OBJECT

public:
    // On the session bus, or on the bus at `busAddress` on a connection of this instance's own
    // (so that tests can run two instances in one process).
    explicit AppInstanceDBus(const QString &busAddress = {}, QObject *parent = nullptr);
    ~AppInstanceDBus() override;

    Claim claim(const QStringList &links) override;

    static const QString serviceName;
    static const QString objectPath;
    static const QString interfaceName;
    // How long a later launch waits for the running one to take its links. A running instance
    // that does not answer in time still gets them: the bus has delivered the call.
    static constexpr int forwardTimeoutMs = 5000;

private:
    friend class AppInstanceAdaptor;

    void receive(const QStringList &links);

    QString m_busAddress;
    QString m_connectionName;
    AppInstanceAdaptor *m_adaptor = nullptr;
    bool m_primary = false;
};
