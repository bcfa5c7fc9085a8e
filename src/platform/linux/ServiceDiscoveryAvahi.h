#pragma once

#include "platform/ServiceDiscovery.h"

#include <chrono>
#include <memory>

class AvahiConnection;

// DNS-SD through avahi-daemon, by its client library over the system bus, on Qt's event loop
// (AvahiQtPoll). One client serves every browser and advertisement made here; it waits for a
// daemon that is not there yet, and when the daemon goes away everything made here reports
// noDaemon, forgets what it found and comes back by itself with the daemon.
class ServiceDiscoveryAvahi : public ServiceDiscovery
{
    Q_OBJECT

public:
    // `retry`: how long to wait before asking for a client again when there is no system bus.
    explicit ServiceDiscoveryAvahi(
        QObject *parent = nullptr, std::chrono::milliseconds retry = std::chrono::seconds(5));
    ~ServiceDiscoveryAvahi() override;

    std::unique_ptr<ServiceBrowser> browse(const QString &type) override;
    std::unique_ptr<ServiceAdvertisement> advertise(const QString &name, const QString &type, quint16 port,
        const QList<QPair<QString, QString>> &txt, NameDrawer drawName = {}) override;

    // The daemon as this client sees it: waiting (connecting to it), ready, or noDaemon.
    DiscoveryState daemonState() const;

private:
    // Shared with every browser and advertisement, so that one outliving this object still has
    // its client.
    std::shared_ptr<AvahiConnection> m_connection;
};
