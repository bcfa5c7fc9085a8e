#pragma once

#include "buddies/BuddyLink.h"
#include "buddies/BuddyStatus.h"
#include "buddies/BuddyTrustStore.h"
#include "companion/Mood.h"
#include "platform/ServiceDiscovery.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

class BuddyConnection;
class BuddyExchange;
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
    static BuddyRole joined(const QString &hostID, const QString &hostName)
    {
        return { Kind::joined, hostID, hostName };
    }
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

// One more place a room's id is advertised from: another service (or another machine) than the
// one the room was first found as. Only one of them can prove the remembered key.
struct NearbyPlace
{
    QString endpoint;
    QString address;
    quint16 port = 0;
    // The same place's other addresses (other interfaces, the other IP version), in the order
    // the discovery gave them.
    QStringList moreAddresses = {};

    bool operator==(const NearbyPlace &) const = default;
};

// A room found on the local network.
struct NearbyRoom
{
    // Pictures and tests that never connect leave out where the room lies.
    NearbyRoom(
        QString hostID = {}, QString hostName = {}, QString endpoint = {}, QString address = {}, quint16 port = 0)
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
    // The same advertisement's other addresses: heard on other interfaces or over the other IP
    // version. A join tries them too before it says the room cannot be reached.
    QStringList moreAddresses;
    // Further advertisements carrying the same id: a look-alike, or the real room when this one
    // is the look-alike. The nearby list says so; a one-click join tries each until one proves
    // the remembered key.
    QList<NearbyPlace> lookAlikes;
    // False for a remembered room that no advertisement carries now, listed where it proved our
    // key last time: anyone on the network can keep a room off every list, and a one-click join
    // dials that place first anyway.
    bool listed = true;

    bool operator==(const NearbyRoom &) const = default;
};

// The local-network room of buddies: hosting (listening, handshakes, relaying), joining,
// browsing for nearby rooms and pokes. It publishes what the views read (role, members, nearby
// rooms, the join code, the one problem line, the room that asks for a code, the pokes sent);
// the setters also let pictures and tests stage a room.
class BuddyRoom : public QObject
{
    Q_OBJECT

public:
    // Starts no network activity. Without a trust store the room makes its own, kept in
    // "buddies.json"; a given one stays the caller's and must outlive the room.
    BuddyRoom(
        QString id, QString name, bool discovers = true, BuddyTrustStore *trust = nullptr, QObject *parent = nullptr);
    ~BuddyRoom() override;

    const QString &id() const { return m_id; }
    const QString &name() const { return m_name; }
    // The name for later handshakes and advertisements; nobody is told at once.
    void setName(const QString &name) { m_name = name; }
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
    // Hosting: too many wrong codes came for the current code, and pairing by code waits for
    // the host to draw a new one (drawNewCode).
    bool pairingHeld() const { return m_pairingHeld; }
    void setPairingHeld(bool held);
    // Hosting with an advertisement the daemon has not published yet (still probing its name,
    // taking another after a clash, or no daemon): nobody's list shows the room meanwhile.
    bool unlisted() const { return m_unlisted; }
    void setUnlisted(bool unlisted);
    // Names drawn for the room that clashed before it was listed, after which the problem line
    // says that something on the network keeps taking them (nameTakenLine) until the room is
    // listed or closed. Anyone on the link can answer a name's probes: no name is safe from it.
    static constexpr int clashesBeforeLine = 3;
    static QString nameTakenLine();
    // When this instance last poked each buddy, by buddy id.
    const QHash<QString, QDateTime> &pokesSent() const { return m_pokesSent; }

    // Operations of the views.

    // Opens a room with a fresh join code, listening on the port of its last opening when that is
    // free, else on one of the system's choice, and, when asked, advertised on the local network
    // under a service name drawn at random. Only while enabled and in no room; trouble shows
    // in the problem line.
    void openRoom(bool advertise);
    // Says goodbye to every member, drops the handshakes in progress and stops listening.
    void closeRoom();
    // Hosting: a fresh join code. Wrong codes start counting anew, held pairing goes on, and
    // handshakes on the old code end.
    void drawNewCode();
    // Leaves whatever room this instance is in and ends with the role off.
    void leave();
    // Joins a nearby room with its remembered key or the typed code. Without either it asks for
    // the code. A join that starts clears the code prompt and the problem line, then connects.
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
    // The problem line while no discovery daemon answers, hosting and browsing alike: how to
    // start the daemon, or how to install it when it is not there at all.
    static QString localNetworkProblem();
    static QString discoveryMissingProblem();
    // Whether the daemon is installed: asked off the main thread each time it stops answering;
    // unset, ServiceDiscovery::daemonInstalled. Tests set their own.
    void setDaemonCheck(std::function<bool()> check) { m_daemonCheck = std::move(check); }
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
    void pairingHeldChanged();
    void unlistedChanged();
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
    bool m_pairingHeld = false;
    bool m_unlisted = false;
    QHash<QString, QDateTime> m_pokesSent;

    // --- joining and pokes ---
public:
    // A join tries each address of the room (and, for a one-click rejoin, of its look-alikes)
    // with its own time limit. The first address is tried alone for a short while; then the
    // others go side by side: at most dialsAtOnce of them in their first moments at once, and at
    // most openAtOnce connections open in all (each is a file descriptor). An address that has
    // not answered in its first moments makes way for the next one but stays open while it may
    // still answer, until its time is up or the open ones are too many, when the oldest of them
    // is let go and tried once more later. An address's first moments are nextPlaceAfterMs from
    // its dial, or silentAfterMs from its connection when that came sooner: a room answers a
    // hello within a round trip, so a place that took the connection and says nothing costs
    // the join little more than the time to connect. So a crowd of places that never answer
    // costs little. The whole join has a bound of its own.
    static constexpr qint64 placeLimitMs = 10 * 1000;
    // A place that has not taken the connection by then is given up: on the local network a
    // machine that is there answers within the system's first three tries (at 0, 1 and 3 s), and
    // an address the room has left may never answer at all.
    static constexpr qint64 connectLimitMs = 4 * 1000;
    static constexpr qint64 nextPlaceAfterMs = 250;
    static constexpr qint64 silentAfterMs = 50;
    static constexpr qint64 joinLimitMs = 20 * 1000;
    static constexpr int dialsAtOnce = 128;
    static constexpr int openAtOnce = 256;
    // The place that proved the key (in this join, or where it was proved last time: the same
    // address and port), when it closes without a word (a room flooded with connections gives
    // seats up that way), is tried again after 250 ms, then after twice as long each time, at most
    // this many times, while the join's bound lasts; the other ports at the address where it
    // was proved last time (the room reopened there) share as many tries. Any other place is
    // dialled once a join.
    static constexpr int retriesPerAddress = 5;
    // The places (an address and port) a join dials at most, and of them at one address: anyone
    // can advertise a room's id with an address of their choice, so a click costs a third party a
    // few connections at most. A place whose connection could not be made (refused at once, or
    // no way there) costs nothing: it leaves its share, of the join and of its address, to the
    // places after it, which wait for it while the shares are taken. A later click dials first
    // the places earlier ones of that room did not, so a larger crowd is got past in a few
    // clicks; the place that proved the key last time always goes first.
    static constexpr int placesPerJoin = 64;
    static constexpr int placesPerAddress = 16;
    // A typed code's key confirmation (the guest's auth) lets whoever gets it test one guess of
    // the code, and anyone can answer the code's hello with a challenge: a join sends it to at
    // most this many places. After a place that took it and did not confirm the code, the places
    // left are tried, those at other addresses first, the next in order alone for its first
    // moments, so the room behind a stranger (one address for each of IPv4 and IPv6) is reached.
    static constexpr int confirmationsPerCode = 3;
    // Whether the join may dial loopback places. A room on the local network is never there: off,
    // unless a test or benchmark puts its rooms on 127.0.0.1.
    void setLoopbackPlacesAllowed(bool allowed) { m_loopbackPlacesAllowed = allowed; }
    // Whether a room on the local network can be at that address and port: not a loopback (unless
    // allowed), multicast, broadcast, reserved or unspecified address, nor port 0. IPv6 forms of an
    // IPv4 address (mapped, SIIT-translated, NAT64's 64:ff9b::/96) and IPv4 addresses carried in
    // IPv6 ones (6to4, NAT64 for local use) follow the IPv4 rules.
    static bool isRoomPlace(const QString &address, quint16 port, bool loopbackAllowed = false);
    // Where the join reads this machine's own addresses, which it never dials (nothing on the
    // user's machine is a room); unset, MachineAddresses::current. Read at each click.
    void setOwnAddresses(std::function<QStringList()> addresses) { m_ownAddresses = std::move(addresses); }

private:
    // One address of a join, from its connection to the host's answer to the hello.
    struct ClientAttempt
    {
        NearbyPlace place;
        QByteArray nonce;
        // The key exchange: SPAKE2 with the typed code, or X25519 with the remembered key.
        std::shared_ptr<BuddyExchange> exchange;
        // On the clock's elapsedMs(), as every time of a join, so that a wall clock set back
        // never lengthens one.
        qint64 startedMs = 0;
        // The connection was made (the hello went out), and when (elapsedMs()).
        bool connected = false;
        qint64 connectedMs = 0;
        // Its place in the join's order (joinOrder): the most plausible first.
        qsizetype rank = 0;
        // The address as the join counts it (addressKey).
        QString machine;
        // It took one of its address's share of places (placesPerAddress).
        bool counted = false;
        // Dialled and neither connected nor ended yet.
        bool connecting = false;
    };
    // The order a join tries its addresses in: the place that proved the key last time first (the
    // same address and port, then the same address); then one place of each address in the order
    // they were listed before a second of any, so a crowd of look-alikes from a few machines does
    // not push the real room back. A service name proves nothing and counts for nothing.
    static QList<NearbyPlace> joinOrder(const QList<NearbyPlace> &places, const std::optional<RoomPlace> &last);
    // The room's row and, after it, its look-alikes.
    static QList<NearbyPlace> placesOf(const NearbyRoom &room);
    // Whether the address is one of this machine's own (loopback aside: isRoomPlace judges it).
    bool isOwnAddress(const QString &address) const;
    // Every address of the places, one place each, that a room on the link can have, that is not
    // this machine's and that `known` (by placeKey) does not hold yet, in the order given.
    QList<NearbyPlace> dialableAddresses(
        const QList<NearbyPlace> &places, const QHash<QString, qsizetype> &known = {}) const;
    // The nearby row of that host id, if an advertisement lists it.
    const NearbyRoom *listed(const QString &hostID) const;
    // The room's places a join may dial, one per address, in the order it tries them: joinOrder,
    // with the places earlier joins of the room dialled after the others.
    QList<NearbyPlace> placesToTry(const QString &hostID, const QList<NearbyPlace> &places);
    // How an address of a join ended before it was chosen.
    enum class AttemptEnd {
        // It refused the remembered key or could not prove it.
        refusedKey,
        // A plain denial of another reason.
        denied,
        // Reached, then closed by the other end without a word.
        cut,
        // Reached, then silent until its time was up.
        unanswered,
        // Never reached.
        unreachable,
    };
    // The join in progress, from join() to the host's welcome.
    struct ClientHandshake
    {
        NearbyRoom room;
        bool pairing = false;
        std::optional<QString> code;
        qint64 startedMs = 0;
        // Set by a denial or by giving up, so that the end of the link adds no line of its own.
        bool denied = false;
        // A rejoin: the host proved it holds the remembered key (in its challenge).
        bool proven = false;
        // The first address is being tried alone (until it fails or its first moments pass).
        bool alone = true;
        bool dialled = false;
        // The earliest time a wake of the join is set for (elapsedMs()), so that a crowd of
        // connections coming up sets few timers.
        std::optional<qint64> wakeMs;
        // Addresses let go while still silent to make room for others, by place (address and
        // port); only the place that proved the key is tried once more.
        QSet<QString> madeWay;
        // The places dialled in this join (address and port), and how many at each address: a
        // place whose connection could not be made (refused, or no way there) cost its address
        // nothing and gives its share back.
        QSet<QString> dialledPlaces;
        QHash<QString, int> dialledAt;
        // The dialled places that count against placesPerJoin: those refused are not.
        int placesCounted = 0;
        // Per address, the places dialled there still connecting, and the places that wait for
        // them because the address's share is taken meanwhile: each one that cannot be made
        // lets one of them go, and once none is left connecting the rest are not dialled.
        QHash<QString, int> connectingAt;
        QHash<QString, QList<NearbyPlace>> waitingAt;
        // The place that proved the key in this join, and where it was proved last time: the
        // only places dialled again.
        std::optional<QString> provenPlace;
        std::optional<QString> rememberedPlace;
        // The address of the place the key was proved at last time, as the join counts it, and
        // the tries again its other ports had.
        std::optional<QString> rememberedMachine;
        int addressRetries = 0;
        // Service names the browser was asked to resolve again.
        QSet<QString> resolvedAgain;
        // Every place of the join in its order, and each one's rank in it, by place.
        QList<NearbyPlace> order;
        QHash<QString, qsizetype> ranks;
        // Addresses not tried yet, in order: the room's, then (a rejoin) its look-alikes'.
        QList<NearbyPlace> untried;
        // Addresses being tried, none of them answered yet.
        QHash<BuddyLink *, ClientAttempt> attempts;
        // Addresses cut without a word, to be tried again from a time on; and how often each was,
        // by place (address and port).
        QList<QPair<NearbyPlace, qint64>> again;
        QHash<QString, int> cuts;
        // The address that answered (a challenge that proved the key, or a pairing's): the join
        // goes on there alone, on m_hostLink.
        std::optional<ClientAttempt> chosen;
        // A typed code: the places not done with when one was chosen, tried should it not
        // confirm the code; and the places dialled again so (once each at most).
        QList<NearbyPlace> rest;
        QSet<QString> resumed;
        // Key confirmations sent (a typed code), and the addresses whose place did not confirm
        // the code.
        int confirmations = 0;
        QSet<QString> unconfirmed;
        // An address ended without refusing the key: with a plain denial (its reason, the first
        // one kept) or a close or time-out. Told to the user when no address proves the key,
        // since the real room may be full or away rather than absent.
        bool otherFailure = false;
        std::optional<BuddyDenial> otherDenial;
        // An address was reached but ended without a word: the room may be busy.
        bool unanswered = false;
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
    // No discovery daemon answers: the line for it, then a look whether it is installed at all.
    void showNoDaemon();
    bool isNoDaemonProblem() const;
    void clientReceived(BuddyLink *link, const BuddyMessage &message, bool sealed);
    void clientLinkClosed(BuddyLink *link);
    void denied(BuddyDenial reason, bool sealed);
    // Connects to the next untried address that the join's limits allow and sends the hello once
    // the connection is up; false when nothing can be dialled now (every untried place over the
    // limits, or waiting for its address's share, or the key forgotten).
    bool startAttempt();
    // Places of the room listed since the join began (the browser resolved more, or resolved one
    // again at a new address) join the untried ones, in the join's order.
    void addListedPlaces();
    // Nothing of the join is left to dial or to wait for: it ends, unless the browser is still
    // resolving services among which the room may be (within the join's bound).
    void joinIdle();
    // With nothing more to dial, the join's own timer wakes it when its oldest address is past
    // its time (the heartbeat looks every second as well).
    void wakeAtPlaceLimit();
    bool waitsForBrowser() const;
    // Whether a place of the join may be dialled again: the one that proved the key in this join
    // or where it was proved last time.
    bool mayDialAgain(const NearbyPlace &place) const;
    // A place of the join gave no answer: its service is resolved again, once a join, in case the
    // room's address changed.
    void resolveAgain(const NearbyPlace &place);
    // Starts as many untried addresses as the bounds on dialling and on open connections allow.
    void dialDue();
    // An address of the join connected or ended: no longer counted as connecting, and the places
    // waiting for its address's share go on or give up.
    void stopConnecting(ClientAttempt &attempt);
    void placeSettled(const QString &machine);
    // Whether an address of the join is still in its first moments.
    static bool inFirstMoments(const ClientAttempt &attempt, qint64 nowMs);
    // Advances the join in `afterMs`, unless a wake is already set for that time or sooner.
    void wakeJoinIn(qint64 afterMs);
    // Starts the next address when it is due, ends the ones past their time and gives up a
    // join past its bound. From the heartbeat and from a timer of the join's own.
    void advanceJoin();
    // An address of the join ended before it answered: the next one is tried at once; after the
    // last the user is told.
    void attemptFailed(BuddyLink *link, AttemptEnd end, std::optional<BuddyDenial> denial = std::nullopt);
    // No address is left: says why, from what the addresses ended with.
    void joinFailed();
    // This address answered: the join goes on there alone.
    void chooseAttempt(BuddyLink *link);
    // The chosen place of a typed code ended before its welcome (a plain refusal, a hang-up,
    // silence, a broken handshake): when places of the row are left the join goes on with them,
    // and true. Anyone can answer a code with a challenge; only the room confirms it.
    bool pairingGoesOn(BuddyLink *link, std::optional<BuddyDenial> denial);
    // Ends the join or the membership: every link let go, the role off.
    void endJoin();
    // A link of the join no longer wanted: closed without calling back, deleted later.
    void dropLink(BuddyLink *link);
    // Lets go of every address still being tried.
    void dropAttempts();
    void welcomed(BuddyLink *link, const BuddyMessage::Welcome &welcome);
    void hostSaidBye(BuddyLink *link);
    // Closes a link of the join over a broken handshake (a second challenge, a wrong welcome):
    // the line says so and nothing is dialled again.
    void brokeOff(BuddyLink *link);
    // The guest's part of the heartbeat: gives up a slow join, drops a silent host and sends the
    // own status to the host. Called by tick().
    void tickJoining(const QDateTime &now);
    // leave() while joining or joined.
    void leaveAsGuest();
    void receivePoke(const QString &from);
    // Whether the status has to go out: changed, or unchanged for 15 seconds.
    bool shouldSend(const BuddyStatus &status, const QDateTime &now) const;

    ConnectionMaker m_connect;
    std::function<bool()> m_daemonCheck;
    // What the last look found; installed until one says otherwise.
    bool m_daemonInstalled = true;
    bool m_daemonChecking = false;
    ServiceDiscovery *m_discovery = nullptr;
    // Declared before the browser, so the browser goes first.
    std::unique_ptr<ServiceDiscovery> m_ownDiscovery;
    std::unique_ptr<ServiceBrowser> m_browser;
    QPointer<BuddyLink> m_hostLink;
    std::optional<ClientHandshake> m_client;
    std::optional<Rejoin> m_rejoin;
    bool m_loopbackPlacesAllowed = false;
    std::function<QStringList()> m_ownAddresses;
    // This machine's addresses as of the last click, by their bytes without a scope.
    QSet<QString> m_ownAddressKeys;
    // Per host id, the places earlier joins dialled since the last welcome: a later click dials
    // the others first.
    QHash<QString, QSet<QString>> m_triedPlaces;
    // When a typed code was last refused as wrong, per host id: a pause that follows is the
    // guest's own doing.
    QHash<QString, QDateTime> m_wrongCodeAt;
    QHash<QString, QDateTime> m_pokesReceived;

    // --- hosting ---
public:
    // Limits of a hosted room.
    static constexpr int roomSize = 7; // guests; the host is not counted
    // The most rows a member list holds: the host and seven guests.
    static constexpr int rowsLimit = roomSize + 1;
    // Handshakes in progress at once (seats), in all and from one address. Seats count by the
    // address itself, not by its network: on the local network one machine can take any number
    // of addresses, and a buddy on the same network shares its prefix (all of link-local does).
    // When a newcomer makes the table or its address go over, the address holding the most
    // seats gives one up; among equals the seat worth least goes (seatWorth), the oldest first.
    // The newcomer is recorded and read first, like every other seat, and may be the one to go.
    static constexpr int pendingLimit = 16;
    static constexpr int pendingPerAddress = 4;
    // A new connection's first moments: silent this long, it is worth less than any that has
    // said a hello, and it is given up before one still in its first moments.
    static constexpr qint64 firstFrameGraceMs = 200;
    // A pairing that said its hello keeps its worth this long after its challenge: time enough
    // for an honest guest's auth. A rejoin under a remembered id keeps its worth until it ends.
    static constexpr qint64 authGraceMs = 500;
    // Rejoins under one remembered id waiting for their auth: a newer one makes the oldest go,
    // so hellos under a buddy's (public) id cannot fill the table.
    static constexpr int rejoinsPerBuddy = 4;
    // Rejoin hellos that get a key exchange (tens of microseconds on the curve each). Every
    // address has its first two a second; beyond them the room has a budget of a hundred a second
    // (a second's worth saved up at most), open to any address while it holds half of that, and
    // shared out once it runs short: an address then gets more only while it has had fewer than
    // the budget divided by the addresses asking. The rest are asked to try again in a moment.
    // A buddy's click needs one, and gives it back (to its address and to the budget) once its
    // key is proved. So hellos sent from a buddy's own address, a few dozen a second, leave it
    // its turn.
    static constexpr int rejoinsPerAddressPerSecond = 2;
    static constexpr int rejoinExchangesPerSecond = 100;
    // The address a buddy's key was last proved from (its last rejoin, or the pairing that made
    // the key) has this many key exchanges a second of its own under that id, given back when the
    // key proves: hellos under the id from anywhere else, under other ids, an empty budget or a
    // full table of addresses cannot use them up. Hellos sent from that very address share them:
    // before the proof nothing tells them apart.
    static constexpr int provenAddressRejoinsPerSecond = 4;
    // One rejoin hello under each remembered id gets its key exchange this often whatever else
    // holds: the first to come once this long has passed since the last one let in so, however
    // short the budget or full the table of addresses.
    static constexpr qint64 rejoinQuietMs = 10 * 1000;
    // The host's line about a flood of connections goes this long after the last one was cut.
    static constexpr qint64 floodQuietMs = 30 * 1000;
    // Meanwhile at most this many pairing hellos in any second in the whole room get a
    // challenge (each costs a key exchange on the curve), and at most
    // floodPairingsPerAddressPerSecond of them from one address; the rest are asked to try again
    // in a moment. Rejoins are not counted. An address that had a turn within the last
    // floodingAddressMs, or was asked to wait floodingAddressWaits times in it, shares all but
    // floodPairingsKeptPerSecond of the turns with the others like it: those are kept for
    // addresses that had none lately. So a flood from any number of addresses that keep sending,
    // in whatever rhythm, leaves turns to a code typed from another.
    static constexpr int floodPairingsPerSecond = 8;
    static constexpr int floodPairingsPerAddressPerSecond = 2;
    static constexpr int floodPairingsKeptPerSecond = 2;
    static constexpr qint64 floodingAddressMs = 10 * 1000;
    static constexpr int floodingAddressWaits = 3;
    // Last words waiting to leave at once; past this the oldest is cut.
    static constexpr int retiringLimit = 256;
    // Wrong codes from one address (an IPv6 one by its /64) before that address is paused.
    static constexpr int wrongCodesPerAddress = 5;
    // Wrong codes in the whole room since the code was drawn before pairing by code is held
    // until the host draws a new one: a stranger gets at most this many guesses per code.
    static constexpr int wrongCodesPerCode = 10;
    static constexpr qint64 handshakeLimitMs = 10 * 1000;
    // A new connection must bring a whole first frame within this time.
    static constexpr qint64 firstFrameLimitMs = 3 * 1000;
    static constexpr qint64 silenceLimitMs = 45 * 1000;
    static constexpr qint64 resendAfterMs = 15 * 1000;
    static constexpr qint64 retireLimitMs = 5 * 1000;
    // After each run of five wrong codes from one address, pairing hellos from that address are
    // refused for a while: 10 s after the first run, twice as long after each further one, at
    // most 320 s. Other addresses are not held up.
    static constexpr qint64 pairingPauseMs = 10 * 1000;
    static constexpr qint64 pairingPauseMaxMs = 320 * 1000;
    // Addresses whose wrong codes are remembered. Past this the stalest one that is not paused
    // is forgotten; when every one is paused, pairing from any other address is held.
    static constexpr int pauseTableLimit = 1024;
    // A member's statuses and pokes are passed on at most once per this interval; a status that
    // comes sooner waits for the next heartbeat, the latest one winning, and a poke is dropped.
    static constexpr qint64 relayIntervalMs = 250;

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
    // Until when pairing is refused to that address; invalid when it is not.
    QDateTime pairingPausedUntil(const QString &address) const;
    // What wrong codes are counted under: the address itself, or an IPv6 address's /64.
    static QString pauseKey(const QString &address);
    int pausedAddressCount() const { return int(m_pauses.size()); }
    // Addresses whose rejoin turns are counted (at most pauseTableLimit).
    int rejoinTurnCount() const { return int(m_rejoinTurns.size()); }
    // Where the key of the buddy with that id was last proved from, if it was while this room
    // object lives.
    std::optional<QString> provenAddress(const QString &id) const;
    // What a flood did to rejoins under remembered ids, from least to most: nothing; some were
    // asked to wait (or made way) that came from elsewhere than where their key was last proved;
    // some from where it was, or under an id not proved since the room object was made.
    enum class FloodedRejoins { none, elsewhere, provenAddress };
    int memberCount() const { return int(m_members.size()); }
    int pendingCount() const { return int(m_pending.size()); }
    int retiringCount() const { return int(m_retiring.size()); }
    ServiceAdvertisement *advertisement() const { return m_advertisement.get(); }

private:
    // Which turn a rejoin hello's key exchange took.
    enum class RejoinTurn {
        none,
        // One of the few kept for the address the id's key was last proved from.
        provenAddress,
        // The address's own, or the room's budget.
        counted,
        // The one an id has after a quiet spell.
        quiet,
    };
    struct HostPending
    {
        struct Auth
        {
            QString id;
            QString name;
            bool pairing = false;
            std::shared_ptr<BuddyExchange> exchange;
        };
        BuddyLink *link = nullptr;
        // On the clock's elapsedMs(), so that a wall clock set back never makes a seat younger.
        qint64 startedMs = 0;
        // The peer's address, which its seat counts under.
        QString address;
        // Order of arrival, oldest first.
        quint64 order = 0;
        // A whole frame came.
        bool heard = false;
        // When the challenge went out (elapsedMs()), and the order of challenges (for rejoins
        // making way).
        std::optional<qint64> challengedMs;
        quint64 challengeOrder = 0;
        // Unset: waiting for the hello; set: a challenge went out, waiting for the auth.
        std::optional<Auth> auth;
        // A rejoin hello from the address its id's key was last proved from, and the turn its key
        // exchange took (given back once the key proves).
        bool fromProvenAddress = false;
        RejoinTurn rejoinTurn = RejoinTurn::none;
    };

    QDateTime now() const;
    void broadcast(const BuddyMessage &message, const std::optional<QString> &except);
    void upsert(const BuddyStatus &status, bool isHost);
    QList<BuddyStatus> roster(const QString &excluding) const;

    void accept(BuddyConnection *connection);
    void advertisementChanged(int state);
    void nameClashed();
    void tickHosting(const QDateTime &now);
    void hostReceived(BuddyLink *link, const BuddyMessage &message, bool sealed);
    void hostHello(BuddyLink *link, const BuddyMessage &message);
    void hostAuth(BuddyLink *link, const HostPending::Auth &auth, const BuddyMessage &message);
    void hostRelay(BuddyLink *link, const BuddyMessage &message, bool sealed);
    void hostUnreadable(BuddyLink *link);
    void hostLinkClosed(BuddyLink *link);
    void drawJoinCode();

    // The pending table's limits, applied once a new connection is recorded: when the table or
    // the newcomer's address is over its limit, what every connection has sent is read, then
    // one seat is given up, which may be the newcomer's.
    void makeRoomFor(BuddyLink *newcomer);
    // The seat to give up: of the address holding the most, the one worth least, the oldest.
    BuddyLink *seatToGiveUp() const;
    // What a seat is worth when one has to go: the lowest goes first.
    enum class SeatWorth { staleSilent, stalePairing, youngSilent, youngPairing, rejoin, provenRejoin };
    static SeatWorth seatWorth(const HostPending &record, qint64 atMs);
    // A flood was cut (a seat given up, a newcomer sent away, a hello asked to wait): said on
    // the host's line and once in the log, until a quiet spell. `pairing`: pairing hellos were
    // among what was asked to wait; `rejoins`: what rejoins under remembered ids were.
    void noteFlood(bool pairing = false, FloodedRejoins rejoins = FloodedRejoins::none);
    // Whether a pairing hello from that address may have its challenge now: always, but during
    // a flood only a few in any second, fewer from one address, and the last few of them only to
    // an address that had none lately.
    bool takePairingTurn(const QString &address);
    // A pairing from that address proved the code: its turn no longer counts against it.
    void givePairingTurnBack(const QString &address);
    // Forgets the addresses not heard of within the last floodingAddressMs.
    void forgetPairingTurns(qint64 nowMs);
    void forgetRejoinSecondsOver(const QDateTime &at);
    void noteRejoinSecond(const QDateTime &since);
    // Whether a rejoin hello under that id from that address may have its key exchange now, and
    // which turn it takes: from the address the id's key was last proved from, that pair's own
    // few a second; then the address's own few a second and the room's budget
    // (rejoinExchangesPerSecond); then the id's one after a quiet spell.
    RejoinTurn takeRejoinTurn(const QString &address, const QString &id);
    // Before the newcomer's rejoin under that id gets its challenge: what every waiting
    // connection has sent is read, then the oldest of those still waiting for their auth under
    // the id goes once there are rejoinsPerBuddy, and the oldest of all once there are half the
    // table; but one from the address its id's key was last proved from goes only for a newer
    // one from there, and a newcomer from elsewhere that finds nothing else to go is asked to
    // wait. A rejoin whose auth has come is welcomed by the reading, never closed.
    void makeRoomForRejoin(BuddyLink *newcomer, const QString &id);
    // A rejoin under that id proved its key, or was asked to wait before any key work: the turn
    // its hello took goes back.
    void giveRejoinTurnBack(const HostPending &record, const QString &id);
    // A rejoin or a pairing proved the id's key from that address.
    void noteProvenAddress(const QString &id, const QString &address);
    // Whether pairing is refused to the link's address now: the address is paused, or it is new
    // while the pause table is full of paused addresses.
    bool pairingPaused(const BuddyLink *link) const;
    // A wrong code came on this link: counts it for its address, pausing it after every fifth,
    // and for the room, holding pairing after the tenth; the pairings then in flight end unjudged.
    void countWrongCode(BuddyLink *link);
    // Ends the pairing handshakes (except one) whose keys came from a code no longer valid, from
    // an address (a pauseKey) now paused, or that come while pairing is held: they may not be
    // judged.
    void endPairings(BuddyLink *except, const std::optional<QString> &address, BuddyDenial reason);
    void prunePauses(const QDateTime &now);
    // A member's status, passed on now or held for the heartbeat.
    void relayStatus(const QString &from, const BuddyStatus &status);
    void releaseHeldStatuses(const QDateTime &now);

    // A link's last word: sent, then the link waits in the retiring set until the word has left
    // or retireLimitMs pass, and is aborted then.
    void lastWord(BuddyLink *link, const BuddyMessage &message);
    void tickRetiring(const QDateTime &now);
    void queueRetireCheck(qint64 afterMs);
    // The link that has waited longest in the retiring set; null when the set is empty.
    BuddyLink *oldestRetiring();
    // Every link of the room ends here once closed: out of the retiring set, deleted later.
    void forgetLink(BuddyLink *link);

    ListenerMaker m_makeListener;
    bool m_loopbackOnly = false;
    std::unique_ptr<BuddyListener> m_listener;
    std::unique_ptr<ServiceAdvertisement> m_advertisement;
    std::optional<quint16> m_listenerPort;
    // The port of the last opening, listened on again when free.
    std::optional<quint16> m_lastPort;
    QHash<QString, BuddyLink *> m_members;
    QHash<BuddyLink *, HostPending> m_pending;
    // Each waiting link, since when, and its turn: the number it was given as it came.
    struct Retiring
    {
        QDateTime since;
        quint64 turn = 0;
    };
    QHash<BuddyLink *, Retiring> m_retiring;
    // The retiring links in the order they came, each with its turn: the first whose turn is
    // still the one in m_retiring is the oldest (the others have gone, or their address has
    // been taken by a later link). Under a flood every refused hello cuts the oldest, so it is
    // found without going through the whole set.
    std::deque<std::pair<BuddyLink *, quint64>> m_retiringOrder;
    quint64 m_retiringTurns = 0;
    quint64 m_accepted = 0;
    quint64 m_challenged = 0;
    // Room-wide wrong codes since the code was drawn.
    int m_failedCodes = 0;
    struct AddressPause
    {
        int failed = 0;
        int runs = 0;
        QDateTime lastFailed;
        QDateTime until;
    };
    QHash<QString, AddressPause> m_pauses;
    // Per member id: when its last status or poke was passed on, and a status held back.
    struct Relay
    {
        QDateTime statusAt;
        QDateTime pokeAt;
        std::optional<BuddyStatus> held;
    };
    QHash<QString, Relay> m_relays;
    // When a flood was last cut, whether pairing hellos were asked to wait in it, and what it did
    // to rejoins under remembered ids.
    QDateTime m_floodSeenAt;
    bool m_floodHeldPairing = false;
    FloodedRejoins m_floodHeldRejoins = FloodedRejoins::none;
    // Per address: the second of its rejoin key exchanges, and how many it had in it.
    struct RejoinTurns
    {
        QDateTime since;
        int taken = 0;
    };
    QHash<QString, RejoinTurns> m_rejoinTurns;
    // No later and no earlier than any of those seconds began: the table is gone through only
    // when one of its seconds may be over, not at every hello of a flood that finds it full.
    QDateTime m_rejoinTurnsFirst;
    QDateTime m_rejoinTurnsLast;
    // The room's budget of rejoin key exchanges beyond each address's own, as of when.
    double m_rejoinBudget = rejoinExchangesPerSecond;
    QDateTime m_rejoinBudgetAt;
    // When a rejoin under each remembered id was last let in for coming after a quiet spell.
    QHash<QString, QDateTime> m_rejoinQuietTurnAt;
    // Per remembered id: the address its key was last proved from, and that pair's second of
    // turns. Kept for as long as the room object lives (the room may close and open again),
    // dropped once the id is forgotten; so at most one per remembered buddy.
    struct ProvenAddress
    {
        QString address;
        QDateTime since;
        int taken = 0;
    };
    QHash<QString, ProvenAddress> m_provenAddresses;
    // Waiting connections are being read for a rejoin: a rejoin hello read meanwhile leaves the
    // choice of who goes to the reader.
    bool m_readingForRejoin = false;
    // Pairing turns during a flood, on elapsedMs(), which only goes forward; longAgoMs stands
    // for never. The room's last floodPairingsPerSecond turns, oldest first: enough to tell how
    // many fell in the last second.
    static constexpr qint64 longAgoMs = std::numeric_limits<qint64>::min() / 4;
    std::array<qint64, floodPairingsPerSecond> m_pairingTurnsAt = [] {
        std::array<qint64, floodPairingsPerSecond> never;
        never.fill(longAgoMs);
        return never;
    }();
    // Per address heard during a flood (at most pauseTableLimit, those heard within the last
    // floodingAddressMs): its last turns and its last times asked to wait, oldest first, and
    // the turn that makes it one that had a turn lately (longAgoMs once it proved the code).
    struct PairingTurns
    {
        std::array<qint64, floodPairingsPerAddressPerSecond> takenMs;
        std::array<qint64, floodingAddressWaits> waitedMs;
        qint64 turnMs = longAgoMs;
        PairingTurns()
        {
            takenMs.fill(longAgoMs);
            waitedMs.fill(longAgoMs);
        }
    };
    QHash<QString, PairingTurns> m_pairingTurns;
    // A check of the retiring set is queued (the heartbeat may not be running).
    bool m_retireCheckQueued = false;
    // Names of the open room that clashed since it was last listed.
    int m_nameClashes = 0;

private:
    // The status last sent to the room and when: shared with the host's heartbeat.
    std::optional<BuddyStatus> m_lastSent;
    QDateTime m_lastSentAt;
};
