#include "snapshots/Shots.h"

#include "app/Environment.h"
#include "app/WindowManager.h"
#include "settings/AllowedWindowsEditor.h"
#include "settings/CoachingPane.h"
#include "settings/SettingsView.h"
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

} // namespace

// Pictures of the starting and coaching panes, the preset picker and the allowed times.
QList<Shot> HabitPaneShots::shots()
{
    return {
        { QStringLiteral("settings-starting"),
            [](StagedModel &staged) { return window(staged, SettingsPane::starting); } },
        // A mix of no preset: the Simple segment with the custom line, and the links to copy.
        { QStringLiteral("settings-starting-custom"),
            [](StagedModel &staged) {
                SettingsStore &settings = staged.settings();
                settings.apply(UsagePreset::workday);
                settings.setStoredDailyPlan(true);
                settings.setStoredAllowAutomation(true);
                return window(staged, SettingsPane::starting);
            } },
        { QStringLiteral("settings-starting-workday"),
            [](StagedModel &staged) {
                staged.settings().apply(UsagePreset::workday);
                return window(staged, SettingsPane::starting);
            } },
        { QStringLiteral("settings-coaching"),
            [](StagedModel &staged) { return window(staged, SettingsPane::coaching); } },
        // The whole coaching form at its full height, with the allowed times open and two windows.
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
                auto ground = std::make_unique<QWidget>();
                ground->setAutoFillBackground(true);
                auto *layout = new QVBoxLayout(ground.get());
                layout->setContentsMargins(28, 22, 28, 22);
                layout->addWidget(new CoachingPane(settings, ground.get()));
                ground->setFixedWidth(WindowManager::settingsSize.width() - 200);
                ground->setFixedHeight(ground->heightForWidth(ground->width()) > 0
                        ? ground->heightForWidth(ground->width())
                        : ground->sizeHint().height());
                zyEnvironment(ground.get(), staged.model());
                return ground;
            } },
    };
}
