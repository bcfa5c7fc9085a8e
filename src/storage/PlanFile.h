#pragma once

#include "sensing/ModeTypes.h"
#include "storage/EnumNames.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// One task planned for a day, with an estimate in minutes and the focus seconds booked to it.
struct PlanItem
{
    QUuid id;
    QString text;
    qint64 estimate = 0;
    std::optional<TaskKind> kind;
    // The day key of the day it is planned for.
    QString day;
    bool done = false;
    qint64 spent = 0;

    bool operator==(const PlanItem &) const = default;

    QJsonObject toJson() const;
    static std::optional<PlanItem> fromJson(const QJsonValue &value);
};

// How a finished session went.
enum class Outcome { done, partly, notReally };
template <> struct EnumNames<Outcome>
{
    static constexpr std::array names { "done", "partly", "notReally" };
};

// What a finished session left for the next one.
struct Breadcrumb
{
    QString task;
    Outcome outcome = Outcome::done;
    std::optional<QString> next;
    QDateTime at;

    bool operator==(const Breadcrumb &) const = default;

    QJsonObject toJson() const;
    static std::optional<Breadcrumb> fromJson(const QJsonValue &value);
};

// The whole content of "plan.json": items in the order they were added, crumbs oldest first.
struct PlanFile
{
    QList<PlanItem> items;
    QList<Breadcrumb> crumbs;

    bool operator==(const PlanFile &) const = default;

    QJsonObject toJson() const;
    // All or nothing: a missing required member, a wrong type or an unknown raw value rejects
    // the file.
    static std::optional<PlanFile> fromJson(const QJsonValue &value);
};
