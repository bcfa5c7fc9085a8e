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

// One remembered pairing: another copy of Zy and the key both sides keep from the first join
// by code.
struct TrustedBuddy
{
    QString id;
    QString name;
    QByteArray key;
    QDateTime added;

    bool operator==(const TrustedBuddy &) const = default;

    QJsonObject toJson() const;
    // All four members are required; the key must be padded standard base64.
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
