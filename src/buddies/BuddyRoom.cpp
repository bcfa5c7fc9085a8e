#include "buddies/BuddyRoom.h"

#include "buddies/BuddyTrustStore.h"
#include "storage/Clock.h"
#include "storage/EnumNames.h"

#include <algorithm>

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
}

BuddyRoom::~BuddyRoom() = default;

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
    tickJoining(now);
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

void BuddyRoom::openRoom(bool advertise)
{
    Q_UNUSED(advertise);
}

void BuddyRoom::leave()
{
    m_rejoin.reset();
    switch (m_role.kind) {
    case BuddyRole::Kind::off:
        return;
    case BuddyRole::Kind::hosting:
        // Closing a room forgets its members and its code; the problem line stays.
        setBuddies({});
        setJoinCode(QString());
        setRole(BuddyRole::off());
        return;
    case BuddyRole::Kind::joining:
    case BuddyRole::Kind::joined:
        leaveAsGuest();
        return;
    }
}
