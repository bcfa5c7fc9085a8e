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

namespace {

// Every element through `read`; nothing as soon as one of them does not read.
template<class T>
std::optional<QList<T>> readList(const QJsonArray &array, std::optional<T> (*read)(const QJsonValue &))
{
    QList<T> list;
    for (const QJsonValue &element : array) {
        auto item = read(element);
        if (!item)
            return std::nullopt;
        list.append(*item);
    }
    return list;
}

std::optional<QString> readString(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

} // namespace

QJsonObject ProgressFile::toJson() const
{
    QJsonArray unlockedArray;
    for (const Unlock &unlock : unlocked)
        unlockedArray.append(unlock.toJson());
    QJsonArray debtArray;
    for (const Debt &debt : debts)
        debtArray.append(debt.toJson());
    return QJsonObject{
        {QStringLiteral("bestStreak"), bestStreak},
        {QStringLiteral("cleanTotal"), cleanTotal},
        {QStringLiteral("completedTotal"), completedTotal},
        {QStringLiteral("days"), QJsonArray::fromStringList(days)},
        {QStringLiteral("debts"), debtArray},
        {QStringLiteral("streak"), streak},
        {QStringLiteral("unlocked"), unlockedArray},
    };
}

std::optional<ProgressFile> ProgressFile::fromJson(const QJsonValue &value)
{
    JsonReader reader(value);
    ProgressFile file;
    file.streak = reader.integerOr(QStringLiteral("streak"), 0);
    file.bestStreak = reader.integerOr(QStringLiteral("bestStreak"), 0);
    file.cleanTotal = reader.integerOr(QStringLiteral("cleanTotal"), 0);
    file.completedTotal = reader.integerOr(QStringLiteral("completedTotal"), 0);
    const auto unlocked = reader.optionalArray(QStringLiteral("unlocked"));
    const auto days = reader.optionalArray(QStringLiteral("days"));
    const auto debts = reader.optionalArray(QStringLiteral("debts"));
    if (!reader.ok())
        return std::nullopt;

    if (unlocked) {
        const auto list = readList<Unlock>(*unlocked, &Unlock::fromJson);
        if (!list)
            return std::nullopt;
        file.unlocked = *list;
    }
    if (days) {
        const auto list = readList<QString>(*days, &readString);
        if (!list)
            return std::nullopt;
        file.days = *list;
    }
    if (debts) {
        const auto list = readList<Debt>(*debts, &Debt::fromJson);
        if (!list)
            return std::nullopt;
        file.debts = *list;
    }
    return file;
}
