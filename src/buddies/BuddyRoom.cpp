#include "buddies/BuddyRoom.h"

#include "buddies/BuddyLink.h"
#include "buddies/BuddyLog.h"
#include "buddies/BuddyTrustStore.h"
#include "platform/BuddyListener.h"
#include "platform/ServiceDiscovery.h"
#include "storage/Clock.h"
#include "storage/EnumNames.h"

#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>

Q_LOGGING_CATEGORY(lcBuddies, "zy.buddies")

QString BuddyRoom::localNetworkProblem()
{
    return QStringLiteral("ZU! can't reach the local network: the avahi-daemon service isn't running. Start it with "
                          "\u201Csystemctl enable --now avahi-daemon\u201D.");
}

QString BuddyRoom::discoveryMissingProblem()
{
    return QStringLiteral("ZU! can't reach the local network: the avahi-daemon service isn't installed. Install it "
                          "with \u201Capt-get install avahi-daemon\u201D.");
}

bool BuddyRoom::isNoDaemonProblem() const
{
    return m_problem == localNetworkProblem() || m_problem == discoveryMissingProblem();
}

void BuddyRoom::showNoDaemon()
{
    setProblem(m_daemonInstalled ? localNetworkProblem() : discoveryMissingProblem());
    // Looked at again every time: the daemon may have been installed or removed since.
    if (m_daemonChecking)
        return;
    m_daemonChecking = true;
    auto installed = std::make_shared<std::atomic<bool>>(true);
    QThread *look = QThread::create([check = m_daemonCheck, installed] {
        installed->store(check ? check() : ServiceDiscovery::daemonInstalled());
    });
    connect(look, &QThread::finished, look, &QObject::deleteLater);
    // Ends with the room: a look that comes back later changes nothing.
    connect(look, &QThread::finished, this, [this, installed] {
        m_daemonChecking = false;
        m_daemonInstalled = installed->load();
        // Only the line this look is about is replaced.
        if (isNoDaemonProblem())
            setProblem(m_daemonInstalled ? localNetworkProblem() : discoveryMissingProblem());
    });
    look->start();
}

bool Buddy::isQuiet(const QDateTime &now) const
{
    return !lastHeard.isValid() || lastHeard.msecsTo(now) > quietAfterMs;
}

Mood Buddy::shownMood(const QDateTime &now) const
{
    if (isQuiet(now))
        return Mood::tired;
    return fromString<Mood>(status.mood).value_or(Mood::idle);
}

BuddyRoom::BuddyRoom(QString id, QString name, bool discovers, BuddyTrustStore *trust, QObject *parent)
    : QObject(parent)
    , m_id(std::move(id))
    , m_name(std::move(name))
    , m_discovers(discovers)
    , m_clock(&Clock::system())
{
    if (!trust) {
        m_ownTrust = std::make_unique<BuddyTrustStore>(QStringLiteral("buddies.json"));
        trust = m_ownTrust.get();
    }
    m_trust = trust;
    // A forgotten buddy's proven address goes with it; so does that of a key replaced (the store
    // drops the old entry before it adds the new one).
    connect(m_trust, &BuddyTrustStore::buddiesChanged, this, [this] {
        m_provenAddresses.removeIf(
            [this](const QHash<QString, ProvenAddress>::iterator &it) { return !m_trust->key(it.key()).has_value(); });
        // The rows of remembered rooms that are not listed follow the remembered buddies.
        if (m_browser)
            updateNearby();
    });
}

BuddyRoom::~BuddyRoom()
{
    // Releasing the room sends nothing, and no link may call back into a room half gone.
    const QList<BuddyLink *> links = findChildren<BuddyLink *>(Qt::FindDirectChildrenOnly);
    for (BuddyLink *link : links) {
        link->onReady = nullptr;
        link->onMessage = nullptr;
        link->onUnreadable = nullptr;
        link->onClose = nullptr;
    }
    m_members.clear();
    m_pending.clear();
    m_retiring.clear();
    m_retiringOrder.clear();
    qDeleteAll(links);
    // Withdrawn advertisements waiting for their deletion go before the discovery they use.
    qDeleteAll(findChildren<ServiceAdvertisement *>(Qt::FindDirectChildrenOnly));
}

QDateTime BuddyRoom::now() const
{
    return m_clock->now();
}

void BuddyRoom::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    emit enabledChanged(enabled);
}

void BuddyRoom::tick(const BuddyStatus &own, const QDateTime &now)
{
    m_own = own;
    m_lastTick = now;
    // Last words are waited for in every role: closing a room leaves its byes behind.
    tickRetiring(now);
    switch (m_role.kind) {
    case BuddyRole::Kind::off:
        return;
    case BuddyRole::Kind::hosting:
        tickHosting(now);
        return;
    case BuddyRole::Kind::joining:
    case BuddyRole::Kind::joined:
        tickJoining(now);
        return;
    }
}

void BuddyRoom::broadcast(const BuddyMessage &message, const std::optional<QString> &except)
{
    // Encoded once for every member; each link seals it under its own keys.
    QByteArray json;
    for (auto it = m_members.cbegin(); it != m_members.cend(); ++it) {
        if (except && *except == it.key())
            continue;
        if (json.isEmpty())
            json = message.toJson();
        // A closing or closed link drops it by itself.
        it.value()->sendJson(message, json);
    }
}

void BuddyRoom::upsert(const BuddyStatus &status, bool isHost)
{
    if (status.id == m_id)
        return;
    QList<Buddy> buddies = m_buddies;
    const auto row = std::find_if(
        buddies.begin(), buddies.end(), [&status](const Buddy &buddy) { return buddy.status.id == status.id; });
    if (row != buddies.end()) {
        row->status = status;
        row->lastHeard = now();
    } else if (buddies.size() < rowsLimit) {
        buddies.append(Buddy { status, now(), isHost });
    } else {
        // No room holds more: ids beyond that are somebody's invention, not members.
        return;
    }
    setBuddies(buddies);
}

QList<BuddyStatus> BuddyRoom::roster(const QString &excluding) const
{
    QList<BuddyStatus> statuses;
    statuses.reserve(m_buddies.size() + 1);
    if (m_own)
        statuses.append(*m_own);
    for (const Buddy &buddy : m_buddies) {
        if (buddy.status.id != excluding)
            statuses.append(buddy.status);
    }
    return statuses;
}

void BuddyRoom::lastWord(BuddyLink *link, const BuddyMessage &message)
{
    if (link->isClosed() || link->isClosing())
        return;
    // Its handshake is over: the seat is free for the next connection while the word leaves.
    m_pending.remove(link);
    link->send(message, true);
    // The send may have failed and closed the link already.
    if (link->isClosed())
        return;
    if (m_retiring.size() >= retiringLimit) {
        if (BuddyLink *oldest = oldestRetiring())
            oldest->close();
    }
    const quint64 turn = ++m_retiringTurns;
    m_retiring.insert(link, Retiring { now(), turn });
    m_retiringOrder.emplace_back(link, turn);
    // Links that went on their own stay in the order until they reach its front: once they
    // outnumber the waiting ones, they go at once.
    if (m_retiringOrder.size() > 2 * std::size_t(retiringLimit) + 2 * std::size_t(m_retiring.size())) {
        std::erase_if(m_retiringOrder, [this](const std::pair<BuddyLink *, quint64> &entry) {
            const auto waiting = m_retiring.constFind(entry.first);
            return waiting == m_retiring.cend() || waiting->turn != entry.second;
        });
    }
    queueRetireCheck(retireLimitMs);
}

BuddyLink *BuddyRoom::oldestRetiring()
{
    while (!m_retiringOrder.empty()) {
        const auto &[link, turn] = m_retiringOrder.front();
        const auto waiting = m_retiring.constFind(link);
        if (waiting != m_retiring.cend() && waiting->turn == turn)
            return link;
        m_retiringOrder.pop_front();
    }
    return nullptr;
}

void BuddyRoom::queueRetireCheck(qint64 afterMs)
{
    // The heartbeat stops once buddies are switched off; the cut-off must not depend on it. One
    // check at a time, however many words wait.
    if (m_retireCheckQueued)
        return;
    m_retireCheckQueued = true;
    QTimer::singleShot(std::max<qint64>(afterMs, 0) + 100, this, [this] {
        m_retireCheckQueued = false;
        const QDateTime at = now();
        tickRetiring(at);
        BuddyLink *oldest = oldestRetiring();
        if (!oldest)
            return;
        queueRetireCheck(retireLimitMs - m_retiring.value(oldest).since.msecsTo(at));
    });
}

void BuddyRoom::tickRetiring(const QDateTime &now)
{
    if (m_retiring.isEmpty())
        return;
    // Closing runs onClose, which takes the link out of the set: loop over a snapshot.
    const QHash<BuddyLink *, Retiring> retiring = m_retiring;
    for (auto it = retiring.cbegin(); it != retiring.cend(); ++it) {
        const auto waiting = m_retiring.constFind(it.key());
        if (waiting != m_retiring.cend() && waiting->turn == it->turn && it->since.msecsTo(now) >= retireLimitMs)
            it.key()->close();
    }
}

void BuddyRoom::forgetLink(BuddyLink *link)
{
    m_retiring.remove(link);
    // Never inside the link's own callback.
    link->deleteLater();
}

void BuddyRoom::setRole(const BuddyRole &role)
{
    if (m_role == role)
        return;
    m_role = role;
    emit roleChanged();
}

void BuddyRoom::setBuddies(const QList<Buddy> &buddies)
{
    if (m_buddies == buddies)
        return;
    m_buddies = buddies;
    emit buddiesChanged();
}

void BuddyRoom::setNearby(const QList<NearbyRoom> &nearby)
{
    if (m_nearby == nearby)
        return;
    m_nearby = nearby;
    emit nearbyChanged();
}

void BuddyRoom::setJoinCode(const QString &code)
{
    if (m_joinCode == code)
        return;
    m_joinCode = code;
    emit joinCodeChanged();
}

void BuddyRoom::setProblem(const std::optional<QString> &problem)
{
    if (m_problem == problem)
        return;
    m_problem = problem;
    emit problemChanged();
}

void BuddyRoom::setAskingCode(const std::optional<NearbyRoom> &room)
{
    if (m_askingCode == room)
        return;
    m_askingCode = room;
    emit askingCodeChanged();
}

void BuddyRoom::setPairingHeld(bool held)
{
    if (m_pairingHeld == held)
        return;
    m_pairingHeld = held;
    emit pairingHeldChanged();
}

void BuddyRoom::leave()
{
    m_rejoin.reset();
    switch (m_role.kind) {
    case BuddyRole::Kind::off:
        return;
    case BuddyRole::Kind::hosting:
        // Closing a room forgets its members and its code; the problem line stays.
        closeRoom();
        return;
    case BuddyRole::Kind::joining:
    case BuddyRole::Kind::joined:
        leaveAsGuest();
        return;
    }
}
