#pragma once

#include "storage/Clock.h"
#include "storage/Storage.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

// Where a remembered buddy's room last proved our key: its advertised service name, the address
// the join connected to and the port. A one-click rejoin tries the place that matches it first.
struct RoomPlace
{
    QString service;
    QString address;
    quint16 port = 0;

    bool operator==(const RoomPlace &) const = default;

    QJsonObject toJson() const;
    // All three members are required; the port lies in 1…65535.
    static std::optional<RoomPlace> fromJson(const QJsonValue &value);
};

// One remembered pairing: another copy of Zy and the key both sides keep from the first join
// by code.
struct TrustedBuddy
{
    QString id;
    QString name;
    QByteArray key;
    QDateTime added;
    // Kept by a guest for the host it joined; absent from files written before it existed, and
    // left out of the file while unknown.
    std::optional<RoomPlace> place = {};

    bool operator==(const TrustedBuddy &) const = default;

    QJsonObject toJson() const;
    // All four members are required, "place" is optional; the key must be padded standard
    // base64.
    static std::optional<TrustedBuddy> fromJson(const QJsonValue &value);
};

// The remembered buddies, oldest pairing first, kept in a file of the support folder that only
// the user may read. The file and its temporary copy are made 0600 from the start, so a key never
// lies open even for a moment; a file that cannot be read is kept aside, never overwritten.
class BuddyTrustStore : public QObject
{
    Q_OBJECT

public:
    // Loads the list; without a file name the store lives in memory only. Loading never writes.
    explicit BuddyTrustStore(
        const std::optional<QString> &file, const Clock &clock = Clock::system(), QObject *parent = nullptr);
    ~BuddyTrustStore() override;

    const QList<TrustedBuddy> &buddies() const { return m_buddies; }

    // The key of the first entry with that id.
    std::optional<QByteArray> key(const QString &id) const;
    // Replaces every entry of that id by a new one at the end, added now, and saves.
    void remember(const QString &id, const QString &name, const QByteArray &key);
    // Where the room of that id last proved the key, if remembered.
    std::optional<RoomPlace> place(const QString &id) const;
    // Keeps the place with the first entry of that id and saves, only when it changed. Nothing
    // the views show changes, so buddiesChanged is not emitted.
    void rememberPlace(const QString &id, const RoomPlace &place);
    // Removes every entry of that id and saves, also when there was none.
    void forget(const QString &id);

    static QJsonValue encode(const QList<TrustedBuddy> &buddies);
    static std::optional<QList<TrustedBuddy>> decode(const QJsonValue &value);

signals:
    void buddiesChanged();

private:
    // Drops every entry of that id, keeping the others' order; true when one went.
    bool removeAll(const QString &id);
    void save();

    const Clock &m_clock;
    std::unique_ptr<StoreFile> m_file;
    QList<TrustedBuddy> m_buddies;
};
