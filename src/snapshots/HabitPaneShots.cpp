#include "snapshots/Shots.h"

#include "app/Environment.h"
#include "app/WindowManager.h"
#include "settings/AllowedWindowsEditor.h"
#include "settings/CoachingPane.h"
#include "settings/SettingsView.h"
#include "settings/StartingPane.h"
#include "snapshots/StagedModel.h"

#include <QVBoxLayout>

namespace {

// The settings window's content on a pane, at the size the window opens at.
std::unique_ptr<QWidget> window(StagedModel &staged, SettingsPane pane)
{
    AppModel &model = staged.model();
    model.setSettingsPane(pane);
    auto ground = std::make_unique<QWidget>();
    ground->setAutoFillBackground(true);
    ground->setFixedSize(WindowManager::settingsSize);
    auto *layout = new QVBoxLayout(ground.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *view = new SettingsView(model, ground.get());
    layout->addWidget(view);
    zyEnvironment(view, model);
    return ground;
}

// A whole form at its full height, on the window's ground, where the window would scroll.
std::unique_ptr<QWidget> fullForm(StagedModel &staged, QWidget *form)
{
    auto ground = std::make_unique<QWidget>();
    ground->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(ground.get());
    layout->setContentsMargins(28, 22, 28, 22);
    form->setParent(ground.get());
    layout->addWidget(form);
    ground->setFixedWidth(WindowManager::settingsSize.width() - 200);
    const int height = ground->heightForWidth(ground->width());
    ground->setFixedHeight(height > 0 ? height : ground->sizeHint().height());
    zyEnvironment(ground.get(), staged.model());
    return ground;
}

} // namespace

// Pictures of the starting and coaching panes, the preset picker and the allowed times.
QList<Shot> HabitPaneShots::shots()
{
    return {
        { QStringLiteral("settings-starting"),
            [](StagedModel &staged) { return window(staged, SettingsPane::starting); } },
        // A mix of no preset: the Simple segment with the custom line.
        { QStringLiteral("settings-starting-custom"),
            [](StagedModel &staged) {
                SettingsStore &settings = staged.settings();
                settings.apply(UsagePreset::workday);
                settings.setStoredDailyPlan(true);
                return window(staged, SettingsPane::starting);
            } },
        // The whole form with the links to copy.
        { QStringLiteral("settings-starting-links"),
            [](StagedModel &staged) {
                staged.settings().setStoredAllowAutomation(true);
                return fullForm(staged, new StartingPane(staged.settings()));
            } },
        { QStringLiteral("settings-starting-workday"),
            [](StagedModel &staged) {
                staged.settings().apply(UsagePreset::workday);
                return window(staged, SettingsPane::starting);
            } },
        { QStringLiteral("settings-coaching"),
            [](StagedModel &staged) { return window(staged, SettingsPane::coaching); } },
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
                return fullForm(staged, new CoachingPane(settings));
            } },
    };
}
