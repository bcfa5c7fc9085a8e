#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Where an advertisement was seen: the service's instance name, type and domain, and the
// interface and IP version it was heard on. The same service on two interfaces (or over IPv4 and
// IPv6) is two endpoints.
struct ServiceEndpoint
{
    QString name;
    QString type;
    QString domain;
    int interfaceIndex = -1;
    bool ipv6 = false;

    bool operator==(const ServiceEndpoint &) const = default;
};

// One advertisement found by browsing, resolved. The TXT values are another machine's text:
// keys in lower case, the first of a repeated key kept, a key without "=" present with "".
struct DiscoveredService
{
    ServiceEndpoint endpoint;
    QString hostName;
    // Numeric, ready for QTcpSocket::connectToHost: an IPv6 link-local address carries its
    // interface as scope ("fe80::1%eth0").
    QString address;
    quint16 port = 0;
    QMap<QString, QString> txt;

    bool operator==(const DiscoveredService &) const = default;
};

// How a browser or an advertisement stands.
//   waiting: asked of the daemon, no answer yet (an advertisement still probing its name)
//   ready: browsing (the first round of answers is in) or published
//   noDaemon: no discovery daemon answers; kept and resumed when it comes back
//   failed: the daemon refused (an invalid name or type); nothing more will happen
enum class DiscoveryState { waiting, ready, noDaemon, failed };

// Browsing one service type in the default domain. The whole current set is read through
// results() on every resultsChanged; only resolved services are in it.
class ServiceBrowser : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~ServiceBrowser() override = default;

    virtual QList<DiscoveredService> results() const = 0;
    virtual DiscoveryState state() const = 0;
    // Service names to resolve before any other, as a crowd of advertisements is resolved a few
    // at a time: the places a remembered room was found at. Exact names only, never the names
    // Avahi would rename them to: a name proves nothing, and a stranger can take any number of
    // "Ana #N", so a preference must not make a crowd go first. Replaces the earlier list.
    virtual void preferNames(const QStringList &names) = 0;
    // Resolves every listed service of that name again: its address may have changed since it
    // was resolved (a new lease, a new IPv6 address) while the advertisement stayed. The old
    // result stays listed until an answer differs from it; a resolve that fails keeps it.
    virtual void resolveAgain(const QString &name) = 0;
    // Services heard and not resolved yet that are still to be tried or being tried, and listed
    // ones being resolved again: a join waits for them, as the room it looks for may be among
    // them or at a new address. Services whose first resolve failed and that wait to be tried
    // again are not counted.
    virtual int unresolvedCount() const = 0;

signals:
    void resultsChanged();
    void stateChanged(DiscoveryState state);
    // unresolvedCount() changed.
    void resolvingChanged();
};

// One published service, withdrawn when deleted. When another machine holds the name, the
// advertisement takes another and says so through nameChanged: the next free one ("Ana #2"), or
// one drawn afresh when it was made with a way to draw names.
class ServiceAdvertisement : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~ServiceAdvertisement() override = default;

    virtual QString name() const = 0;
    virtual DiscoveryState state() const = 0;

signals:
    void nameChanged(const QString &name);
    void stateChanged(DiscoveryState state);
};

// DNS-SD on the local network. Everything runs on the thread that made it, through its event
// loop; browsers and advertisements must be deleted before this object.
class ServiceDiscovery : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~ServiceDiscovery() override = default;

    // type as "_name._tcp"; domain: the default one.
    virtual std::unique_ptr<ServiceBrowser> browse(const QString &type) = 0;

    // Draws a name for an advertisement whose name another machine holds.
    using NameDrawer = std::function<QString()>;

    // The name is cut to what one DNS label holds, the TXT entries to 255 bytes each
    // (TxtRecord); keys are ASCII. With `drawName`, a clash takes the name it draws instead of
    // the next in Avahi's public order ("Ana #2", "Ana #3"), which anyone can take beforehand.
    virtual std::unique_ptr<ServiceAdvertisement> advertise(const QString &name, const QString &type, quint16 port,
        const QList<QPair<QString, QString>> &txt, NameDrawer drawName = {})
        = 0;

    // Avahi through its client library, over the system bus.
    static std::unique_ptr<ServiceDiscovery> create();
    // Whether avahi-daemon is installed at all, whether it runs or not. It looks at the file
    // system: call it off the main thread.
    static bool daemonInstalled();
};
