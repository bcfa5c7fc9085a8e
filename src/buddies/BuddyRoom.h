#pragma once

#include "buddies/BuddyStatus.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// Where this installation stands towards a room.
struct BuddyRole
{
    enum class Kind { off, hosting, joining, joined };
    Kind kind = Kind::off;
    QString hostID; // joined
    QString hostName; // joining, joined

    bool operator==(const BuddyRole &) const = default;
};

// Another member of the current room.
struct Buddy
{
    BuddyStatus status;
    QDateTime lastHeard;

    bool operator==(const Buddy &) const = default;
};

// The local-network room of buddies. This is the model's side of it only: the room is built,
// switched on and off and handed the own status every second; it never leaves `off` and has no
// members until the network side exists.
class BuddyRoom : public QObject
{
    Q_OBJECT

public:
    // Starts no network activity.
    BuddyRoom(QString id, QString name, bool discovers = true, QObject *parent = nullptr);

    const QString &id() const { return m_id; }
    const QString &name() const { return m_name; }
    bool discovers() const { return m_discovers; }

    // Kept in step with the buddies setting by the model.
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    // Once a second while enabled: the own status to share.
    void tick(const BuddyStatus &own, const QDateTime &now);
    const std::optional<BuddyStatus> &ownStatus() const { return m_own; }
    const QDateTime &lastTick() const { return m_lastTick; }

    const BuddyRole &role() const { return m_role; }
    const QList<Buddy> &buddies() const { return m_buddies; }

signals:
    void enabledChanged(bool enabled);
    void roleChanged();
    void buddiesChanged();

private:
    QString m_id;
    QString m_name;
    bool m_discovers = true;
    bool m_enabled = false;
    std::optional<BuddyStatus> m_own;
    QDateTime m_lastTick;
    BuddyRole m_role;
    QList<Buddy> m_buddies;
};
