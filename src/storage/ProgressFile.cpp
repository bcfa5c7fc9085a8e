/*
 * Converts the progress record, with its unlocks and debts, to JSON and back. Each fromJson()
 * reads its members through one JsonReader and asks ok() once after the last read, so a half-read
 * value is never returned. The record's own fromJson() then converts its three lists, and a
 * failure in one of them rejects everything. The member names are spelled out separately for
 * writing and reading, so a rename must be made on both sides.
 */
#include "storage/ProgressFile.h"

#include "storage/Json.h"

#include <QJsonArray>

QJsonObject Unlock::toJson() const
{
    QJsonObject object{
        {QStringLiteral("at"), Json::fromDate(at)},
        {QStringLiteral("id"), id},
    };
    if (detail)
        object.insert(QStringLiteral("detail"), *detail);
    return object;
}

std::optional<Unlock> Unlock::fromJson(const QJsonValue &value)
{
    JsonReader reader(value);
    Unlock unlock;
    unlock.id = reader.string(QStringLiteral("id"));
    unlock.at = reader.date(QStringLiteral("at"));
    unlock.detail = reader.optionalString(QStringLiteral("detail"));
    if (!reader.ok())
        return std::nullopt;
    return unlock;
}

QJsonObject Debt::toJson() const
{
    return QJsonObject{
        {QStringLiteral("catches"), catches},
        {QStringLiteral("day"), day},
        {QStringLiteral("forfeit"), forfeit},
        {QStringLiteral("id"), Json::fromUuid(id)},
        {QStringLiteral("paid"), paid},
    };
}

// All five members go through the required reads, so the defaults in Debt do not stand in for
// missing ones: a debt without "paid" is rejected, not taken as unpaid.
std::optional<Debt> Debt::fromJson(const QJsonValue &value)
{
    JsonReader reader(value);
    Debt debt;
    debt.catches = reader.integer(QStringLiteral("catches"));
    debt.day = reader.string(QStringLiteral("day"));
    debt.forfeit = reader.string(QStringLiteral("forfeit"));
    debt.id = reader.uuid(QStringLiteral("id"));
    debt.paid = reader.boolean(QStringLiteral("paid"));
    if (!reader.ok())
        return std::nullopt;
    return debt;
}

QJsonObject ProgressFile::toJson() const
{
    return QJsonObject{
        {QStringLiteral("bestStreak"), bestStreak},
        {QStringLiteral("cleanTotal"), cleanTotal},
        {QStringLiteral("completedTotal"), completedTotal},
        {QStringLiteral("days"), QJsonArray::fromStringList(days)},
        {QStringLiteral("debts"), Json::fromList(debts)},
        {QStringLiteral("streak"), streak},
        {QStringLiteral("unlocked"), Json::fromList(unlocked)},
    };
}

std::optional<ProgressFile> ProgressFile::fromJson(const QJsonValue &value)
{
    JsonReader reader(value);
    ProgressFile file;
    // A record without "streak" loads with 0, although toJson() always writes the member.
    file.streak = reader.integerOr(QStringLiteral("streak"), 0);
    file.bestStreak = reader.integerOr(QStringLiteral("bestStreak"), 0);
    file.cleanTotal = reader.integerOr(QStringLiteral("cleanTotal"), 0);
    file.completedTotal = reader.integerOr(QStringLiteral("completedTotal"), 0);
    const auto unlocked = reader.optionalArray(QStringLiteral("unlocked"));
    const auto days = reader.optionalArray(QStringLiteral("days"));
    const auto debts = reader.optionalArray(QStringLiteral("debts"));
    // Must come before the lists are used: an optional array left empty by a wrong type would
    // otherwise pass for an absent one and the record would load without it.
    if (!reader.ok())
        return std::nullopt;

    if (unlocked) {
        const auto list = Json::toList<Unlock>(*unlocked);
        if (!list)
            return std::nullopt;
        file.unlocked = *list;
    }
    if (days) {
        const auto list = Json::toStringList(*days);
        if (!list)
            return std::nullopt;
        file.days = *list;
    }
    // One unreadable debt among many costs the whole record, streaks and unlocks included;
    // ProgressStore then starts from an empty one.
    if (debts) {
        const auto list = Json::toList<Debt>(*debts);
        if (!list)
            return std::nullopt;
        file.debts = *list;
    }
    return file;
}
