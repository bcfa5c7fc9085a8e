#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// One distraction label's tally within one day.
struct DistractionStat
{
    qint64 count = 0;
    qint64 seconds = 0;
    // The application behind the distraction, from the first incident that named one.
    std::optional<QString> bundleID;

    bool operator==(const DistractionStat &) const = default;

    QJsonObject toJson() const;
    static std::optional<DistractionStat> fromJson(const QJsonValue &value);
};

// One row of a day's distraction ranking.
struct RankedDistraction
{
    QString label;
    DistractionStat stat;
};

// One day's counters. Durations are whole seconds; hour maps are keyed by the local hour of day
// ("0" to "23", no padding) and a missing hour counts as 0.
struct DayStats
{
    qint64 focusSeconds = 0;
    qint64 driftSeconds = 0;
    qint64 sessionsStarted = 0;
    qint64 sessionsCompleted = 0;
    qint64 breaks = 0;
    qint64 escapes = 0;
    qint64 caught = 0;
    qint64 longestRabbitHole = 0;
    std::optional<qint64> fastestRecovery;
    qint64 recoveryTotal = 0;
    qint64 recoveryCount = 0;
    qint64 justChecking = 0;
    qint64 relevantClaims = 0;
    QMap<QString, DistractionStat> distractions;
    QMap<QString, qint64> hourFocus;
    QMap<QString, qint64> hourDrift;
    QMap<QString, qint64> deepFocus;
    QMap<QString, qint64> deepDrift;
    QMap<QString, qint64> gateways;
    qint64 screenBreaks = 0;
    qint64 stuckMoments = 0;

    bool operator==(const DayStats &) const = default;

    // The day's distractions, the most incidents first and equal counts by more seconds; every
    // label once, none left out, no limit (the views take as many as they show).
    QList<RankedDistraction> topDistractions() const;

    QJsonObject toJson() const;
    static std::optional<DayStats> fromJson(const QJsonValue &value);
};

// The whole content of "history.json": one record per day key and the recently used task names
// (newest first, at most six).
struct HistoryFile
{
    QMap<QString, DayStats> days;
    QStringList recentTasks;

    bool operator==(const HistoryFile &) const = default;

    QJsonObject toJson() const;
    // All or nothing: a missing required member or a value of the wrong type rejects the file.
    static std::optional<HistoryFile> fromJson(const QJsonValue &value);
};
