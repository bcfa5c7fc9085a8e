/*
 * Carries a plan, made of items and breadcrumbs, to and from its JSON object. Each record reads
 * its members through a JsonReader and tests ok() once at the end; PlanFile then accepts its two
 * lists only when every record in both has been read, so one bad record rejects the whole plan.
 */
#include "storage/PlanFile.h"

#include "storage/Json.h"

#include <QJsonArray>

QJsonObject PlanItem::toJson() const
{
    QJsonObject object {
        { QStringLiteral("id"), Json::fromUuid(id) },
        { QStringLiteral("text"), text },
        { QStringLiteral("estimate"), estimate },
        { QStringLiteral("day"), day },
        { QStringLiteral("done"), done },
        { QStringLiteral("spent"), spent },
    };
    // Left out when unset, which fromJson() reads back as no kind.
    if (kind)
        object.insert(QStringLiteral("kind"), toString(*kind));
    return object;
}

std::optional<PlanItem> PlanItem::fromJson(const QJsonValue &value)
{
    JsonReader reader(value);
    PlanItem item;
    item.id = reader.uuid(QStringLiteral("id"));
    item.text = reader.string(QStringLiteral("text"));
    item.estimate = reader.integer(QStringLiteral("estimate"));
    item.day = reader.string(QStringLiteral("day"));
    item.done = reader.boolean(QStringLiteral("done"));
    item.spent = reader.integer(QStringLiteral("spent"));
    if (const auto kind = reader.optionalString(QStringLiteral("kind"))) {
        item.kind = fromString<TaskKind>(*kind);
        // An absent kind is fine, but a name that matches no TaskKind is an error and does not
        // pass as unset.
        if (!item.kind)
            reader.fail();
    }
    if (!reader.ok())
        return std::nullopt;
    return item;
}

QJsonObject Breadcrumb::toJson() const
{
    QJsonObject object {
        { QStringLiteral("task"), task },
        { QStringLiteral("outcome"), toString(outcome) },
        { QStringLiteral("at"), Json::fromDate(at) },
    };
    if (next)
        object.insert(QStringLiteral("next"), *next);
    return object;
}

std::optional<Breadcrumb> Breadcrumb::fromJson(const QJsonValue &value)
{
    JsonReader reader(value);
    Breadcrumb crumb;
    crumb.task = reader.string(QStringLiteral("task"));
    const auto outcome = fromString<Outcome>(reader.string(QStringLiteral("outcome")));
    if (!outcome)
        reader.fail();
    // The fallback only fills the field: without an outcome the reader has already failed and the
    // crumb is dropped below.
    crumb.outcome = outcome.value_or(Outcome::done);
    crumb.next = reader.optionalString(QStringLiteral("next"));
    crumb.at = reader.date(QStringLiteral("at"));
    if (!reader.ok())
        return std::nullopt;
    return crumb;
}

QJsonObject PlanFile::toJson() const
{
    return { { QStringLiteral("items"), Json::fromList(items) }, { QStringLiteral("crumbs"), Json::fromList(crumbs) } };
}

std::optional<PlanFile> PlanFile::fromJson(const QJsonValue &value)
{
    JsonReader reader(value);
    const QJsonArray itemArray = reader.array(QStringLiteral("items"));
    const QJsonArray crumbArray = reader.array(QStringLiteral("crumbs"));
    // Tested before the elements are read, because a missing list yields an empty array that would
    // pass as an empty plan. Lists that are present but empty are valid.
    if (!reader.ok())
        return std::nullopt;
    auto items = Json::toList<PlanItem>(itemArray);
    auto crumbs = Json::toList<Breadcrumb>(crumbArray);
    if (!items || !crumbs)
        return std::nullopt;
    return PlanFile { std::move(*items), std::move(*crumbs) };
}
