#include "snapshots/Shots.h"

#include "app/WindowManager.h"
#include "companion/views/Environment.h"
#include "settings/AllowedWindowsEditor.h"
#include "settings/CoachingPane.h"
#include "settings/SettingsView.h"
#include "settings/StartingPane.h"
#include "snapshots/PaneShots.h"
#include "snapshots/StagedModel.h"

#include <QVBoxLayout>

namespace {

} // namespace

// Pictures of the starting and coaching panes, the preset picker and the allowed times.
QList<Shot> HabitPaneShots::shots()
{
    return {
        { QStringLiteral("settings-starting"),
            [](StagedModel &staged) { return PaneShots::window(staged, SettingsPane::starting); } },
        // A mix of no preset: the Simple segment with the custom line.
        { QStringLiteral("settings-starting-custom"),
            [](StagedModel &staged) {
                SettingsStore &settings = staged.settings();
                settings.apply(UsagePreset::workday);
                settings.setStoredDailyPlan(true);
                return PaneShots::window(staged, SettingsPane::starting);
            } },
        // The whole form with the links to copy.
        { QStringLiteral("settings-starting-links"),
            [](StagedModel &staged) {
                staged.settings().setStoredAllowAutomation(true);
                return PaneShots::wholeForm(staged, new StartingPane(staged.settings()));
            } },
        { QStringLiteral("settings-starting-workday"),
            [](StagedModel &staged) {
                staged.settings().apply(UsagePreset::workday);
                return PaneShots::window(staged, SettingsPane::starting);
            } },
        { QStringLiteral("settings-coaching"),
            [](StagedModel &staged) { return PaneShots::window(staged, SettingsPane::coaching); } },
        // The whole coaching form at its full height, with the allowed times open and two slots.
        { QStringLiteral("settings-coaching-allowed-times"),
            [](StagedModel &staged) -> std::unique_ptr<QWidget> {
                SettingsStore &settings = staged.settings();
                settings.apply(UsagePreset::coach);
                settings.setStoredAllowedWindowsOn(true);
                settings.setStuckMinutes(10);
                const QList<AllowedWindowsEditor::Target> targets
                    = AllowedWindowsEditor::targets(settings.distractingDomains(), settings.distractingApps());
                AllowedWindow lunch = AllowedWindowsEditor::newSlot(targets, QUuid::createUuid());
                AllowedWindow evening = AllowedWindowsEditor::newSlot({ targets.first() }, QUuid::createUuid());
                evening.start = 18 * 60;
                evening.end = 19 * 60 + 15;
                settings.setAllowedWindows({ lunch, evening });
                return PaneShots::wholeForm(staged, new CoachingPane(settings));
            } },
    };
}
