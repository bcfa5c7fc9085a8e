#pragma once

#include "buddies/BuddyStatus.h"
#include "companion/Mood.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class BuddyConnection;
class BuddyLink;
class BuddyListener;
class BuddyTrustStore;
class Clock;
class ServiceAdvertisement;
class ServiceDiscovery;
struct BuddyMessage;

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
    QString hostID;
    QString hostName;
    // The advertised service the room was found as; the join resolves it for an address.
    QString endpoint;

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

    // Where poke times and the times stamped on links come from; tests set their own clock.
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

    // Opens a room with a fresh join code, listening on a port of the system's choice and, when
    // asked, advertised on the local network. Only while enabled and in no room; trouble shows
    // in the problem line.
    void openRoom(bool advertise);
    // Says goodbye to every member, drops the handshakes in progress and stops listening.
    void closeRoom();
    // Leaves whatever room this instance is in and ends with the role off.
    void leave();
    // Joins a nearby room with its remembered key or the typed code. Without either it asks for
    // the code. The connection itself comes with the network side: for now a join that could
    // start only clears the code prompt and the problem line.
    void join(const NearbyRoom &room, const std::optional<QString> &code = std::nullopt);
    // Whether the member with that id may be poked now: only in a room, only a member, at most
    // once every 30 seconds.
    bool canPoke(const QString &id, const QDateTime &now) const;
    // Records the poke when allowed. Sending it comes with the network side.
    void poke(const QString &id);

signals:
    void enabledChanged(bool enabled);
    void roleChanged();
    void buddiesChanged();
    void nearbyChanged();
    void joinCodeChanged();
    void problemChanged();
    void askingCodeChanged();
    void pokesSentChanged();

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

    // --- hosting ---
public:
    // Limits of a hosted room.
    static constexpr int roomSize = 7; // guests; the host is not counted
    static constexpr int pendingLimit = 16; // handshakes in progress at once
    static constexpr int wrongCodesPerCode = 5;
    static constexpr qint64 handshakeLimitMs = 10 * 1000;
    static constexpr qint64 silenceLimitMs = 45 * 1000;
    static constexpr qint64 resendAfterMs = 15 * 1000;
    static constexpr qint64 retireLimitMs = 5 * 1000;
    // After each run of five wrong codes pairing hellos are refused for a while: 10 s after the
    // first run, twice as long after each further one, at most 320 s.
    static constexpr qint64 pairingPauseMs = 10 * 1000;
    static constexpr qint64 pairingPauseMaxMs = 320 * 1000;

    // Where a hosted room listens; tests hand in fakes, or listen on 127.0.0.1 only. Without a
    // maker the room makes the system's listener.
    using ListenerMaker = std::function<BuddyListener *()>;
    void setListenerMaker(ListenerMaker maker, bool loopbackOnly = false)
    {
        m_makeListener = std::move(maker);
        m_loopbackOnly = loopbackOnly;
    }

    // What tests and the benchmark look at.
    std::optional<quint16> listenerPort() const { return m_listenerPort; }
    int failedCodes() const { return m_failedCodes; }
    const QDateTime &pairingPausedUntil() const { return m_pairingPausedUntil; }
    int memberCount() const { return int(m_members.size()); }
    int pendingCount() const { return int(m_pending.size()); }
    int retiringCount() const { return int(m_retiring.size()); }
    ServiceAdvertisement *advertisement() const { return m_advertisement.get(); }

private:
    struct HostPending
    {
        struct Auth
        {
            QString id;
            QString name;
            bool pairing = false;
        };
        BuddyLink *link = nullptr;
        QDateTime startedAt;
        // Unset: waiting for the hello; set: a challenge went out, waiting for the auth.
        std::optional<Auth> auth;
    };

    QDateTime now() const;
    void broadcast(const BuddyMessage &message, const std::optional<QString> &except);
    void upsert(const BuddyStatus &status, bool isHost);
    QList<BuddyStatus> roster(const QString &excluding) const;

    void accept(BuddyConnection *connection);
    void advertisementChanged(int state);
    void tickHosting(const QDateTime &now);
    void hostReceived(BuddyLink *link, const BuddyMessage &message, bool sealed);
    void hostHello(BuddyLink *link, const BuddyMessage &message);
    void hostAuth(BuddyLink *link, const HostPending::Auth &auth, const BuddyMessage &message);
    void hostRelay(BuddyLink *link, const BuddyMessage &message, bool sealed);
    void hostUnreadable(BuddyLink *link);
    void hostLinkClosed(BuddyLink *link);
    void drawJoinCode();

    // A link's last word: sent, then the link waits in the retiring set until the word has left
    // or retireLimitMs pass, and is aborted then.
    void lastWord(BuddyLink *link, const BuddyMessage &message);
    void tickRetiring(const QDateTime &now);
    // Every link of the room ends here once closed: out of the retiring set, deleted later.
    void forgetLink(BuddyLink *link);

    ListenerMaker m_makeListener;
    bool m_loopbackOnly = false;
    std::unique_ptr<BuddyListener> m_listener;
    std::unique_ptr<ServiceAdvertisement> m_advertisement;
    std::optional<quint16> m_listenerPort;
    QHash<QString, BuddyLink *> m_members;
    QHash<BuddyLink *, HostPending> m_pending;
    QHash<BuddyLink *, QDateTime> m_retiring;
    int m_failedCodes = 0;
    int m_wrongCodeRuns = 0;
    QDateTime m_pairingPausedUntil;

    // Shared with the joining side, which declares and defines these too (merge: keep one).
    // Until it is here they are defined in BuddyRoomJoiningStandIn.cpp.
public:
    void setServiceDiscovery(ServiceDiscovery *discovery) { m_discovery = discovery; }
    void updateBrowsing();

private:
    ServiceDiscovery *discovery();
    bool shouldSend(const BuddyStatus &status, const QDateTime &now) const;
    void tickJoining(const QDateTime &now);
    void leaveAsGuest();
    void receivePoke(const QString &from);
    ServiceDiscovery *m_discovery = nullptr;
    std::unique_ptr<ServiceDiscovery> m_ownDiscovery;
    std::optional<BuddyStatus> m_lastSent;
    QDateTime m_lastSentAt;
};
