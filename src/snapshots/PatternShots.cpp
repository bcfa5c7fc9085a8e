#include "snapshots/Shots.h"

#include "app/Environment.h"
#include "popover/PopoverRoot.h"
#include "snapshots/StagedModel.h"
#include "storage/DayKey.h"
#include "storage/HistoryStore.h"
#include "storage/ProgressStore.h"
#include "storage/SettingsStore.h"

namespace {

// The popover on a route, as the tray item builds it.
std::unique_ptr<QWidget> popoverAt(StagedModel &staged, Route route)
{
    AppModel &model = staged.model();
    model.setNow(staged.clock().now());
    model.setRoute(route);
    auto root = std::make_unique<PopoverRoot>();
    zyEnvironment(root.get(), model);
    return root;
}

QString daysBack(StagedModel &staged, int days)
{
    return DayKey::of(staged.clock().now().addDays(-days));
}

// Two weeks of mornings at the desk: focus holds from nine, the afternoons slide towards
// YouTube by way of Slack, Wednesdays worst of all, and the deep work goes best a little later.
void stageTwoWeeks(StagedModel &staged)
{
    HistoryFile file;
    for (int back = 0; back < 14; ++back) {
        const QString key = daysBack(staged, back);
        const QDate date = *DayKey::parse(key);
        if (date.dayOfWeek() > 5)
            continue;
        const bool wednesday = date.dayOfWeek() == 3;
        DayStats day;
        day.hourFocus = { { "9", 2700 }, { "10", 2400 }, { "11", 1800 }, { "14", 1500 }, { "15", 900 } };
        day.hourDrift = { { "9", 120 }, { "10", 300 }, { "11", 400 }, { "14", 600 }, { "15", wednesday ? 1500 : 700 } };
        day.deepFocus = { { "10", 1800 }, { "11", 1500 } };
        day.deepDrift = { { "10", 60 }, { "11", 30 } };
        day.focusSeconds = back < 7 ? 9300 : 7800;
        day.driftSeconds = wednesday ? 3000 : 2100;
        day.gateways = { { "Slack", 2 }, { "Mail", 1 } };
        DistractionStat youtube;
        youtube.count = 3;
        youtube.seconds = 900;
        day.distractions = { { "YouTube", youtube } };
        file.days.insert(key, day);
    }
    staged.model().history().setFile(file);
}

Unlock unlock(StagedModel &staged, const QString &id, int daysAgo, std::optional<QString> detail = std::nullopt)
{
    return Unlock { id, staged.clock().now().addDays(-daysAgo), detail };
}

Debt debt(const QString &forfeit, int daysAgo, StagedModel &staged)
{
    return Debt { QUuid::createUuid(), forfeit, daysBack(staged, daysAgo), 6, false };
}

} // namespace

// Pictures of the patterns page, the trophy cabinet, the stakes banner and the session rewards.
QList<Shot> PatternShots::shots()
{
    return {
        { QStringLiteral("75-patterns"),
            [](StagedModel &staged) {
                staged.settings().setStoredTaskKinds(true);
                stageTwoWeeks(staged);
                return popoverAt(staged, Route::patterns);
            } },
        { QStringLiteral("76-patterns-not-enough"),
            [](StagedModel &staged) {
                HistoryFile file;
                DayStats today;
                today.focusSeconds = 1500;
                today.hourFocus = { { "9", 1500 } };
                file.days.insert(daysBack(staged, 0), today);
                staged.model().history().setFile(file);
                return popoverAt(staged, Route::patterns);
            } },
        { QStringLiteral("77-trophies"),
            [](StagedModel &staged) {
                ProgressFile progress;
                progress.unlocked = { unlock(staged, QStringLiteral("first"), 12),
                    unlock(staged, QStringLiteral("clean"), 12), unlock(staged, QStringLiteral("hatTrick"), 9),
                    unlock(staged, QStringLiteral("days3"), 3),
                    unlock(staged, QStringLiteral("boomerang"), 2, QStringLiteral("Back in 6 seconds from YouTube.")),
                    unlock(staged, QStringLiteral("earlyBird"), 1) };
                progress.streak = 4;
                progress.bestStreak = 7;
                for (int back = 1; back <= 3; ++back)
                    progress.days << daysBack(staged, back);
                staged.model().progress().setFile(progress);
                return popoverAt(staged, Route::trophies);
            } },
        { QStringLiteral("78-start-stakes"),
            [](StagedModel &staged) {
                staged.settings().setStoredStakes(true);
                ProgressFile progress;
                progress.debts = { debt(QStringLiteral("20 push-ups"), 2, staged),
                    debt(QStringLiteral("No coffee tomorrow"), 1, staged),
                    debt(QStringLiteral("Tidy the desk"), 0, staged) };
                staged.model().progress().setFile(progress);
                return popoverAt(staged, Route::main);
            } },
        { QStringLiteral("79-done-rewards"),
            [](StagedModel &staged) {
                AppModel &model = staged.model();
                staged.settings().setStoredAchievements(true);
                ProgressFile progress;
                progress.streak = 3;
                progress.bestStreak = 3;
                progress.unlocked
                    = { unlock(staged, QStringLiteral("hatTrick"), 0), unlock(staged, QStringLiteral("ironFocus"), 0) };
                model.progress().setFile(progress);
                CompletedSession done;
                done.task = QStringLiteral("Fix the budget calculation bug");
                done.minutes = 90;
                done.focusedSeconds = 5400;
                model.setLastCompleted(done);
                model.setPraiseSpoken(false);
                model.setPraiseLine(QStringLiteral("Ninety minutes. Who are you and what have you done with my user?"));
                model.setNewUnlocks(progress.unlocked);
                model.setPhase(Phase::complete);
                return popoverAt(staged, Route::main);
            } },
    };
}
