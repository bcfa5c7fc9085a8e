// Pokes between members: at most one every 30 seconds to the same buddy, and at most one shown
// every 15 seconds from the same sender.

#include "buddies/BuddyRoom.h"

#include "buddies/BuddyLink.h"
#include "storage/Clock.h"

#include <algorithm>

namespace {

constexpr qint64 pokeCooldownMs = 30 * 1000;
constexpr qint64 pokeShownEveryMs = 15 * 1000;

} // namespace

bool BuddyRoom::canPoke(const QString &id, const QDateTime &now) const
{
    if (m_role.kind != BuddyRole::Kind::joined && m_role.kind != BuddyRole::Kind::hosting)
        return false;
    const bool member
        = std::any_of(m_buddies.cbegin(), m_buddies.cend(), [&id](const Buddy &buddy) { return buddy.status.id == id; });
    if (!member)
        return false;
    const auto last = m_pokesSent.constFind(id);
    return last == m_pokesSent.cend() || last->msecsTo(now) >= pokeCooldownMs;
}

void BuddyRoom::poke(const QString &id)
{
    const QDateTime now = m_clock->now();
    if (!canPoke(id, now))
        return;
    // The cooldown starts even when the poke finds no link to go on.
    m_pokesSent.insert(id, now);
    emit pokesSentChanged();
    // The host puts our authenticated id in place of `from` before passing it on.
    if (m_role.kind == BuddyRole::Kind::joined && m_hostLink) {
        m_hostLink->send(BuddyMessage::Poke { m_id, id });
    } else if (m_role.kind == BuddyRole::Kind::hosting) {
        // The host's own poke goes straight to the guest's link.
        if (BuddyLink *link = m_members.value(id))
            link->send(BuddyMessage::Poke { m_id, id });
    }
}

void BuddyRoom::receivePoke(const QString &from)
{
    const QDateTime now = m_clock->now();
    const auto row = std::find_if(
        m_buddies.cbegin(), m_buddies.cend(), [&from](const Buddy &buddy) { return buddy.status.id == from; });
    // Pokes from outside the room are dropped without a trace, so the first one after the
    // member's row appears still shows.
    if (row == m_buddies.cend())
        return;
    const auto last = m_pokesReceived.constFind(from);
    if (last != m_pokesReceived.cend() && last->msecsTo(now) < pokeShownEveryMs)
        return;
    m_pokesReceived.insert(from, now);
    emit poked(row->status.name);
}
