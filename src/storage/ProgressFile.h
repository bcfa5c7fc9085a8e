#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// One earned trophy. The first grant fixes its time and detail for good.
struct Unlock
{
    QString id;
    QDateTime at;
    std::optional<QString> detail;

    bool operator==(const Unlock &) const = default;

    // "detail" is left out while absent.
    QJsonObject toJson() const;
    static std::optional<Unlock> fromJson(const QJsonValue &value);
};

// One stake owed: the day's catches reached a multiple of the limit.
struct Debt
{
    QUuid id;
    QString forfeit;
    QString day;
    qint64 catches = 0;
    bool paid = false;

    bool operator==(const Debt &) const = default;

    QJsonObject toJson() const;
    static std::optional<Debt> fromJson(const QJsonValue &value);
};

// The user's long-running progress, the whole content of "progress.json". The default value is
// the empty record.
struct ProgressFile
{
    QList<Unlock> unlocked;
    qint64 streak = 0;
    qint64 bestStreak = 0;
    qint64 cleanTotal = 0;
    qint64 completedTotal = 0;
    QStringList days;
    QList<Debt> debts;

    bool operator==(const ProgressFile &) const = default;

    QJsonObject toJson() const;
    // Every top-level member may be missing or null (its empty value then). Inside an unlock
    // "id" and "at" are required, inside a debt all five members. A wrong type anywhere, or a
    // missing required member, makes the whole record unreadable: nothing is returned.
    static std::optional<ProgressFile> fromJson(const QJsonValue &value);
};
