/*
 * Lists the pictures of two settings panes, each as a name paired with a function that stages a
 * model and draws it. Building the list draws nothing; the staging runs only when a caller invokes
 * a function with its StagedModel. The plain pictures go through PaneShots::window with the
 * settings untouched, while the others first change settings or progress and then hand a new pane
 * to PaneShots::wholeForm.
 */
#include "snapshots/Shots.h"

#include "app/WindowManager.h"
#include "companion/views/Environment.h"
#include "settings/ExtrasPane.h"
#include "settings/SettingsView.h"
#include "settings/WorkdayPane.h"
#include "snapshots/PaneShots.h"
#include "snapshots/StagedModel.h"
#include "storage/ProgressStore.h"
#include "storage/SettingsStore.h"

#include <QVBoxLayout>

namespace {

void workHoursOn(SettingsStore &settings)
{
    settings.setStoredWorkHours(true);
    // Times of day are minutes after midnight: 8 * 60 + 30 = 510 is 08:30, and the end, 17 * 60 =
    // 1020, is 17:00.
    settings.setWorkStart(8 * 60 + 30);
    settings.setWorkEnd(17 * 60);
    settings.setLunchBreak(true);
    settings.setStoredFocusFilter(true);
    settings.setStoredCalendarSync(true);
}

void extrasOn(StagedModel &staged)
{
    SettingsStore &settings = staged.settings();
    settings.setSurprises(true);
    settings.setStoredPraise(true);
    settings.setStoredLivelyEyes(true);
    settings.setStoredAchievements(true);
    settings.setReceipt(true);
    settings.setStoredStakes(true);
    settings.setStoredAmbient(AmbientSound::brown);
    ProgressStore &progress = staged.model().progress();
    ProgressFile file;
    file.streak = 4;
    file.bestStreak = 9;
    // Set before the trophy and the catch are added, because this file is filled with the two
    // streak values and carries neither of them.
    progress.setFile(file);
    progress.grant(QStringLiteral("first"), std::nullopt, staged.clock().now());
    progress.noteCatch(3, 3, QStringLiteral("20 push-ups"), QStringLiteral("2026-03-06"));
}

} // namespace

// Pictures of the workday and extras panes.
QList<Shot> WorkdayPaneShots::shots()
{
    return {
        { QStringLiteral("settings-workday"),
            [](StagedModel &staged) { return PaneShots::window(staged, SettingsPane::workday); } },
        { QStringLiteral("settings-workday-hours"),
            [](StagedModel &staged) {
                workHoursOn(staged.settings());
                return PaneShots::wholeForm(staged, new WorkdayPane(staged.model()));
            } },
        { QStringLiteral("settings-workday-day-off"),
            [](StagedModel &staged) {
                workHoursOn(staged.settings());
                // Must come after workHoursOn, which switches both the lunch break and calendar
                // sync on.
                staged.settings().setLunchBreak(false);
                staged.settings().setStoredCalendarSync(false);
                staged.model().takeDayOff();
                staged.model().applyFocusFilter(false, true);
                return PaneShots::wholeForm(staged, new WorkdayPane(staged.model()));
            } },
        { QStringLiteral("settings-extras"), [](StagedModel &staged) { return PaneShots::window(staged, SettingsPane::extras); } },
        { QStringLiteral("settings-extras-all-on"),
            [](StagedModel &staged) {
                extrasOn(staged);
                return PaneShots::wholeForm(staged, new ExtrasPane(staged.model()));
            } },
    };
}
