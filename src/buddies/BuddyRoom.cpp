#include "buddies/BuddyRoom.h"

BuddyRoom::BuddyRoom(QString id, QString name, bool discovers, QObject *parent)
    : QObject(parent)
    , m_id(std::move(id))
    , m_name(std::move(name))
    , m_discovers(discovers)
{ }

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
}
