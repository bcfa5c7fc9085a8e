#pragma once

#include "buddies/BuddyLink.h"
#include "buddies/BuddyStatus.h"
#include "companion/Mood.h"
#include "platform/ServiceDiscovery.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class BuddyConnection;
class BuddyTrustStore;
class Clock;

// Where this installation stands towards a room.
struct BuddyRole
{
    enum class Kind { off, hosting, joining, joined };
    Kind kind = Kind::off;
    QString hostID; // joined
    QString hostName; // joining, joined

    bool operator==(const BuddyRole &) const = default;

    static BuddyRole off() { return {}; }
    static BuddyRole hosting() { return { Kind::hosting, {}, {} }; }
    static BuddyRole joining(const QString &hostName) { return { Kind::joining, {}, hostName }; }
    static BuddyRole joined(const QString &hostID, const QString &hostName) { return { Kind::joined, hostID, hostName }; }
};

// Another member of the current room.
struct Buddy
{
    BuddyStatus status;
    QDateTime lastHeard;
    // The entry that stands for the room's host, on a guest.
    bool isHost = false;

    bool operator==(const Buddy &) const = default;

    // Heard from more than 25 seconds ago (exactly 25 still counts as heard): drawn tired.
    static constexpr qint64 quietAfterMs = 25 * 1000;
    bool isQuiet(const QDateTime &now) const;
    // The mood the member's eyes show: tired while quiet, else its own, idle for a name no mood
    // has.
    Mood shownMood(const QDateTime &now) const;
};

// A room found on the local network.
struct NearbyRoom
{
    // Pictures and tests that never connect leave out where the room lies.
    NearbyRoom(QString hostID = {}, QString hostName = {}, QString endpoint = {}, QString address = {}, quint16 port = 0)
        : hostID(std::move(hostID))
        , hostName(std::move(hostName))
        , endpoint(std::move(endpoint))
        , address(std::move(address))
        , port(port)
    { }

    QString hostID;
    QString hostName;
    // The advertised service the room was found as.
    QString endpoint;
    // Where the join connects: the numeric address the service resolved to (an IPv6 link-local
    // one with its "%scope") and its port.
    QString address;
    quint16 port = 0;

    bool operator==(const NearbyRoom &) const = default;
};

// The local-network room of buddies. This holds what the views read (role, members, nearby
// rooms, the join code, the one problem line, the room that asks for a code, the pokes sent)
// and the operations they call. The network side (listening, handshakes, browsing, sending)
// comes later: until then the operations only change the published state as far as it does not
// depend on the network, and the setters let pictures and tests stage a room.
class BuddyRoom : public QObject
{
    Q_OBJECT

public:
    // Starts no network activity. Without a trust store the room makes its own, kept in
    // "buddies.json"; a given one stays the caller's and must outlive the room.
    BuddyRoom(QString id, QString name, bool discovers = true, BuddyTrustStore *trust = nullptr,
        QObject *parent = nullptr);
    ~BuddyRoom() override;

    const QString &id() const { return m_id; }
    const QString &name() const { return m_name; }
    bool discovers() const { return m_discovers; }
    BuddyTrustStore &trust() const { return *m_trust; }

    // Where poke times come from; tests set their own clock.
    void setClock(const Clock &clock) { m_clock = &clock; }

    // Kept in step with the buddies setting by the model.
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    // Once a second while enabled: the own status to share.
    void tick(const BuddyStatus &own, const QDateTime &now);
    const std::optional<BuddyStatus> &ownStatus() const { return m_own; }
    const QDateTime &lastTick() const { return m_lastTick; }

    // Published state. Each setter announces a real change only.
    const BuddyRole &role() const { return m_role; }
    void setRole(const BuddyRole &role);
    const QList<Buddy> &buddies() const { return m_buddies; }
    void setBuddies(const QList<Buddy> &buddies);
    const QList<NearbyRoom> &nearby() const { return m_nearby; }
    void setNearby(const QList<NearbyRoom> &nearby);
    // The host's four-digit code while hosting, "" otherwise.
    const QString &joinCode() const { return m_joinCode; }
    void setJoinCode(const QString &code);
    // The one line the views show about what went wrong last.
    const std::optional<QString> &problem() const { return m_problem; }
    void setProblem(const std::optional<QString> &problem);
    // The room whose code the user has to type.
    const std::optional<NearbyRoom> &askingCode() const { return m_askingCode; }
    void setAskingCode(const std::optional<NearbyRoom> &room);
    // When this instance last poked each buddy, by buddy id.
    const QHash<QString, QDateTime> &pokesSent() const { return m_pokesSent; }

    // Operations of the views.

    // Opens a room with a fresh join code. The network side comes later: for now this does
    // nothing.
    void openRoom(bool advertise);
    // Leaves whatever room this instance is in and ends with the role off. The goodbye to the
    // host and the closing of links come with the network side.
    void leave();
    // Joins a nearby room with its remembered key or the typed code. Without either it asks for
    // the code. The connection itself comes with the network side: for now a join that could
    // start only clears the code prompt and the problem line.
    void join(const NearbyRoom &room, const std::optional<QString> &code = std::nullopt);
    // Whether the member with that id may be poked now: only in a room, only a member, at most
    // once every 30 seconds.
    bool canPoke(const QString &id, const QDateTime &now) const;
    // Records the poke when allowed and sends it: to the host as a guest.
    void poke(const QString &id);

    // Where the network comes from; tests hand in fakes. Without a discovery the room makes the
    // system's on first use; the given one must outlive the room.
    using ConnectionMaker = std::function<BuddyConnection *(const QString &address, quint16 port)>;
    void setConnectionMaker(ConnectionMaker maker) { m_connect = std::move(maker); }
    void setServiceDiscovery(ServiceDiscovery *discovery) { m_discovery = discovery; }
    // Browses for nearby rooms exactly while in no room or joining one, enabled and discovering.
    // The model calls it after switching buddies on or off; the room after its role changes.
    void updateBrowsing();
    bool isBrowsing() const { return m_browser != nullptr; }

signals:
    void enabledChanged(bool enabled);
    void roleChanged();
    void buddiesChanged();
    void nearbyChanged();
    void joinCodeChanged();
    void problemChanged();
    void askingCodeChanged();
    void pokesSentChanged();
    // A poke from a member was accepted: show it, with the poker's name as its row holds it.
    void poked(const QString &name);

private:
    QString m_id;
    QString m_name;
    bool m_discovers = true;
    std::unique_ptr<BuddyTrustStore> m_ownTrust;
    BuddyTrustStore *m_trust = nullptr;
    const Clock *m_clock = nullptr;
    bool m_enabled = false;
    std::optional<BuddyStatus> m_own;
    QDateTime m_lastTick;
    BuddyRole m_role;
    QList<Buddy> m_buddies;
    QList<NearbyRoom> m_nearby;
    QString m_joinCode;
    std::optional<QString> m_problem;
    std::optional<NearbyRoom> m_askingCode;
    QHash<QString, QDateTime> m_pokesSent;

    // --- joining and pokes ---
    // The join in progress, from join() to the host's welcome.
    struct ClientHandshake
    {
        NearbyRoom room;
        QByteArray nonce;
        // The remembered buddy key, or the pairing secret of the typed code.
        QByteArray secret;
        bool pairing = false;
        QDateTime startedAt;
        // Set by a denial or by giving up, so that the end of the link adds no line of its own.
        bool denied = false;
    };
    // A lost host to rejoin by itself while its window lasts.
    struct Rejoin
    {
        QString hostID;
        QDateTime until;
    };

    ServiceDiscovery *discovery();
    void startBrowsing();
    void updateNearby();
    void browsingStateChanged(DiscoveryState state);
    void clientReceived(BuddyLink *link, const BuddyMessage &message, bool sealed);
    void clientLinkClosed(BuddyLink *link);
    void denied(BuddyDenial reason, bool sealed);
    void welcomed(BuddyLink *link, const BuddyMessage::Welcome &welcome);
    void hostSaidBye(BuddyLink *link);
    // The guest's part of the heartbeat: gives up a slow join, drops a silent host and sends the
    // own status to the host. Called by tick().
    void tickJoining(const QDateTime &now);
    // leave() while joining or joined.
    void leaveAsGuest();
    void receivePoke(const QString &from);
    // Whether the status has to go out: changed, or unchanged for 15 seconds.
    bool shouldSend(const BuddyStatus &status, const QDateTime &now) const;

    ConnectionMaker m_connect;
    ServiceDiscovery *m_discovery = nullptr;
    // Declared before the browser, so the browser goes first.
    std::unique_ptr<ServiceDiscovery> m_ownDiscovery;
    std::unique_ptr<ServiceBrowser> m_browser;
    QPointer<BuddyLink> m_hostLink;
    std::optional<ClientHandshake> m_client;
    std::optional<Rejoin> m_rejoin;
    // Hosts that refused our remembered key in a plain frame: the key stays until a new pairing
    // replaces it, but is not offered again.
    QSet<QString> m_keyRefused;
    QHash<QString, QDateTime> m_pokesReceived;
    // The status last sent to the room and when: shared with the host's heartbeat.
    std::optional<BuddyStatus> m_lastSent;
    QDateTime m_lastSentAt;
};
