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

#include <algorithm>

namespace {

const QString serviceType = QStringLiteral("_zy-buddy._tcp");
constexpr qsizetype shortestNonce = 16;

QString cannotOpen()
{
    return QStringLiteral("Couldn't open a room.");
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
    m_wrongCodeRuns = 0;
    m_pairingPausedUntil = QDateTime();
    // A room of our own ends any wait to rejoin someone else's.
    m_rejoin.reset();

    std::unique_ptr<BuddyListener> listener(m_makeListener ? m_makeListener() : BuddyListener::create());
    if (!listener || !listener->listen(0, m_loopbackOnly)) {
        setJoinCode(QString());
        setProblem(cannotOpen());
        updateBrowsing();
        return;
    }
    m_listenerPort = listener->port();
    connect(listener.get(), &BuddyListener::incoming, this, &BuddyRoom::accept);
    m_listener = std::move(listener);

    if (advertise) {
        m_advertisement = discovery()->advertise(m_name, serviceType, *m_listenerPort,
            { { QStringLiteral("id"), m_id }, { QStringLiteral("name"), m_name },
                { QStringLiteral("v"), QStringLiteral("2") } });
        if (m_advertisement) {
            ServiceAdvertisement *advertisement = m_advertisement.get();
            connect(advertisement, &ServiceAdvertisement::stateChanged, this,
                [this](DiscoveryState state) { advertisementChanged(int(state)); });
            connect(advertisement, &ServiceAdvertisement::nameChanged, this,
                [](const QString &name) { qCInfo(lcBuddies) << "room advertised as" << name; });
        }
    }

    setRole(BuddyRole::hosting());
    m_lastSent.reset();
    qCInfo(lcBuddies, "room opened");
    updateBrowsing();
    // The daemon may have answered already (or be known to be missing).
    if (m_advertisement)
        advertisementChanged(int(m_advertisement->state()));
}

void BuddyRoom::advertisementChanged(int state)
{
    if (m_role.kind != BuddyRole::Kind::hosting)
        return;
    switch (DiscoveryState(state)) {
    case DiscoveryState::waiting:
    case DiscoveryState::ready:
        // A line shown earlier stays until the next room opens.
        return;
    case DiscoveryState::noDaemon:
        // Guests who know the address could still come: the room stays open.
        setProblem(BuddyRoom::localNetworkProblem());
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
    setBuddies({});
    setJoinCode(QString());
    setRole(BuddyRole::off());
    qCInfo(lcBuddies, "room closed");
    updateBrowsing();
}

void BuddyRoom::drawJoinCode()
{
    setJoinCode(BuddyKeys::joinCode());
}

void BuddyRoom::accept(BuddyConnection *connection)
{
    // Too many half-open handshakes: a flood of connections must not cost unbounded memory.
    if (m_role.kind != BuddyRole::Kind::hosting || m_pending.size() >= pendingLimit) {
        connection->cancel();
        connection->deleteLater();
        return;
    }
    auto *link = new BuddyLink(connection, now(), this);
    link->onMessage
        = [this](BuddyLink *from, const BuddyMessage &message, bool sealed) { hostReceived(from, message, sealed); };
    link->onUnreadable = [this](BuddyLink *from) { hostUnreadable(from); };
    link->onClose = [this](BuddyLink *from) {
        hostLinkClosed(from);
        forgetLink(from);
    };
    m_pending.insert(link, HostPending { link, now(), std::nullopt });
    link->start();
}

void BuddyRoom::tickHosting(const QDateTime &now)
{
    // Each close runs the link's onClose, which edits these tables: loop over snapshots.
    if (!m_pending.isEmpty()) {
        const QList<HostPending> pending = m_pending.values();
        for (const HostPending &record : pending) {
            if (record.startedAt.msecsTo(now) > handshakeLimitMs && !record.link->isClosed())
                record.link->close();
        }
    }
    if (!m_members.isEmpty()) {
        const QList<BuddyLink *> members = m_members.values();
        for (BuddyLink *link : members) {
            if (link->lastHeard().msecsTo(now) > silenceLimitMs && !link->isClosed())
                link->close();
        }
    }
    if (m_own && shouldSend(*m_own, now)) {
        broadcast(BuddyMessage::Status { *m_own }, std::nullopt);
        m_lastSent = m_own;
        m_lastSentAt = now;
    }
}

void BuddyRoom::hostReceived(BuddyLink *link, const BuddyMessage &message, bool sealed)
{
    link->setLastHeard(now());
    const auto record = m_pending.constFind(link);
    if (record == m_pending.cend()) {
        hostRelay(link, message, sealed);
        return;
    }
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
    if (!hello || hello->id == m_id || hello->nonce.size() < shortestNonce) {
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
        exchange
            = std::make_shared<BuddyExchange>(BuddyExchange::rejoin(BuddyExchange::Role::host, *key, hello->id, m_id));
    } else {
        // After runs of wrong codes pairing waits a while, so the 10,000 codes cannot be tried
        // at the speed of the network. The guest hears what a wrong code would tell it.
        if (m_pairingPausedUntil.isValid() && now() < m_pairingPausedUntil) {
            lastWord(link, BuddyMessage::Denied { BuddyDenial::wrongCode });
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
    m_pending[link].auth = HostPending::Auth { hello->id, BuddyStatus::cleanName(hello->name), pairing, exchange };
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
    m_pending.remove(link);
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
        proof = auth.exchange->proof();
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
    case BuddyMessage::Kind::status: {
        // Stored and passed on under the sender's own id, whatever it claims.
        const BuddyStatus status = message.as<BuddyMessage::Status>()->status.sanitized(from);
        upsert(status, false);
        broadcast(BuddyMessage::Status { status }, from);
        return;
    }
    case BuddyMessage::Kind::poke: {
        const QString to = message.as<BuddyMessage::Poke>()->to;
        if (to == m_id) {
            receivePoke(from);
        } else if (BuddyLink *target = m_members.value(to)) {
            target->send(BuddyMessage::Poke { from, to });
        }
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
        if (++m_failedCodes >= wrongCodesPerCode) {
            drawJoinCode();
            m_failedCodes = 0;
            ++m_wrongCodeRuns;
            const qint64 pause = std::min(pairingPauseMaxMs, pairingPauseMs << std::min(m_wrongCodeRuns - 1, 16));
            m_pairingPausedUntil = now().addMSecs(pause);
        }
    }
    // The record stays until the link's close removes it.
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
    QList<Buddy> buddies = m_buddies;
    buddies.removeIf([&id](const Buddy &buddy) { return buddy.status.id == id; });
    setBuddies(buddies);
    broadcast(BuddyMessage::Left { id }, std::nullopt);
    qCInfo(lcBuddies, "buddy left");
}
