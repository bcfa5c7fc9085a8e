#include "buddies/BuddyKeys.h"
#include "buddies/BuddyKeysExchange.h"
#include "buddies/BuddyLink.h"
#include "buddies/BuddyLog.h"
#include "buddies/BuddyMessage.h"
#include "buddies/BuddyRoom.h"
#include "buddies/BuddyTrustStore.h"
#include "platform/BuddyConnection.h"
#include "platform/BuddyListener.h"
#include "platform/Crypto.h"
#include "platform/ServiceDiscovery.h"

#include <QPointer>
#include <QRandomGenerator>

#include <algorithm>

namespace {

const QString serviceType = QStringLiteral("_zy-buddy._tcp");
constexpr qsizetype shortestNonce = 16;

// The service name of one opening of the room, drawn again on every clash: 64 random bits, so
// nobody can take it beforehand, nor the names Avahi would rename it to. The list shows the
// host's name from the TXT record, never this one.
QString drawServiceName()
{
    QByteArray random = Crypto::randomBytes(8).value_or(QByteArray());
    if (random.size() != 8) {
        random.resize(8);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(random.data()), 2);
    }
    return QStringLiteral("Zy ") + QString::fromLatin1(random.toHex());
}

QString cannotOpen()
{
    return QStringLiteral("Couldn't open a room.");
}

QString codesGuessed()
{
    return QStringLiteral("Someone is guessing your code. Their next tries have to wait.");
}

QString pairingHeldLine()
{
    return QStringLiteral(
        "Someone is guessing your code. Pairing is paused: draw a new code when your buddy is ready.");
}

// Four 16-bit groups of an IPv6 address as written (no scope), or nothing when it is not one.
std::optional<QStringList> ipv6Prefix(const QString &address)
{
    const qsizetype gap = address.indexOf(QStringLiteral("::"));
    const auto groups = [](const QString &part) {
        QStringList groups = part.split(QLatin1Char(':'), Qt::SkipEmptyParts);
        // A dotted IPv4 tail stands for the last two groups.
        if (!groups.isEmpty() && groups.last().contains(QLatin1Char('.')))
            groups.append(QString());
        return groups;
    };
    const QStringList head = groups(gap < 0 ? address : address.left(gap));
    const QStringList tail = gap < 0 ? QStringList() : groups(address.mid(gap + 2));
    const qsizetype zeros = 8 - head.size() - tail.size();
    if (zeros < 0 || (gap < 0 && zeros != 0))
        return std::nullopt;
    QStringList all = head;
    for (qsizetype i = 0; i < zeros; ++i)
        all.append(QStringLiteral("0"));
    all.append(tail);
    QStringList prefix;
    for (qsizetype i = 0; i < 4; ++i) {
        bool ok = false;
        const uint group = all.at(i).toUInt(&ok, 16);
        if (!ok || group > 0xffff)
            return std::nullopt;
        prefix.append(QString::number(group, 16));
    }
    return prefix;
}

// Shown while a flood is being cut; the guessing lines and the local-network line go before it.
// `pairing`: pairing hellos were asked to wait, so a typed code may not get through meanwhile.
// `rejoins`: rejoins under a buddy's id were asked to wait; from elsewhere than where its key was
// last proved, the buddy still gets in from there; from there (or with no such place known), it
// may not get in at all.
QString floodLine(bool pairing, BuddyRoom::FloodedRejoins rejoins)
{
    const QString flooding = QStringLiteral("Something on the network is flooding your room with connections. ");
    const QString pairingToo = QStringLiteral("; pairing by code may not get through until it stops.");
    switch (rejoins) {
    case BuddyRoom::FloodedRejoins::none:
        return flooding + QStringLiteral("Buddies who paired before still get in")
            + (pairing ? pairingToo : QStringLiteral("."));
    case BuddyRoom::FloodedRejoins::elsewhere:
        return flooding + QStringLiteral("Buddies who paired before still get in from where they last joined")
            + (pairing ? pairingToo : QStringLiteral("."));
    case BuddyRoom::FloodedRejoins::provenAddress:
        return flooding
            + (pairing ? QStringLiteral("Buddies who paired before and pairing by code may not get through until it "
                                        "stops.")
                       : QStringLiteral("Buddies who paired before may not get in until it stops."));
    }
    return flooding;
}

// A second of turns is over (or a clock set back left it in the future).
bool secondOver(const QDateTime &since, const QDateTime &at)
{
    const qint64 ms = since.msecsTo(at);
    return ms >= 1000 || ms < 0;
}

bool isFloodLine(const std::optional<QString> &line)
{
    for (const bool pairing : { false, true }) {
        for (const auto rejoins : { BuddyRoom::FloodedRejoins::none, BuddyRoom::FloodedRejoins::elsewhere,
                 BuddyRoom::FloodedRejoins::provenAddress }) {
            if (line == floodLine(pairing, rejoins))
                return true;
        }
    }
    return false;
}

// A pairing under an id the room already remembers: refused, so nobody who learns the code can
// take a remembered buddy's place.
QString alreadyPairedLine(const QString &name)
{
    return QStringLiteral("A new pairing as ") + name + QStringLiteral(" was refused: ") + name
        + QStringLiteral(" is already remembered. If it's really them, forget ") + name
        + QStringLiteral(" in Settings, then they type the code again.");
}

} // namespace

void BuddyRoom::openRoom(bool advertise)
{
    if (!m_enabled || m_role.kind != BuddyRole::Kind::off)
        return;
    setProblem(std::nullopt);
    setAskingCode(std::nullopt);
    drawJoinCode();
    m_failedCodes = 0;
    setPairingHeld(false);
    m_pauses.clear();
    m_relays.clear();
    m_floodSeenAt = QDateTime();
    m_floodHeldPairing = false;
    m_floodHeldRejoins = FloodedRejoins::none;
    m_rejoinTurns.clear();
    m_rejoinTurnsFirst = QDateTime();
    m_rejoinTurnsLast = QDateTime();
    m_rejoinBudget = rejoinExchangesPerSecond;
    m_rejoinBudgetAt = QDateTime();
    m_rejoinQuietTurnAt.clear();
    m_pairingTurnsAt.fill(longAgoMs);
    m_pairingTurns.clear();
    // A room of our own ends any wait to rejoin someone else's.
    m_rejoin.reset();
    m_nameClashes = 0;

    std::unique_ptr<BuddyListener> listener(m_makeListener ? m_makeListener() : BuddyListener::create());
    // The port of the room's last opening first: a guest dials where its key was last proved
    // before anything listed, so a room back there is reached whatever adverts others hold.
    const bool listening = listener
        && ((m_lastPort && listener->listen(*m_lastPort, m_loopbackOnly)) || listener->listen(0, m_loopbackOnly));
    if (!listening) {
        // The room never opened; the code just drawn stays, as it would for the next try.
        setProblem(cannotOpen());
        updateBrowsing();
        return;
    }
    m_listenerPort = listener->port();
    m_lastPort = m_listenerPort;
    connect(listener.get(), &BuddyListener::incoming, this, &BuddyRoom::accept);
    m_listener = std::move(listener);

    if (advertise) {
        m_advertisement = discovery()->advertise(drawServiceName(), serviceType, *m_listenerPort,
            { { QStringLiteral("id"), m_id }, { QStringLiteral("name"), m_name },
                { QStringLiteral("v"), QStringLiteral("2") } },
            drawServiceName);
        if (m_advertisement) {
            ServiceAdvertisement *advertisement = m_advertisement.get();
            connect(advertisement, &ServiceAdvertisement::stateChanged, this,
                [this](DiscoveryState state) { advertisementChanged(int(state)); });
            connect(advertisement, &ServiceAdvertisement::nameChanged, this, [this](const QString &name) {
                qCInfo(lcBuddies) << "room advertised as" << name;
                nameClashed();
            });
        }
    }

    setUnlisted(bool(m_advertisement));
    setRole(BuddyRole::hosting());
    m_lastSent.reset();
    qCInfo(lcBuddies, "room opened");
    updateBrowsing();
    // The daemon may have answered already (or be known to be missing).
    if (m_advertisement)
        advertisementChanged(int(m_advertisement->state()));
}

void BuddyRoom::nameClashed()
{
    if (m_role.kind != BuddyRole::Kind::hosting)
        return;
    // Each opening draws a name nobody can guess: names that keep clashing are someone's doing.
    if (++m_nameClashes == clashesBeforeLine) {
        qCInfo(lcBuddies, "the room's names keep clashing");
        setProblem(nameTakenLine());
    }
}

QString BuddyRoom::nameTakenLine()
{
    return QStringLiteral("Something on the network keeps taking your room's name, so it isn't listed. Buddies who "
                          "joined you before may still get in with one click; others can't find the room until it "
                          "stops.");
}

void BuddyRoom::setUnlisted(bool unlisted)
{
    if (unlisted == m_unlisted)
        return;
    m_unlisted = unlisted;
    emit unlistedChanged();
}

void BuddyRoom::advertisementChanged(int state)
{
    if (m_role.kind != BuddyRole::Kind::hosting)
        return;
    // Until the daemon has published the name (probed, a clash taken care of), no guest's list
    // shows the room, whatever the listener does.
    setUnlisted(DiscoveryState(state) != DiscoveryState::ready);
    switch (DiscoveryState(state)) {
    case DiscoveryState::waiting:
        return;
    case DiscoveryState::ready:
        // Listed: the names clash no longer. Any other line shown earlier stays until the next
        // room opens.
        m_nameClashes = 0;
        if (m_problem == nameTakenLine())
            setProblem(std::nullopt);
        return;
    case DiscoveryState::noDaemon:
        // Guests who know the address could still come: the room stays open.
        showNoDaemon();
        return;
    case DiscoveryState::failed:
        setProblem(cannotOpen());
        closeRoom();
        return;
    }
}

void BuddyRoom::closeRoom()
{
    if (m_role.kind != BuddyRole::Kind::hosting)
        return;
    const QList<BuddyLink *> members = m_members.values();
    for (BuddyLink *link : members)
        lastWord(link, BuddyMessage::Bye {});
    const QList<BuddyLink *> pending = m_pending.keys();
    for (BuddyLink *link : pending)
        link->close();
    m_members.clear();
    m_pending.clear();
    m_relays.clear();
    if (m_advertisement) {
        // We may be inside the advertisement's own signal: it goes on the next turn, withdrawn
        // then. Until then it is the room's child, deleted before the discovery it came from.
        m_advertisement->disconnect(this);
        ServiceAdvertisement *advertisement = m_advertisement.release();
        advertisement->setParent(this);
        advertisement->deleteLater();
    }
    if (m_listener) {
        m_listener->disconnect(this);
        m_listener->close();
        m_listener.reset();
    }
    m_listenerPort.reset();
    setUnlisted(false);
    setBuddies({});
    setJoinCode(QString());
    setPairingHeld(false);
    // The flood and the clashing names were the room's: nothing is left of them once it is closed.
    if (isFloodLine(m_problem) || m_problem == nameTakenLine())
        setProblem(std::nullopt);
    setRole(BuddyRole::off());
    qCInfo(lcBuddies, "room closed");
    updateBrowsing();
}

void BuddyRoom::drawJoinCode()
{
    setJoinCode(BuddyKeys::joinCode());
}

void BuddyRoom::drawNewCode()
{
    if (m_role.kind != BuddyRole::Kind::hosting)
        return;
    drawJoinCode();
    m_failedCodes = 0;
    setPairingHeld(false);
    if (m_problem == pairingHeldLine() || m_problem == codesGuessed())
        setProblem(std::nullopt);
    // Their keys came from the old code: a right guess of it must not admit anyone now.
    endPairings(nullptr, std::nullopt, BuddyDenial::wrongCode);
}

void BuddyRoom::accept(BuddyConnection *connection)
{
    // A connection sent away is freed at once, not on a later turn of the event loop: a flood
    // must not pile them up. Nothing of it is running a signal now.
    if (m_role.kind != BuddyRole::Kind::hosting) {
        connection->cancel();
        delete connection;
        return;
    }
    auto *link = new BuddyLink(connection, m_clock->elapsedMs(), this);
    link->onMessage
        = [this](BuddyLink *from, const BuddyMessage &message, bool sealed) { hostReceived(from, message, sealed); };
    link->onUnreadable = [this](BuddyLink *from) { hostUnreadable(from); };
    link->onClose = [this](BuddyLink *from) {
        hostLinkClosed(from);
        forgetLink(from);
    };
    HostPending record;
    record.link = link;
    record.startedMs = m_clock->elapsedMs();
    record.address = connection->peerAddress();
    record.order = ++m_accepted;
    m_pending.insert(link, record);
    link->start();
    makeRoomFor(link);
}

void BuddyRoom::makeRoomFor(BuddyLink *newcomer)
{
    const QString address = m_pending.value(newcomer).address;
    const auto crowded = [this, &address] {
        return m_pending.size() > pendingLimit
            || std::count_if(m_pending.cbegin(), m_pending.cend(),
                   [&address](const HostPending &record) { return record.address == address; })
            > pendingPerAddress;
    };
    if (!crowded())
        return;
    // What the connections have sent already is read first, the newcomer's too: a hello that
    // has arrived goes on to its challenge (or its denial, which frees the seat), an auth to its
    // welcome, before anyone is chosen. Reading only ever raises what a seat is worth.
    QList<QPointer<BuddyLink>> waiting;
    waiting.reserve(m_pending.size());
    for (const HostPending &record : std::as_const(m_pending))
        waiting.append(record.link);
    for (const QPointer<BuddyLink> &link : std::as_const(waiting)) {
        if (link && m_pending.contains(link.data()))
            link->readWaiting();
    }
    if (!crowded())
        return;
    // Whatever goes now is a flood being cut.
    noteFlood();
    BuddyLink *seat = seatToGiveUp();
    // Its onClose takes it out of the table.
    seat->close();
    if (seat == newcomer) {
        // It goes without a word, as if it had never come, and is freed at once: a flood must
        // not pile up connections waiting for a later turn of the event loop. Nothing of it is
        // running now.
        delete seat;
    }
}

BuddyRoom::SeatWorth BuddyRoom::seatWorth(const HostPending &record, qint64 atMs)
{
    if (!record.heard)
        return atMs - record.startedMs >= firstFrameGraceMs ? SeatWorth::staleSilent : SeatWorth::youngSilent;
    // A trusted hello under a remembered id, answered: worth more than anything else, however
    // long its auth takes. There are few of them (rejoinsPerBuddy, takeRejoinTurn).
    if (record.auth && !record.auth->pairing)
        return record.fromProvenAddress ? SeatWorth::provenRejoin : SeatWorth::rejoin;
    // A pairing: an honest guest's auth follows its challenge within a round trip.
    const bool young = !record.challengedMs || atMs - *record.challengedMs < authGraceMs;
    return young ? SeatWorth::youngPairing : SeatWorth::stalePairing;
}

BuddyLink *BuddyRoom::seatToGiveUp() const
{
    const qint64 at = m_clock->elapsedMs();
    QHash<QString, int> seats;
    for (const HostPending &record : m_pending)
        ++seats[record.address];
    // First to go: a seat of the address holding the most, then the one worth least, then the
    // oldest. So an address over its share gives up its own seats (its newcomer last among
    // equals), and a guest whose hello has been heard is never the one closed for connections
    // from other addresses that have said nothing.
    struct Rank
    {
        int seats;
        SeatWorth worth;
        quint64 order;
        bool before(const Rank &other) const
        {
            if (seats != other.seats)
                return seats > other.seats;
            if (worth != other.worth)
                return worth < other.worth;
            return order < other.order;
        }
    };
    const HostPending *chosen = nullptr;
    Rank chosenRank {};
    for (const HostPending &record : m_pending) {
        const Rank rank { seats.value(record.address), seatWorth(record, at), record.order };
        if (!chosen || rank.before(chosenRank)) {
            chosen = &record;
            chosenRank = rank;
        }
    }
    return chosen ? chosen->link : nullptr;
}

void BuddyRoom::noteFlood(bool pairing, FloodedRejoins rejoins)
{
    const QDateTime at = now();
    const bool anew = !m_floodSeenAt.isValid() || m_floodSeenAt.msecsTo(at) > floodQuietMs;
    m_floodSeenAt = at;
    if (anew) {
        m_floodHeldPairing = false;
        m_floodHeldRejoins = FloodedRejoins::none;
        qCInfo(lcBuddies, "connections are flooding the room: seats go to those that have spoken, by address");
    }
    if (pairing && !m_floodHeldPairing) {
        m_floodHeldPairing = true;
        qCInfo(lcBuddies, "pairing hellos are flooding the room: a few a second get a challenge");
    }
    if (rejoins > m_floodHeldRejoins) {
        m_floodHeldRejoins = rejoins;
        if (rejoins == FloodedRejoins::elsewhere) {
            qCInfo(lcBuddies,
                "rejoin hellos under a buddy's id are flooding the room: the address its key was last "
                "proved from keeps turns of its own");
        } else {
            qCInfo(lcBuddies,
                "rejoin hellos under a buddy's id are flooding the room from where its key was last "
                "proved, or under an id not proved here yet: that buddy may not get in");
        }
    }
    if (!m_problem || isFloodLine(m_problem))
        setProblem(floodLine(m_floodHeldPairing, m_floodHeldRejoins));
}

void BuddyRoom::makeRoomForRejoin(BuddyLink *newcomer, const QString &id)
{
    // A rejoin hello read while the waiting connections are read for another: that reader
    // chooses, once everything is read.
    if (m_readingForRejoin)
        return;
    // The rejoin to give up: the one challenged first among those waiting for their auth under
    // an id holding more than its share (the newcomer counted under its own), else the first of
    // all once rejoins would hold more than half the table, so hellos under the ids of several
    // buddies cannot fill it with seats that outrank every other. A rejoin from the address its
    // id's key was last proved from goes only for a newer one from there: hellos under the id from
    // anywhere else never make the buddy's own go. Those from there keep one of their address's
    // seats free, so that hellos sent from it cannot keep the buddy's next connection out. A
    // newcomer from elsewhere that finds nothing else to make way is itself asked to wait.
    const bool newcomerProven = m_pending.value(newcomer).fromProvenAddress;
    const auto toGiveUp = [this, newcomer, &id, newcomerProven]() -> BuddyLink * {
        QHash<QString, int> ofId { { id, 1 } };
        int all = 1;
        int fromProven = 1;
        const HostPending *oldest = nullptr;
        const HostPending *oldestFromProven = nullptr;
        for (const HostPending &record : std::as_const(m_pending)) {
            if (record.link == newcomer || !record.auth || record.auth->pairing)
                continue;
            ++all;
            ++ofId[record.auth->id];
            if (!record.fromProvenAddress && (!oldest || record.challengeOrder < oldest->challengeOrder))
                oldest = &record;
            if (record.fromProvenAddress && record.auth->id == id) {
                ++fromProven;
                if (!oldestFromProven || record.challengeOrder < oldestFromProven->challengeOrder)
                    oldestFromProven = &record;
            }
        }
        if (newcomerProven && fromProven >= pendingPerAddress && oldestFromProven)
            return oldestFromProven->link;
        const HostPending *going = nullptr;
        for (const HostPending &record : std::as_const(m_pending)) {
            if (record.link == newcomer || !record.auth || record.auth->pairing
                || ofId.value(record.auth->id) <= rejoinsPerBuddy)
                continue;
            if (record.fromProvenAddress && !(newcomerProven && record.auth->id == id))
                continue;
            if (!going || record.challengeOrder < going->challengeOrder)
                going = &record;
        }
        if (!going && ofId.value(id) > rejoinsPerBuddy)
            return newcomer;
        if (!going && all > pendingLimit / 2)
            going = oldest;
        return going ? going->link : nullptr;
    };
    if (!toGiveUp())
        return;
    // What the waiting connections have sent is read first, as for a seat: an auth that has
    // arrived goes on to its welcome (or its denial), so a rejoin whose proof is in is never the
    // one to go.
    QList<QPointer<BuddyLink>> waiting;
    waiting.reserve(m_pending.size());
    for (const HostPending &record : std::as_const(m_pending)) {
        if (record.link != newcomer)
            waiting.append(record.link);
    }
    m_readingForRejoin = true;
    for (const QPointer<BuddyLink> &link : std::as_const(waiting)) {
        if (link && m_pending.contains(link.data()))
            link->readWaiting();
    }
    m_readingForRejoin = false;
    while (BuddyLink *going = toGiveUp()) {
        const HostPending record = m_pending.value(going);
        // The newcomer has had no challenge yet: its id is the one it said.
        const QString &ofId = going == newcomer ? id : record.auth->id;
        noteFlood(false,
            record.fromProvenAddress || !provenAddress(ofId) ? FloodedRejoins::provenAddress
                                                             : FloodedRejoins::elsewhere);
        if (going == newcomer) {
            // No key work was done for it: its turn goes back.
            giveRejoinTurnBack(record, id);
            lastWord(newcomer, BuddyMessage::Denied { BuddyDenial::tryLater });
            return;
        }
        // Its onClose takes it out of the table.
        going->close();
    }
}

void BuddyRoom::giveRejoinTurnBack(const HostPending &record, const QString &id)
{
    switch (record.rejoinTurn) {
    case RejoinTurn::provenAddress:
        if (const auto proven = m_provenAddresses.find(id);
            proven != m_provenAddresses.end() && proven->address == record.address && proven->taken > 0)
            --proven->taken;
        return;
    case RejoinTurn::counted:
        if (const auto turns = m_rejoinTurns.find(record.address); turns != m_rejoinTurns.end() && turns->taken > 0)
            --turns->taken;
        m_rejoinBudget = std::min(double(rejoinExchangesPerSecond), m_rejoinBudget + 1.0);
        return;
    case RejoinTurn::quiet:
        m_rejoinBudget = std::min(double(rejoinExchangesPerSecond), m_rejoinBudget + 1.0);
        return;
    case RejoinTurn::none:
        return;
    }
}

std::optional<QString> BuddyRoom::provenAddress(const QString &id) const
{
    const auto proven = m_provenAddresses.constFind(id);
    return proven == m_provenAddresses.cend() ? std::nullopt : std::optional<QString>(proven->address);
}

void BuddyRoom::noteProvenAddress(const QString &id, const QString &address)
{
    ProvenAddress &proven = m_provenAddresses[id];
    if (proven.address == address)
        return;
    proven = ProvenAddress { address, now(), 0 };
}

BuddyRoom::RejoinTurn BuddyRoom::takeRejoinTurn(const QString &address, const QString &id)
{
    const QDateTime at = now();
    // The address the id's key was last proved from has turns of its own under that id: nothing
    // sent from anywhere else, under any id, touches them, nor the budget or the table below.
    const auto proven = m_provenAddresses.find(id);
    if (proven != m_provenAddresses.end() && proven->address == address) {
        if (secondOver(proven->since, at)) {
            proven->since = at;
            proven->taken = 0;
        }
        if (proven->taken < provenAddressRejoinsPerSecond) {
            ++proven->taken;
            return RejoinTurn::provenAddress;
        }
    }

    // The room's budget fills at its rate, up to a second's worth; a clock set back starts it
    // from where it stands.
    if (m_rejoinBudgetAt.isValid()) {
        const qint64 ms = m_rejoinBudgetAt.msecsTo(at);
        if (ms > 0) {
            m_rejoinBudget = std::min(
                double(rejoinExchangesPerSecond), m_rejoinBudget + double(ms) * rejoinExchangesPerSecond / 1000.0);
        }
    }
    m_rejoinBudgetAt = at;
    const auto take = [this] { m_rejoinBudget = std::max(0.0, m_rejoinBudget - 1.0); };

    // Whatever else holds, one rejoin under each id every so often gets its key exchange: the
    // first to come once the last let in so is that long ago. Only those let in so count: hellos
    // asked to wait, or let in by the other rules, never keep an id from its next one.
    const auto quietTurn = [this, &id, &at, &take] {
        const auto last = m_rejoinQuietTurnAt.constFind(id);
        if (last != m_rejoinQuietTurnAt.cend() && last->msecsTo(at) < rejoinQuietMs && last->msecsTo(at) >= 0)
            return RejoinTurn::none;
        m_rejoinQuietTurnAt.insert(id, at);
        take();
        return RejoinTurn::quiet;
    };

    // Addresses whose second is over are forgotten by the heartbeat; a flood from more addresses
    // than the table holds forgets them sooner, and a newcomer that still finds it full is not
    // counted: it waits for a turn unless its id has its quiet one.
    if (m_rejoinTurns.size() >= pauseTableLimit)
        forgetRejoinSecondsOver(at);
    auto turns = m_rejoinTurns.find(address);
    if (turns == m_rejoinTurns.end()) {
        if (m_rejoinTurns.size() >= pauseTableLimit)
            return quietTurn();
        turns = m_rejoinTurns.insert(address, RejoinTurns { at, 0 });
        noteRejoinSecond(at);
    } else if (secondOver(turns->since, at)) {
        turns->since = at;
        turns->taken = 0;
        noteRejoinSecond(at);
    }
    // Past the address's own turns, the budget: open to all while it holds half a second's
    // worth, then an address gets more only while it is under its fair share of it.
    if (turns->taken >= rejoinsPerAddressPerSecond) {
        if (m_rejoinBudget < 1.0)
            return quietTurn();
        if (m_rejoinBudget < rejoinExchangesPerSecond / 2.0) {
            const int share
                = std::max(rejoinsPerAddressPerSecond, rejoinExchangesPerSecond / int(m_rejoinTurns.size()));
            if (turns->taken >= share)
                return quietTurn();
        }
    }
    take();
    ++turns->taken;
    return RejoinTurn::counted;
}

bool BuddyRoom::takePairingTurn(const QString &address)
{
    if (!m_floodSeenAt.isValid() || m_floodSeenAt.msecsTo(now()) > floodQuietMs)
        return true;
    // Counted on the clock that only goes forward, over the last second and the last
    // floodingAddressMs wherever they fall: no window starts again at a flood's first hello.
    const qint64 atMs = m_clock->elapsedMs();
    auto turns = m_pairingTurns.find(address);
    if (turns == m_pairingTurns.end()) {
        // Addresses not heard of lately are forgotten by the heartbeat, or sooner to make room;
        // an address left out counts as one that had no turn lately.
        if (m_pairingTurns.size() >= pauseTableLimit)
            forgetPairingTurns(atMs);
        if (m_pairingTurns.size() < pauseTableLimit)
            turns = m_pairingTurns.insert(address, PairingTurns());
    }
    PairingTurns *mine = turns == m_pairingTurns.end() ? nullptr : &*turns;
    const auto within = [atMs](qint64 at, qint64 ms) { return atMs - at < ms; };
    // An address that had a turn lately, or keeps asking, leaves the last turns of the second to
    // those that had none: a code typed from another address finds one.
    const bool lately
        = mine && (within(mine->turnMs, floodingAddressMs) || within(mine->waitedMs.front(), floodingAddressMs));
    const auto inLastSecond = std::count_if(
        m_pairingTurnsAt.cbegin(), m_pairingTurnsAt.cend(), [&within](qint64 at) { return within(at, 1000); });
    const int open = lately ? floodPairingsPerSecond - floodPairingsKeptPerSecond : floodPairingsPerSecond;
    const auto push = [atMs](auto &times) {
        std::rotate(times.begin(), times.begin() + 1, times.end());
        times.back() = atMs;
    };
    if (inLastSecond >= open || (mine && within(mine->takenMs.front(), 1000))) {
        if (mine)
            push(mine->waitedMs);
        return false;
    }
    push(m_pairingTurnsAt);
    if (mine) {
        push(mine->takenMs);
        mine->turnMs = atMs;
    }
    return true;
}

void BuddyRoom::givePairingTurnBack(const QString &address)
{
    const auto turns = m_pairingTurns.find(address);
    if (turns != m_pairingTurns.end())
        turns->turnMs = longAgoMs;
}

void BuddyRoom::forgetPairingTurns(qint64 nowMs)
{
    m_pairingTurns.removeIf([nowMs](const QHash<QString, PairingTurns>::iterator &it) {
        return nowMs - std::max(it->takenMs.back(), it->waitedMs.back()) >= floodingAddressMs;
    });
}

void BuddyRoom::tickHosting(const QDateTime &now)
{
    // Each close runs the link's onClose, which edits these tables: loop over snapshots.
    if (!m_pending.isEmpty()) {
        const QList<HostPending> pending = m_pending.values();
        for (const HostPending &record : pending) {
            const qint64 age = m_clock->elapsedMs() - record.startedMs;
            // A connection that sends nothing whole soon only holds a seat.
            const bool stale = age > handshakeLimitMs || (!record.heard && age > firstFrameLimitMs);
            if (stale && !record.link->isClosed())
                record.link->close();
        }
    }
    if (!m_members.isEmpty()) {
        const QList<BuddyLink *> members = m_members.values();
        for (BuddyLink *link : members) {
            if (m_clock->elapsedMs() - link->lastHeardMs() > silenceLimitMs && !link->isClosed())
                link->close();
        }
    }
    releaseHeldStatuses(now);
    prunePauses(now);
    forgetRejoinSecondsOver(now);
    forgetPairingTurns(m_clock->elapsedMs());
    m_rejoinQuietTurnAt.removeIf([&now](const QHash<QString, QDateTime>::iterator &it) {
        const qint64 ms = it.value().msecsTo(now);
        return ms >= rejoinQuietMs || ms < 0;
    });
    if (isFloodLine(m_problem) && m_floodSeenAt.isValid() && m_floodSeenAt.msecsTo(now) > floodQuietMs)
        setProblem(std::nullopt);
    if (m_own && shouldSend(*m_own, now)) {
        broadcast(BuddyMessage::Status { *m_own }, std::nullopt);
        m_lastSent = m_own;
        m_lastSentAt = now;
    }
}

void BuddyRoom::forgetRejoinSecondsOver(const QDateTime &at)
{
    // Every second in the table began between the first and the last: when neither of those is
    // over, none is.
    if (m_rejoinTurns.isEmpty()
        || (m_rejoinTurnsFirst.isValid() && m_rejoinTurnsLast.isValid() && !secondOver(m_rejoinTurnsFirst, at)
            && !secondOver(m_rejoinTurnsLast, at)))
        return;
    m_rejoinTurns.removeIf(
        [&at](const QHash<QString, RejoinTurns>::iterator &it) { return secondOver(it->since, at); });
    m_rejoinTurnsFirst = QDateTime();
    m_rejoinTurnsLast = QDateTime();
    for (const RejoinTurns &turns : std::as_const(m_rejoinTurns))
        noteRejoinSecond(turns.since);
}

void BuddyRoom::noteRejoinSecond(const QDateTime &since)
{
    if (!m_rejoinTurnsFirst.isValid() || since < m_rejoinTurnsFirst)
        m_rejoinTurnsFirst = since;
    if (!m_rejoinTurnsLast.isValid() || since > m_rejoinTurnsLast)
        m_rejoinTurnsLast = since;
}

void BuddyRoom::hostReceived(BuddyLink *link, const BuddyMessage &message, bool sealed)
{
    link->setLastHeardMs(m_clock->elapsedMs());
    const auto record = m_pending.find(link);
    if (record == m_pending.end()) {
        hostRelay(link, message, sealed);
        return;
    }
    record->heard = true;
    if (!record->auth) {
        hostHello(link, message);
        return;
    }
    const HostPending::Auth auth = *record->auth;
    if (!sealed) {
        link->close();
        return;
    }
    hostAuth(link, auth, message);
}

void BuddyRoom::hostHello(BuddyLink *link, const BuddyMessage &message)
{
    const auto *hello = message.as<BuddyMessage::Hello>();
    if (!hello) {
        link->close();
        return;
    }
    // A copy speaking another version would understand nothing that follows: it is told so.
    if (hello->version != BuddyMessage::protocolVersion) {
        lastWord(link, BuddyMessage::Denied { BuddyDenial::otherVersion });
        return;
    }
    if (hello->id.isEmpty() || hello->id == m_id || hello->nonce.size() < shortestNonce) {
        link->close();
        return;
    }
    if (!m_members.contains(hello->id) && m_members.size() >= roomSize) {
        lastWord(link, BuddyMessage::Denied { BuddyDenial::full });
        return;
    }
    std::shared_ptr<BuddyExchange> exchange;
    if (hello->trusted) {
        const std::optional<QByteArray> key = m_trust->key(hello->id);
        if (!key) {
            lastWord(link, BuddyMessage::Denied { BuddyDenial::unknownBuddy });
            return;
        }
        // A buddy's id is no secret: hellos under it cost a key exchange each, so the address its
        // key was last proved from gets a few a second of its own, each address a few more and the
        // room a budget beyond them, and the ones still waiting for their auth under that id make
        // way for a newer one from the same side rather than fill the table.
        const QString address = m_pending.constFind(link)->address;
        const bool fromProvenAddress = provenAddress(hello->id) == address;
        const RejoinTurn turn = takeRejoinTurn(address, hello->id);
        if (turn == RejoinTurn::none) {
            // The buddy itself may be among those asked to wait when they come from where its key
            // was last proved, or when no such place is known: the host's line says so.
            noteFlood(false,
                fromProvenAddress || !provenAddress(hello->id) ? FloodedRejoins::provenAddress
                                                               : FloodedRejoins::elsewhere);
            lastWord(link, BuddyMessage::Denied { BuddyDenial::tryLater });
            return;
        }
        HostPending &waiting = m_pending[link];
        waiting.fromProvenAddress = fromProvenAddress;
        waiting.rejoinTurn = turn;
        makeRoomForRejoin(link, hello->id);
        // Reading the others never ends this one; should it have, there is nothing to answer.
        if (!m_pending.contains(link))
            return;
        exchange
            = std::make_shared<BuddyExchange>(BuddyExchange::rejoin(BuddyExchange::Role::host, *key, hello->id, m_id));
    } else {
        // After runs of wrong codes from this address it waits a while, so the 10,000 codes
        // cannot be tried at the speed of the network; other addresses pair as usual. After ten
        // wrong codes in the whole room nobody pairs until the host draws a new code. The guest
        // is asked to try again in a moment, not told its code is wrong.
        // During a flood of connections only a few pairings a second go on, so that a flood of
        // pairing hellos cannot keep the host busy with key exchanges while rejoins wait.
        if (m_pairingHeld || pairingPaused(link)) {
            lastWord(link, BuddyMessage::Denied { BuddyDenial::tryLater });
            return;
        }
        if (!takePairingTurn(m_pending.constFind(link)->address)) {
            noteFlood(true);
            lastWord(link, BuddyMessage::Denied { BuddyDenial::tryLater });
            return;
        }
        exchange = std::make_shared<BuddyExchange>(
            BuddyExchange::pairing(BuddyExchange::Role::host, m_joinCode, hello->id, m_id));
    }
    const QByteArray hostNonce = BuddyKeys::nonce();
    // A share that is no point (or of small order) ends the handshake: nothing to answer.
    if (!exchange->finish(hello->share, hello->nonce, hostNonce)) {
        link->close();
        return;
    }
    link->setKeys(exchange->keys());
    const bool pairing = !hello->trusted;
    HostPending &record = m_pending[link];
    record.auth = HostPending::Auth { hello->id, BuddyStatus::cleanName(hello->name), pairing, exchange };
    record.challengedMs = m_clock->elapsedMs();
    record.challengeOrder = ++m_challenged;
    // A rejoining guest checks that we hold its key before it sends anything sealed.
    link->send(BuddyMessage::Challenge {
        hostNonce, exchange->share(), pairing ? std::nullopt : std::optional<QByteArray>(exchange->proof()) });
}

void BuddyRoom::hostAuth(BuddyLink *link, const HostPending::Auth &auth, const BuddyMessage &message)
{
    const auto *authMessage = message.as<BuddyMessage::Auth>();
    if (!authMessage || authMessage->id != auth.id) {
        link->close();
        return;
    }
    // Key confirmation: the auth opened, and its proof is the one the transcript gives. A proof
    // that does not match is taken as the wrong code (or key) it stands for.
    if (!auth.exchange || !auth.exchange->peerProves(authMessage->proof)) {
        hostUnreadable(link);
        return;
    }
    // Held since the challenge went out (its pairing would have been ended then): not judged.
    if (auth.pairing && m_pairingHeld) {
        lastWord(link, BuddyMessage::Denied { BuddyDenial::tryLater });
        return;
    }
    // The code was right, but a remembered buddy keeps its key and its place: the pairing goes on
    // only once the host has forgotten that buddy.
    if (auth.pairing && m_trust->key(auth.id)) {
        QString name = auth.id;
        for (const TrustedBuddy &known : m_trust->buddies()) {
            if (known.id == auth.id) {
                name = known.name;
                break;
            }
        }
        setProblem(alreadyPairedLine(name));
        qCInfo(lcBuddies, "pairing refused: the id is already remembered");
        lastWord(link, BuddyMessage::Denied { BuddyDenial::alreadyPaired });
        return;
    }
    const HostPending record = m_pending.value(link);
    const QString &address = record.address;
    m_pending.remove(link);
    // A rejoin that proved its key takes no turn: a buddy may come and go as often as it likes.
    // Its address is where the key was last proved from now.
    if (!auth.pairing) {
        giveRejoinTurnBack(record, auth.id);
        noteProvenAddress(auth.id, address);
    }
    // The room may have filled while this guest was typing: count again now.
    if (!m_members.contains(auth.id) && m_members.size() >= roomSize) {
        lastWord(link, BuddyMessage::Denied { BuddyDenial::full });
        return;
    }
    // The same buddy connected again: its old link goes quietly and its row stays, refreshed by
    // the new link's statuses.
    if (BuddyLink *old = m_members.value(auth.id); old && old != link) {
        old->onMessage = nullptr;
        old->onUnreadable = nullptr;
        old->onClose = [this](BuddyLink *gone) { forgetLink(gone); };
        old->close();
    }
    link->setPeerID(auth.id);
    m_members.insert(auth.id, link);
    std::optional<QByteArray> proof;
    if (auth.pairing) {
        // Both ends derive the buddy key from the exchange; it never travels. The name is the
        // one in the sealed auth: the hello's is anybody's to write.
        QByteArray buddyKey = auth.exchange->buddyKey();
        m_trust->remember(auth.id, BuddyStatus::cleanName(authMessage->name), buddyKey);
        Crypto::wipe(buddyKey);
        noteProvenAddress(auth.id, address);
        proof = auth.exchange->proof();
        // Whoever knows the code is no flood: the next code typed from there is not held back.
        givePairingTurnBack(address);
    }
    link->send(BuddyMessage::Welcome { m_id, m_name, proof });
    link->send(BuddyMessage::Roster { roster(auth.id) });
    qCInfo(lcBuddies, "buddy joined");
}

void BuddyRoom::hostRelay(BuddyLink *link, const BuddyMessage &message, bool sealed)
{
    const std::optional<QString> &peer = link->peerID();
    if (!sealed || !peer || m_members.value(*peer) != link) {
        link->close();
        return;
    }
    const QString from = *peer;
    switch (message.kind()) {
    case BuddyMessage::Kind::status:
        // Stored and passed on under the sender's own id, whatever it claims.
        relayStatus(from, message.as<BuddyMessage::Status>()->status.sanitized(from));
        return;
    case BuddyMessage::Kind::poke: {
        const QString to = message.as<BuddyMessage::Poke>()->to;
        if (to == m_id) {
            receivePoke(from);
            return;
        }
        BuddyLink *target = m_members.value(to);
        Relay &relay = m_relays[from];
        const QDateTime at = now();
        if (!target || (relay.pokeAt.isValid() && relay.pokeAt.msecsTo(at) < relayIntervalMs))
            return;
        relay.pokeAt = at;
        target->send(BuddyMessage::Poke { from, to });
        return;
    }
    case BuddyMessage::Kind::bye:
        link->close();
        return;
    case BuddyMessage::Kind::hello:
    case BuddyMessage::Kind::challenge:
    case BuddyMessage::Kind::denied:
    case BuddyMessage::Kind::auth:
    case BuddyMessage::Kind::welcome:
    case BuddyMessage::Kind::roster:
    case BuddyMessage::Kind::left:
        return;
    }
}

void BuddyRoom::hostUnreadable(BuddyLink *link)
{
    const auto record = m_pending.constFind(link);
    if (record == m_pending.cend() || !record->auth) {
        link->close();
        return;
    }
    BuddyDenial reason = BuddyDenial::unknownBuddy;
    if (record->auth->pairing) {
        reason = BuddyDenial::wrongCode;
        countWrongCode(link);
    }
    lastWord(link, BuddyMessage::Denied { reason });
}

void BuddyRoom::hostLinkClosed(BuddyLink *link)
{
    m_pending.remove(link);
    const std::optional<QString> &peer = link->peerID();
    if (!peer || m_members.value(*peer) != link)
        return;
    const QString id = *peer;
    m_members.remove(id);
    m_relays.remove(id);
    QList<Buddy> buddies = m_buddies;
    buddies.removeIf([&id](const Buddy &buddy) { return buddy.status.id == id; });
    setBuddies(buddies);
    broadcast(BuddyMessage::Left { id }, std::nullopt);
    qCInfo(lcBuddies, "buddy left");
}

QString BuddyRoom::pauseKey(const QString &address)
{
    // One IPv6 machine can take any number of addresses in its /64: they count as one.
    if (!address.contains(QLatin1Char(':')))
        return address;
    const std::optional<QStringList> prefix = ipv6Prefix(address.section(QLatin1Char('%'), 0, 0));
    return prefix ? prefix->join(QLatin1Char(':')) + QStringLiteral("::/64") : address;
}

QDateTime BuddyRoom::pairingPausedUntil(const QString &address) const
{
    const auto pause = m_pauses.constFind(pauseKey(address));
    if (pause == m_pauses.cend() || !pause->until.isValid() || pause->until <= now())
        return {};
    return pause->until;
}

bool BuddyRoom::pairingPaused(const BuddyLink *link) const
{
    const auto record = m_pending.constFind(const_cast<BuddyLink *>(link));
    if (record == m_pending.cend())
        return false;
    if (pairingPausedUntil(record->address).isValid())
        return true;
    // A table full of paused addresses holds a newcomer rather than forget one of them.
    if (m_pauses.size() < pauseTableLimit || m_pauses.contains(pauseKey(record->address)))
        return false;
    const QDateTime at = now();
    return std::all_of(m_pauses.cbegin(), m_pauses.cend(),
        [&at](const AddressPause &pause) { return pause.until.isValid() && pause.until > at; });
}

void BuddyRoom::countWrongCode(BuddyLink *link)
{
    const auto record = m_pending.constFind(link);
    if (record == m_pending.cend())
        return;
    const QString address = record->address;
    const QString key = pauseKey(address);
    const QDateTime at = now();

    if (!m_pauses.contains(key) && m_pauses.size() >= pauseTableLimit) {
        // Many addresses guessing: forget the one that guessed longest ago among those not
        // paused now. A paused one is never forgotten; the room's count still holds them all.
        auto stalest = m_pauses.end();
        for (auto it = m_pauses.begin(); it != m_pauses.end(); ++it) {
            const bool paused = it->until.isValid() && it->until > at;
            if (!paused && (stalest == m_pauses.end() || it->lastFailed < stalest->lastFailed))
                stalest = it;
        }
        if (stalest != m_pauses.end())
            m_pauses.erase(stalest);
    }
    if (m_pauses.contains(key) || m_pauses.size() < pauseTableLimit) {
        AddressPause &pause = m_pauses[key];
        pause.lastFailed = at;
        if (++pause.failed >= wrongCodesPerAddress) {
            pause.failed = 0;
            ++pause.runs;
            pause.until = at.addMSecs(std::min(pairingPauseMaxMs, pairingPauseMs << std::min(pause.runs - 1, 16)));
            setProblem(codesGuessed());
            qCInfo(lcBuddies, "codes are being guessed: pairing from one address paused for %lld s",
                pause.until.toSecsSinceEpoch() - at.toSecsSinceEpoch());
            // Guesses that address already has in flight are not judged either.
            endPairings(link, key, BuddyDenial::tryLater);
        }
    }
    if (++m_failedCodes >= wrongCodesPerCode && !m_pairingHeld) {
        setPairingHeld(true);
        setProblem(pairingHeldLine());
        qCInfo(lcBuddies, "codes are being guessed: pairing paused until a new code is drawn");
        // No guess in flight is judged any more, on this code or the next.
        endPairings(link, std::nullopt, BuddyDenial::tryLater);
    }
}

void BuddyRoom::endPairings(BuddyLink *except, const std::optional<QString> &address, BuddyDenial reason)
{
    const QList<HostPending> pending = m_pending.values();
    for (const HostPending &record : pending) {
        if (record.link == except || !record.auth || !record.auth->pairing)
            continue;
        if (address && pauseKey(record.address) != *address)
            continue;
        lastWord(record.link, BuddyMessage::Denied { reason });
    }
}

void BuddyRoom::prunePauses(const QDateTime &now)
{
    // An address is forgotten once its pause is over and it has not guessed for as long as the
    // longest pause.
    m_pauses.removeIf([&now](const QHash<QString, AddressPause>::iterator &it) {
        const AddressPause &pause = it.value();
        return (!pause.until.isValid() || pause.until <= now) && pause.lastFailed.msecsTo(now) > pairingPauseMaxMs;
    });
}

void BuddyRoom::relayStatus(const QString &from, const BuddyStatus &status)
{
    Relay &relay = m_relays[from];
    const QDateTime at = now();
    if (relay.statusAt.isValid() && relay.statusAt.msecsTo(at) < relayIntervalMs) {
        // Too soon: the latest one waits for the heartbeat.
        relay.held = status;
        return;
    }
    relay.statusAt = at;
    relay.held.reset();
    upsert(status, false);
    broadcast(BuddyMessage::Status { status }, from);
}

void BuddyRoom::releaseHeldStatuses(const QDateTime &now)
{
    if (m_relays.isEmpty())
        return;
    QList<std::pair<QString, BuddyStatus>> due;
    for (auto it = m_relays.begin(); it != m_relays.end(); ++it) {
        if (it->held && m_members.contains(it.key())) {
            due.append({ it.key(), *it->held });
            it->held.reset();
            it->statusAt = now;
        }
    }
    for (const auto &[from, status] : std::as_const(due)) {
        upsert(status, false);
        broadcast(BuddyMessage::Status { status }, from);
    }
}
