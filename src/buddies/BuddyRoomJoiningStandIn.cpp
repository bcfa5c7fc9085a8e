#include "buddies/BuddyRoom.h"

#include "platform/ServiceDiscovery.h"

// What the hosting side shares with the joining side, which brings its own definitions in its
// own files. Until they are here these keep a hosting room whole: the joining parts do nothing.

ServiceDiscovery *BuddyRoom::discovery()
{
    if (m_discovery)
        return m_discovery;
    if (!m_ownDiscovery)
        m_ownDiscovery = ServiceDiscovery::create();
    return m_ownDiscovery.get();
}

bool BuddyRoom::shouldSend(const BuddyStatus &status, const QDateTime &now) const
{
    if (!m_lastSent || *m_lastSent != status)
        return true;
    return m_lastSentAt.msecsTo(now) >= resendAfterMs;
}

void BuddyRoom::tickJoining(const QDateTime &now)
{
    Q_UNUSED(now);
}

void BuddyRoom::leaveAsGuest()
{
    setBuddies({});
    setRole(BuddyRole::off());
    updateBrowsing();
}

void BuddyRoom::updateBrowsing()
{
}

void BuddyRoom::receivePoke(const QString &from)
{
    Q_UNUSED(from);
}
