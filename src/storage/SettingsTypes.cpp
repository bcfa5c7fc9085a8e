#include "storage/SettingsTypes.h"

#include "storage/Json.h"

#include <QHashFunctions>

QJsonObject AppRule::toJson() const
{
    return QJsonObject{{QStringLiteral("bundleID"), bundleID}, {QStringLiteral("name"), name}};
}

std::optional<AppRule> AppRule::fromJson(const QJsonValue &value)
{
    JsonReader reader(value);
    AppRule rule;
    rule.bundleID = reader.string(QStringLiteral("bundleID"));
    rule.name = reader.string(QStringLiteral("name"));
    if (!reader.ok())
        return std::nullopt;
    return rule;
}

size_t qHash(const AppRule &rule, size_t seed)
{
    return qHashMulti(seed, rule.bundleID, rule.name);
}
