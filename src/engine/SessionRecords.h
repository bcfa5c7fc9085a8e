#pragma once

#include "sensing/BreakEngine.h"
#include "sensing/ModeTypes.h"
#include "storage/EnumNames.h"

#include <QDateTime>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

// The engine's moment-to-moment records. None of them is ever written to a file: they live for
// the life of the process and start over at every launch. The model holds each in one published
// property; a change to any field publishes the whole record again.

// Seconds from one moment to another, to the millisecond; negative when `to` comes first.
inline double secondsBetween(const QDateTime &from, const QDateTime &to)
{
    return from.msecsTo(to) / 1000.0;
}

// The running focus session.
struct FocusSession
{
    QUuid id;
    // Trimmed; empty only for a "just go" session.
    QString task;
    // 0: an open-ended timer that counts up.
    int minutes = 0;
    QDateTime startedAt;
    qint64 focusedSeconds = 0;
    qint64 driftSeconds = 0;
    int caught = 0;
    // Context keys ("app:…", "domain:…") that count as work in this session.
    QSet<QString> allowed;
    // 0 … 999, fixed for the session; picks the in-session status line.
    int statusSeed = 0;
    std::optional<QString> step;
    std::optional<TaskKind> kind;
    SessionOrigin origin = SessionOrigin::typed;
    std::optional<QUuid> planItemID;
    // Seconds per context label (site or application name).
    QMap<QString, qint64> contexts;
    // An honest non-task ("procrastinating") with surprises on: nothing escalates.
    bool honest = false;

    bool operator==(const FocusSession &) const = default;
};

// The running break.
struct BreakSession
{
    QDateTime startedAt;
    // Planned seconds; grows when the break is extended.
    double length = 0;
    bool announcedOver = false;
    qint64 screenSeconds = 0;
    std::optional<QString> screenLabel;
    qint64 awaySeconds = 0;
    // 0 … 999; picks the break suggestion, "Another" adds one.
    int suggestionSeed = 0;

    bool operator==(const BreakSession &) const = default;
};

// The summary of a session that ran out or was wrapped up.
struct CompletedSession
{
    QString task;
    // The planned minutes when it ran out, the whole minutes actually spent (0 under a minute)
    // when ended early.
    int minutes = 0;
    qint64 focusedSeconds = 0;
    int caught = 0;
    std::optional<QString> step;
    std::optional<TaskKind> kind;
    SessionOrigin origin = SessionOrigin::typed;
    std::optional<QUuid> planItemID;
    QMap<QString, qint64> contexts;
    bool endedEarly = false;

    bool operator==(const CompletedSession &) const = default;

    // The one or two contexts that took the time ("Docs + Slack"), each with at least 30
    // seconds; nothing when none qualifies. The fallback name of an unnamed session.
    std::optional<QString> whereItWent() const;
};

// One line of the live classification log.
struct DebugEvent
{
    QUuid id;
    QDateTime time;
    QString app;
    // The browser domain and the window title, those present joined with " · ".
    QString detail;
    // "relevant", "neutral", or "distracting · " and the label.
    QString verdict;

    bool operator==(const DebugEvent &) const = default;
};

// The card of the intervention panel. caught, strong and chaos follow the drift levels caught,
// intervention and chaos; restore follows the user's admission of a drift.
enum class InterventionKind { caught, strong, restore, chaos };
template <> struct EnumNames<InterventionKind>
{
    static constexpr std::array names { "caught", "strong", "restore", "chaos" };
};

// The page of the tray item's popover.
enum class Route { main, later, today, plan, patterns, receipt, trophies, buddies };
template <> struct EnumNames<Route>
{
    static constexpr std::array names { "main", "later", "today", "plan", "patterns", "receipt", "trophies",
        "buddies" };
};

// The engine's top-level state. Shared with buddies as the case name ("focus" while focusing).
enum class Phase { idle, focus, complete, rest };
template <> struct EnumNames<Phase>
{
    static constexpr std::array names { "idle", "focus", "complete", "rest" };
};
