#pragma once

#include "companion/Mood.h"
#include "companion/Personality.h"
#include "engine/SessionRecords.h"
#include "storage/HistoryFile.h"
#include "storage/PlanFile.h"

#include <QList>
#include <QString>

#include <optional>

class SettingsStore;

// The wording of today's report, worked out from the day's record, today's plan and the
// settings: everything the page prints, so it is checked without a window.
namespace TodayReport {

// One row of the stat grid: a big value and what it counts.
struct StatLine
{
    QString value;
    QString label;

    bool operator==(const StatLine &) const = default;
};

// One link of the links row.
struct Link
{
    QString title;
    Route route = Route::main;

    bool operator==(const Link &) const = default;
};

// The suspects shown at most.
inline constexpr int maxSuspects = 5;

// Escapes, the longest rabbit hole, the fastest recovery, the top distraction (when there is
// one) and the "just checking" count.
QList<StatLine> statLines(const DayStats &day);
// "Focused 1h 5m · 1 session done · 0 breaks".
QString summaryLine(const DayStats &day);
// The figures as a screen reader says them, each a sentence, label first: "Attempted escapes: 3.
// Longest rabbit hole: none. … Focused 1h 5m, 1 session done, 0 breaks." The lines after the
// stat rows are said as shown, with their dots read as commas.
QString spokenFigures(const QList<StatLine> &lines, const QStringList &after);
// "Plan 1/3 · planned 2h 10m · took 1h 5m"; none without the daily plan or without items today.
std::optional<QString> planLine(const QList<PlanItem> &today, bool dailyPlan);
// "2 screen breaks · stuck 3×"; none when neither piece has anything to say.
std::optional<QString> coachingLine(const DayStats &day, bool breakCoach, bool stuckCheck);
// Patterns, Trophies and Print receipt, each where its setting is on.
QList<Link> links(bool patterns, bool achievements, bool receipt);
QList<Link> links(const SettingsStore &settings);
// The line under "Usual suspects" on a day without distractions.
QString emptyDayLine(Personality active);
// The companion's closing verdict; the day's numbers do not change it.
QString verdictLine(Personality active);
// The card's eyes look tired only when the companion is; focused otherwise.
Mood verdictMood(Mood mood);

// A suspect row's texts.
QString suspectSymbol(const QString &label);
QString suspectCount(qint64 count);
QString suspectTime(qint64 seconds);

} // namespace TodayReport
