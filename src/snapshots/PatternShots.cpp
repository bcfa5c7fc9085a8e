/*
 * Stages two popover pictures, one of the patterns route with a single day of focus behind it and
 * one of the main route with three debts owed. Each shot fills the stores of the staged model
 * first and builds the popover last, so the screens start from the finished data. Dates come from
 * the staged clock rather than the system's, so day keys agree with the time the popover is given.
 */
#include "snapshots/Shots.h"

#include "companion/views/Environment.h"
#include "popover/PopoverRoot.h"
#include "snapshots/ShotViews.h"
#include "snapshots/StagedModel.h"
#include "storage/DayKey.h"
#include "storage/HistoryStore.h"
#include "storage/ProgressStore.h"
#include "storage/SettingsStore.h"

namespace {

// The popover on a route, as the tray item builds it.
QString daysBack(StagedModel &staged, int days)
{
    // Zero gives today's key and a positive count goes into the past; the minus sign does the
    // turning.
    return DayKey::of(staged.clock().now().addDays(-days));
}

// Each call makes a fresh id, so debts with the same forfeit stay distinct. The day is stored as a
// key, not as a time.
Debt debt(const QString &forfeit, int daysAgo, StagedModel &staged)
{
    return Debt { QUuid::createUuid(), forfeit, daysBack(staged, daysAgo), 6, false };
}

} // namespace

// Pictures of the patterns page, the trophy cabinet, the stakes banner and the session rewards.
QList<Shot> PatternShots::shots()
{
    return {
        { QStringLiteral("76-patterns-not-enough"),
            [](StagedModel &staged) {
                // One day only, with its 1500 seconds (25 minutes) all booked under hour "9", so
                // the hourly figures add up to the day's total. Keep the two equal when changing
                // either.
                HistoryFile file;
                DayStats today;
                today.focusSeconds = 1500;
                today.hourFocus = { { "9", 1500 } };
                file.days.insert(daysBack(staged, 0), today);
                staged.model().history().setFile(file);
                return ShotViews::popoverAt(staged, Route::patterns);
            } },
        { QStringLiteral("78-start-stakes"),
            [](StagedModel &staged) {
                // The setting is switched on as well as the debts being filed, since the two live
                // in separate stores. The debts run from the oldest, two days back, to today's.
                staged.settings().setStoredStakes(true);
                ProgressFile progress;
                progress.debts = { debt(QStringLiteral("20 push-ups"), 2, staged),
                    debt(QStringLiteral("No coffee tomorrow"), 1, staged),
                    debt(QStringLiteral("Tidy the desk"), 0, staged) };
                staged.model().progress().setFile(progress);
                return ShotViews::popoverAt(staged, Route::main);
            } },
    };
}
