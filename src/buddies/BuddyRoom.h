#pragma once

#include "buddies/BuddyStatus.h"
#include "companion/Mood.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class BuddyTrustStore;
class Clock;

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
    static BuddyRole joined(const QString &hostID, const QString &hostName) { return { Kind::joined, hostID, hostName }; }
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

// A room found on the local network.
struct NearbyRoom
{
    QString hostID;
    QString hostName;
    // The advertised service the room was found as; the join resolves it for an address.
    QString endpoint;

    bool operator==(const NearbyRoom &) const = default;
};

// The local-network room of buddies. This holds what the views read (role, members, nearby
// rooms, the join code, the one problem line, the room that asks for a code, the pokes sent)
// and the operations they call. The network side (listening, handshakes, browsing, sending)
// comes later: until then the operations only change the published state as far as it does not
// depend on the network, and the setters let pictures and tests stage a room.
class BuddyRoom : public QObject
{
    Q_OBJECT

public:
    // Starts no network activity. Without a trust store the room makes its own, kept in
    // "buddies.json"; a given one stays the caller's and must outlive the room.
    BuddyRoom(QString id, QString name, bool discovers = true, BuddyTrustStore *trust = nullptr,
        QObject *parent = nullptr);
    ~BuddyRoom() override;

    const QString &id() const { return m_id; }
    const QString &name() const { return m_name; }
    bool discovers() const { return m_discovers; }
    BuddyTrustStore &trust() const { return *m_trust; }

    // Where poke times come from; tests set their own clock.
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
    // When this instance last poked each buddy, by buddy id.
    const QHash<QString, QDateTime> &pokesSent() const { return m_pokesSent; }

    // Operations of the views.

    // Opens a room with a fresh join code. The network side comes later: for now this does
    // nothing.
    void openRoom(bool advertise);
    // Leaves whatever room this instance is in and ends with the role off. The goodbye to the
    // host and the closing of links come with the network side.
    void leave();
    // Joins a nearby room with its remembered key or the typed code. Without either it asks for
    // the code. The connection itself comes with the network side: for now a join that could
    // start only clears the code prompt and the problem line.
    void join(const NearbyRoom &room, const std::optional<QString> &code = std::nullopt);
    // Whether the member with that id may be poked now: only in a room, only a member, at most
    // once every 30 seconds.
    bool canPoke(const QString &id, const QDateTime &now) const;
    // Records the poke when allowed. Sending it comes with the network side.
    void poke(const QString &id);

signals:
    void enabledChanged(bool enabled);
    void roleChanged();
    void buddiesChanged();
    void nearbyChanged();
    void joinCodeChanged();
    void problemChanged();
    void askingCodeChanged();
    void pokesSentChanged();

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
    QHash<QString, QDateTime> m_pokesSent;
};
