// The guest's side of a room: finding rooms nearby, joining one, and what the host sends while
// joined.

#include "buddies/BuddyLog.h"
#include "buddies/BuddyRoom.h"

#include "buddies/BuddyKeys.h"
#include "buddies/BuddyKeysExchange.h"
#include "buddies/BuddyLink.h"
#include "buddies/BuddyTrustStore.h"
#include "platform/BuddyConnection.h"
#include "platform/Crypto.h"
#include "storage/Clock.h"

#include <QCollator>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

const QString serviceType = QStringLiteral("_zy-buddy._tcp");

constexpr qint64 joinLimitMs = 10 * 1000;
constexpr qint64 hostSilenceMs = 45 * 1000;
constexpr qint64 rejoinWindowSecs = 600;
// A host nonce shorter than this is refused; longer ones are used whole.
constexpr qsizetype shortestHostNonce = 16;

QString unreachable(const QString &host)
{
    return QStringLiteral("Couldn't reach ") + host + QStringLiteral("'s room.");
}

QString forgotten(const QString &host)
{
    return host + QStringLiteral(" doesn't remember you. Type the code on their screen.");
}

// A rejoin answered by a room that could not show it holds our key: it may be a look-alike.
QString notProven(const QString &host)
{
    return host + QStringLiteral("'s room didn't prove it knows you. Type the code only if it's on their screen now.");
}

// The version of the handshake in the rooms' advertisements; rooms of any other are not listed.
const QString protocolVersion = QStringLiteral("2");

} // namespace

ServiceDiscovery *BuddyRoom::discovery()
{
    if (!m_discovery) {
        m_ownDiscovery = ServiceDiscovery::create();
        m_discovery = m_ownDiscovery.get();
    }
    return m_discovery;
}

void BuddyRoom::updateBrowsing()
{
    const bool wanted
        = (m_role.kind == BuddyRole::Kind::off || m_role.kind == BuddyRole::Kind::joining) && m_enabled && m_discovers;
    if (wanted) {
        if (!m_browser)
            startBrowsing();
        return;
    }
    if (m_browser) {
        // Deleting the browser stops it: nothing it would still report reaches the room.
        m_browser.reset();
        setNearby({});
    }
}

void BuddyRoom::startBrowsing()
{
    m_browser = discovery()->browse(serviceType);
    ServiceBrowser *browser = m_browser.get();
    // The browser belongs to the room, so these connections end with it.
    connect(browser, &ServiceBrowser::resultsChanged, this, [this, browser] {
        if (m_browser.get() == browser)
            updateNearby();
    });
    connect(browser, &ServiceBrowser::stateChanged, this, [this, browser](DiscoveryState state) {
        if (m_browser.get() == browser)
            browsingStateChanged(state);
    });
    // A browser may know its state and first results before it has reported anything.
    if (browser->state() != DiscoveryState::waiting)
        browsingStateChanged(browser->state());
    if (!browser->results().isEmpty())
        updateNearby();
}

void BuddyRoom::browsingStateChanged(DiscoveryState state)
{
    switch (state) {
    case DiscoveryState::noDaemon:
        setProblem(localNetworkProblem());
        return;
    case DiscoveryState::ready:
        if (m_problem == localNetworkProblem())
            setProblem(std::nullopt);
        return;
    case DiscoveryState::waiting:
    case DiscoveryState::failed:
        // Any other trouble shows nothing and keeps the list as it is.
        return;
    }
}

void BuddyRoom::updateNearby()
{
    QHash<QString, NearbyRoom> rooms;
    // Per id, the advertisements (service name and machine) already taken: the same room heard
    // over IPv4 and IPv6 is one place, another service carrying its id is a look-alike.
    QHash<QString, QSet<QString>> places;
    for (const DiscoveredService &found : m_browser->results()) {
        const auto id = found.txt.constFind(QStringLiteral("id"));
        if (id == found.txt.cend() || *id == m_id || found.txt.value(QStringLiteral("v")) != protocolVersion)
            continue;
        const QString place = found.endpoint.name + QLatin1Char('\n') + found.hostName;
        QSet<QString> &seen = places[*id];
        if (rooms.contains(*id)) {
            if (!seen.contains(place)) {
                seen.insert(place);
                rooms[*id].lookAlikes.append(NearbyPlace { found.endpoint.name, found.address, found.port });
            }
            continue;
        }
        seen.insert(place);
        QString name = found.txt.value(QStringLiteral("name"));
        // Only a name with no characters at all falls back; one of spaces cleans to "Buddy".
        if (name.isEmpty())
            name = found.endpoint.name;
        rooms.insert(
            *id, NearbyRoom { *id, BuddyStatus::cleanName(name), found.endpoint.name, found.address, found.port });
    }
    QList<NearbyRoom> nearby = rooms.values();
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(nearby.begin(), nearby.end(),
        [&collator](const NearbyRoom &a, const NearbyRoom &b) { return collator.compare(a.hostName, b.hostName) < 0; });
    setNearby(nearby);

    // A host lost a short while ago is back: join it again with its remembered key, once.
    if (m_role.kind != BuddyRole::Kind::off || !m_rejoin || m_rejoin->until <= m_clock->now())
        return;
    const auto back = std::find_if(
        m_nearby.cbegin(), m_nearby.cend(), [this](const NearbyRoom &room) { return room.hostID == m_rejoin->hostID; });
    if (back == m_nearby.cend() || !m_trust->key(back->hostID) || m_keyRefused.contains(back->hostID))
        return;
    const NearbyRoom room = *back;
    join(room);
}

void BuddyRoom::join(const NearbyRoom &room, const std::optional<QString> &code)
{
    if (!m_enabled || m_role.kind != BuddyRole::Kind::off)
        return;
    // A key the host refused is not tried again; the typed code pairs anew.
    const std::optional<QByteArray> key = m_keyRefused.contains(room.hostID) ? std::nullopt : m_trust->key(room.hostID);
    if (!key && !code) {
        setAskingCode(room);
        return;
    }
    setAskingCode(std::nullopt);
    setProblem(std::nullopt);
    m_rejoin.reset();
    // A remembered key wins over a typed code. With the key, every place the id is advertised
    // from may be tried until one proves it; a typed code goes to the place chosen only.
    startJoin(room, NearbyPlace { room.endpoint, room.address, room.port }, key, key ? std::nullopt : code,
        key ? room.lookAlikes : QList<NearbyPlace> {});
}

void BuddyRoom::startJoin(const NearbyRoom &room, const NearbyPlace &place, const std::optional<QByteArray> &key,
    const std::optional<QString> &code, QList<NearbyPlace> untried, bool otherFailure,
    std::optional<BuddyDenial> otherDenial)
{
    const QDateTime now = m_clock->now();
    const auto role = BuddyExchange::Role::guest;
    auto exchange = std::make_shared<BuddyExchange>(key
            ? BuddyExchange::rejoin(role, *key, m_id, room.hostID)
            : BuddyExchange::pairing(role, code.value_or(QString()), m_id, room.hostID));
    ClientHandshake client { room, BuddyKeys::nonce(), exchange, !key, now, false, false, std::move(untried),
        otherFailure, otherDenial };
    const BuddyMessage hello = BuddyMessage::Hello { m_id, m_name, client.nonce, !client.pairing,
        BuddyMessage::protocolVersion, exchange->share() };
    m_client = std::move(client);

    BuddyConnection *connection
        = m_connect ? m_connect(place.address, place.port) : BuddyConnection::create(place.address, place.port);
    auto *link = new BuddyLink(connection, now, this);
    link->onReady = [hello](BuddyLink *ready) { ready->send(hello); };
    const QPointer<BuddyRoom> self(this);
    link->onMessage = [self](BuddyLink *from, const BuddyMessage &message, bool sealed) {
        if (self)
            self->clientReceived(from, message, sealed);
    };
    link->onClose = [self](BuddyLink *closed) {
        if (self)
            self->clientLinkClosed(closed);
    };
    m_hostLink = link;
    setRole(BuddyRole::joining(room.hostName));
    link->start();
}

bool BuddyRoom::rejoinUnproven() const
{
    return m_client && !m_client->pairing && !m_client->proven && !m_client->denied;
}

void BuddyRoom::placeFailed(BuddyLink *link, bool refusedKey, std::optional<BuddyDenial> denial)
{
    if (!m_client)
        return;
    if (!refusedKey && !m_client->otherFailure) {
        m_client->otherFailure = true;
        m_client->otherDenial = denial;
    }
    const std::optional<QByteArray> key = m_trust->key(m_client->room.hostID);
    if (!m_client->untried.isEmpty() && key) {
        // Another place carries the same id: the real room may be there.
        ClientHandshake done = std::move(*m_client);
        m_client.reset();
        m_hostLink = nullptr;
        if (link && !link->isClosed()) {
            link->onClose = [this](BuddyLink *closed) { forgetLink(closed); };
            link->close();
        }
        const NearbyPlace next = done.untried.takeFirst();
        startJoin(done.room, next, key, std::nullopt, std::move(done.untried), done.otherFailure, done.otherDenial);
        return;
    }
    const NearbyRoom room = m_client->room;
    m_client->denied = true;
    if (m_client->otherFailure && m_client->otherDenial) {
        denied(*m_client->otherDenial, false);
    } else if (m_client->otherFailure) {
        setProblem(unreachable(room.hostName));
    } else {
        // Every place refused the key or failed to prove it: the key is kept, only set aside,
        // and the user hears that the room the code would go to has not shown it is the one
        // paired with.
        m_keyRefused.insert(room.hostID);
        setProblem(notProven(room.hostName));
        setAskingCode(room);
        qCInfo(lcBuddies, "rejoin not proven");
    }
    if (link && !link->isClosed())
        link->close();
}

void BuddyRoom::clientReceived(BuddyLink *link, const BuddyMessage &message, bool sealed)
{
    if (!m_hostLink || m_hostLink != link)
        return;
    const QDateTime now = m_clock->now();
    link->setLastHeard(now);

    switch (message.kind()) {
    case BuddyMessage::Kind::hello:
    case BuddyMessage::Kind::auth:
        return;
    case BuddyMessage::Kind::challenge: {
        const auto *challenge = message.as<BuddyMessage::Challenge>();
        if (!m_client || link->keys() || challenge->nonce.size() < shortestHostNonce
            || !m_client->exchange->finish(challenge->share, m_client->nonce, challenge->nonce)) {
            if (rejoinUnproven())
                placeFailed(link, true, std::nullopt);
            else
                link->close();
            return;
        }
        // A rejoin goes on only where the host has shown it holds the remembered key.
        if (!m_client->pairing) {
            if (!challenge->proof || !m_client->exchange->peerProves(*challenge->proof)) {
                placeFailed(link, true, std::nullopt);
                return;
            }
            m_client->proven = true;
        }
        link->setKeys(m_client->exchange->keys());
        link->send(BuddyMessage::Auth { m_id, m_name, m_client->exchange->proof() });
        return;
    }
    case BuddyMessage::Kind::denied: {
        const BuddyDenial reason = message.as<BuddyMessage::Denied>()->reason;
        // A rejoin refused in a plain frame by a host that never proved our key could come
        // from anybody, whatever its reason: another place may prove it, or the user is told.
        if (rejoinUnproven() && !sealed) {
            const bool refusedKey = reason == BuddyDenial::unknownBuddy || reason == BuddyDenial::wrongCode;
            if (refusedKey)
                qCInfo(lcBuddies, "join denied: %s", qUtf8Printable(toString(reason)));
            placeFailed(link, refusedKey, refusedKey ? std::nullopt : std::optional<BuddyDenial>(reason));
            return;
        }
        denied(reason, sealed);
        link->close();
        return;
    }
    case BuddyMessage::Kind::welcome:
        if (sealed)
            welcomed(link, *message.as<BuddyMessage::Welcome>());
        return;
    case BuddyMessage::Kind::roster: {
        if (!sealed)
            return;
        QList<Buddy> buddies;
        for (const BuddyStatus &status : message.as<BuddyMessage::Roster>()->members) {
            const BuddyStatus member = status.sanitized();
            if (member.id == m_id)
                continue;
            // A room holds the host and seven guests; a longer roster is cut, not grown into.
            if (buddies.size() >= rowsLimit)
                break;
            buddies.append(Buddy { member, now, link->peerID() == member.id });
        }
        setBuddies(buddies);
        return;
    }
    case BuddyMessage::Kind::status: {
        if (!sealed)
            return;
        const BuddyStatus status = message.as<BuddyMessage::Status>()->status.sanitized();
        upsert(status, link->peerID() == status.id);
        return;
    }
    case BuddyMessage::Kind::left: {
        if (!sealed)
            return;
        const QString &id = message.as<BuddyMessage::Left>()->id;
        QList<Buddy> buddies = m_buddies;
        buddies.removeIf([&id](const Buddy &buddy) { return buddy.status.id == id; });
        setBuddies(buddies);
        return;
    }
    case BuddyMessage::Kind::poke: {
        const auto *poke = message.as<BuddyMessage::Poke>();
        if (sealed && poke->to == m_id)
            receivePoke(poke->from);
        return;
    }
    case BuddyMessage::Kind::bye:
        if (sealed)
            hostSaidBye(link);
        return;
    }
}

void BuddyRoom::welcomed(BuddyLink *link, const BuddyMessage::Welcome &welcome)
{
    if (!m_client || welcome.hostID != m_client->room.hostID) {
        link->close();
        return;
    }
    const QString name = BuddyStatus::cleanName(welcome.hostName);
    // A pairing ends with the host's key confirmation; then both ends derive the same buddy key
    // from the exchange. A trusted join keeps the key it has.
    if (m_client->pairing) {
        if (!welcome.proof || !m_client->exchange->peerProves(*welcome.proof)) {
            link->close();
            return;
        }
        QByteArray buddyKey = m_client->exchange->buddyKey();
        m_trust->remember(welcome.hostID, name, buddyKey);
        Crypto::wipe(buddyKey);
    }
    m_keyRefused.remove(welcome.hostID);
    link->setPeerID(welcome.hostID);
    m_client.reset();
    setRole(BuddyRole::joined(welcome.hostID, name));
    updateBrowsing();
    // Announce ourselves now rather than at the next heartbeat.
    m_lastSent.reset();
    if (m_own)
        tick(*m_own, m_clock->now());
    qCInfo(lcBuddies, "joined a room");
}

void BuddyRoom::hostSaidBye(BuddyLink *link)
{
    if (m_role.kind == BuddyRole::Kind::joined)
        setProblem(m_role.hostName + QStringLiteral(" closed the room."));
    // A room its host closed is not rejoined.
    m_rejoin.reset();
    m_client.reset();
    m_hostLink = nullptr;
    link->close();
    link->deleteLater();
    setBuddies({});
    setRole(BuddyRole::off());
    updateBrowsing();
}

void BuddyRoom::denied(BuddyDenial reason, bool sealed)
{
    if (!m_client)
        return;
    m_client->denied = true;
    const NearbyRoom room = m_client->room;
    const QString &host = room.hostName;
    switch (reason) {
    case BuddyDenial::wrongCode:
        if (m_client->pairing) {
            setProblem(QStringLiteral("That's not the code. Try again."));
            setAskingCode(room);
            break;
        }
        [[fallthrough]];
    case BuddyDenial::unknownBuddy:
        // The host no longer knows our key. A refusal sealed under the key proves the host said
        // so; a plain one could come from anybody on the network, so the key is kept and only set
        // aside: the code is asked for, and the pairing it starts replaces the key.
        if (sealed)
            m_trust->forget(room.hostID);
        else
            m_keyRefused.insert(room.hostID);
        setProblem(forgotten(host));
        setAskingCode(room);
        break;
    case BuddyDenial::full:
        setProblem(host + QStringLiteral("'s room is full."));
        break;
    case BuddyDenial::closed:
        setProblem(host + QStringLiteral("'s room just closed."));
        break;
    case BuddyDenial::tryLater:
        // Pairing from here is paused after wrong codes; the code itself was never judged.
        setProblem(QStringLiteral("Too many tries. Try again in a moment."));
        if (m_client->pairing)
            setAskingCode(room);
        break;
    case BuddyDenial::alreadyPaired:
        // The host keeps an earlier pairing under our id; once it forgets it, the code pairs.
        setProblem(host
            + QStringLiteral(" still remembers an earlier pairing with you. Ask them to forget you in Settings, "
                             "then type the code again."));
        if (m_client->pairing)
            setAskingCode(room);
        break;
    case BuddyDenial::otherVersion:
        // Only a copy of Zy that speaks another version of the handshake says so.
        setProblem(host + QStringLiteral("'s room runs a version of ZU! that this one can't talk to."));
        break;
    }
    qCInfo(lcBuddies, "join denied: %s", qUtf8Printable(toString(reason)));
}

void BuddyRoom::clientLinkClosed(BuddyLink *link)
{
    if (!m_hostLink || m_hostLink != link)
        return;
    // A place that closed before proving the remembered key: the next one may be the real room.
    if (m_role.kind == BuddyRole::Kind::joining && rejoinUnproven()) {
        placeFailed(link, false, std::nullopt);
        if (m_hostLink != link) {
            link->deleteLater();
            return;
        }
    }
    m_hostLink = nullptr;
    link->deleteLater();
    switch (m_role.kind) {
    case BuddyRole::Kind::joined:
        setProblem(QStringLiteral("Lost ") + m_role.hostName + QStringLiteral("'s room. I'll rejoin when it's back."));
        m_rejoin = Rejoin { m_role.hostID, m_clock->now().addSecs(rejoinWindowSecs) };
        qCInfo(lcBuddies, "lost the room");
        break;
    case BuddyRole::Kind::joining:
        if (!m_client || !m_client->denied)
            setProblem(unreachable(m_role.hostName));
        break;
    case BuddyRole::Kind::off:
    case BuddyRole::Kind::hosting:
        break;
    }
    m_client.reset();
    setBuddies({});
    setRole(BuddyRole::off());
    updateBrowsing();
}

void BuddyRoom::tickJoining(const QDateTime &now)
{
    switch (m_role.kind) {
    case BuddyRole::Kind::joining:
        if (m_client && m_client->startedAt.msecsTo(now) > joinLimitMs) {
            // A place that never answered a one-click rejoin: the next one, each with its own time.
            if (rejoinUnproven()) {
                placeFailed(m_hostLink, false, std::nullopt);
                return;
            }
            setProblem(unreachable(m_client->room.hostName));
            m_client->denied = true;
            if (m_hostLink && !m_hostLink->isClosed())
                m_hostLink->close();
        }
        return;
    case BuddyRole::Kind::joined:
        if (m_hostLink && m_hostLink->lastHeard().msecsTo(now) > hostSilenceMs) {
            if (!m_hostLink->isClosed())
                m_hostLink->close();
            return;
        }
        if (m_own && shouldSend(*m_own, now)) {
            if (m_hostLink)
                m_hostLink->send(BuddyMessage::Status { *m_own });
            m_lastSent = m_own;
            m_lastSentAt = now;
        }
        return;
    case BuddyRole::Kind::off:
    case BuddyRole::Kind::hosting:
        return;
    }
}

bool BuddyRoom::shouldSend(const BuddyStatus &status, const QDateTime &now) const
{
    if (!m_lastSent || *m_lastSent != status)
        return true;
    return !m_lastSentAt.isValid() || m_lastSentAt.msecsTo(now) >= resendAfterMs;
}

void BuddyRoom::leaveAsGuest()
{
    BuddyLink *link = m_hostLink;
    m_hostLink = nullptr;
    const bool joined = m_role.kind == BuddyRole::Kind::joined;
    m_client.reset();
    if (link) {
        if (link->isClosed()) {
            link->deleteLater();
        } else {
            // Our hold on it is gone already, so its close is not taken for a lost room. The
            // goodbye waits in the retiring set until it has left, or is cut off after 5 s.
            link->onClose = [this](BuddyLink *closed) { forgetLink(closed); };
            if (joined)
                lastWord(link, BuddyMessage::Bye {});
            // Not joined yet, or the goodbye could not go: nothing more to wait for.
            if (!link->isClosing() && !link->isClosed())
                link->close();
        }
    }
    setBuddies({});
    setRole(BuddyRole::off());
    updateBrowsing();
}
