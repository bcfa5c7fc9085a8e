/*
 * Turns the day history into JSON and back, and ranks a day's distractions. HistoryFile converts
 * its days through DayStats, which in turn converts its tallies through DistractionStat, in both
 * directions. The two tables below drive both saving and loading of the plain counters and integer
 * maps, so key and field cannot drift apart between the two. On loading, a nullopt from a lower
 * level is passed up and rejects the whole file, so no partly read history gets out.
 */
#include "storage/HistoryFile.h"

#include "storage/Json.h"

#include <QJsonArray>

#include <algorithm>

namespace {

// The plain counters of a day, written on every save and read as 0 when missing or null.
struct Counter
{
    const char *key;
    // A pointer to member: it names a field of DayStats without an object, and this->*field or
    // day.*field picks that field in a given day.
    qint64 DayStats::*field;
};

// A new counter in DayStats needs a row here as well, or its value is dropped at saving and comes
// back as 0. The keys are the names in the file, so renaming one makes values saved under the old
// name read as 0.
constexpr Counter counters[] = {
    { "focusSeconds", &DayStats::focusSeconds },
    { "driftSeconds", &DayStats::driftSeconds },
    { "sessionsStarted", &DayStats::sessionsStarted },
    { "sessionsCompleted", &DayStats::sessionsCompleted },
    { "breaks", &DayStats::breaks },
    { "escapes", &DayStats::escapes },
    { "caught", &DayStats::caught },
    { "longestRabbitHole", &DayStats::longestRabbitHole },
    { "recoveryTotal", &DayStats::recoveryTotal },
    { "recoveryCount", &DayStats::recoveryCount },
    { "justChecking", &DayStats::justChecking },
    { "relevantClaims", &DayStats::relevantClaims },
    { "screenBreaks", &DayStats::screenBreaks },
    { "stuckMoments", &DayStats::stuckMoments },
};

// Despite the name, a map's keys need not be hours: gateways is filled under the label of the
// context the user left.
struct HourMap
{
    const char *key;
    QMap<QString, qint64> DayStats::*field;
};

constexpr HourMap integerMaps[] = {
    { "hourFocus", &DayStats::hourFocus },
    { "hourDrift", &DayStats::hourDrift },
    { "deepFocus", &DayStats::deepFocus },
    { "deepDrift", &DayStats::deepDrift },
    { "gateways", &DayStats::gateways },
};

} // namespace

QJsonObject DistractionStat::toJson() const
{
    QJsonObject object { { QStringLiteral("count"), count }, { QStringLiteral("seconds"), seconds } };
    if (bundleID)
        object.insert(QStringLiteral("bundleID"), *bundleID);
    return object;
}

std::optional<DistractionStat> DistractionStat::fromJson(const QJsonValue &value)
{
    JsonReader reader(value);
    DistractionStat stat;
    stat.count = reader.integer(QStringLiteral("count"));
    stat.seconds = reader.integer(QStringLiteral("seconds"));
    stat.bundleID = reader.optionalString(QStringLiteral("bundleID"));
    if (!reader.ok())
        return std::nullopt;
    return stat;
}

QJsonObject DayStats::toJson() const
{
    QJsonObject object;
    for (const Counter &counter : counters)
        object.insert(QLatin1String(counter.key), this->*counter.field);
    // Left out when there is no recovery yet, which keeps "none" distinct from a recovery of 0
    // seconds.
    if (fastestRecovery)
        object.insert(QStringLiteral("fastestRecovery"), *fastestRecovery);
    QJsonObject tallies;
    for (auto it = distractions.cbegin(); it != distractions.cend(); ++it)
        tallies.insert(it.key(), it.value().toJson());
    object.insert(QStringLiteral("distractions"), tallies);
    for (const HourMap &map : integerMaps)
        object.insert(QLatin1String(map.key), Json::fromIntegerMap(this->*map.field));
    return object;
}

std::optional<DayStats> DayStats::fromJson(const QJsonValue &value)
{
    JsonReader reader(value);
    DayStats day;
    for (const Counter &counter : counters)
        day.*counter.field = reader.integerOr(QLatin1String(counter.key), 0);
    day.fastestRecovery = reader.optionalInteger(QStringLiteral("fastestRecovery"));
    // A day without this member just has no distractions, but one malformed tally rejects the day.
    if (const auto tallies = reader.optionalObject(QStringLiteral("distractions"))) {
        for (auto it = tallies->begin(); it != tallies->end(); ++it) {
            const auto stat = DistractionStat::fromJson(it.value());
            if (!stat)
                return std::nullopt;
            day.distractions.insert(it.key(), *stat);
        }
    }
    for (const HourMap &map : integerMaps)
        day.*map.field = reader.integerMapOr(QLatin1String(map.key));
    if (!reader.ok())
        return std::nullopt;
    return day;
}

QJsonObject HistoryFile::toJson() const
{
    QJsonObject dayObjects;
    for (auto it = days.cbegin(); it != days.cend(); ++it)
        dayObjects.insert(it.key(), it.value().toJson());
    return { { QStringLiteral("days"), dayObjects },
        { QStringLiteral("recentTasks"), QJsonArray::fromStringList(recentTasks) } };
}

std::optional<HistoryFile> HistoryFile::fromJson(const QJsonValue &value)
{
    JsonReader reader(value);
    const QJsonObject dayObjects = reader.objectMember(QStringLiteral("days"));
    const QJsonArray tasks = reader.array(QStringLiteral("recentTasks"));
    if (!reader.ok())
        return std::nullopt;

    HistoryFile file;
    for (auto it = dayObjects.begin(); it != dayObjects.end(); ++it) {
        const auto day = DayStats::fromJson(it.value());
        if (!day)
            return std::nullopt;
        file.days.insert(it.key(), *day);
    }
    const auto recentTasks = Json::toStringList(tasks);
    if (!recentTasks)
        return std::nullopt;
    file.recentTasks = *recentTasks;
    return file;
}

QList<RankedDistraction> DayStats::topDistractions() const
{
    QList<RankedDistraction> ranked;
    ranked.reserve(distractions.size());
    for (auto it = distractions.cbegin(); it != distractions.cend(); ++it)
        ranked.append({ it.key(), it.value() });
    // More incidents win, then more seconds: with a (3, 40 s), b (3, 90 s) and c (5, 10 s) the
    // order is c, b, a. On a full tie the stable sort keeps the map's order, which is by label.
    std::stable_sort(ranked.begin(), ranked.end(), [](const RankedDistraction &a, const RankedDistraction &b) {
        if (a.stat.count != b.stat.count)
            return a.stat.count > b.stat.count;
        return a.stat.seconds > b.stat.seconds;
    });
    return ranked;
}
