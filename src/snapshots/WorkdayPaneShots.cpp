#include "snapshots/Shots.h"

#include "app/Environment.h"
#include "app/WindowManager.h"
#include "settings/ExtrasPane.h"
#include "settings/SettingsView.h"
#include "settings/WorkdayPane.h"
#include "snapshots/StagedModel.h"
#include "storage/ProgressStore.h"
#include "storage/SettingsStore.h"

#include <QVBoxLayout>

namespace {

// The settings window on one pane, at the size it opens at.
std::unique_ptr<QWidget> window(StagedModel &staged, SettingsPane pane)
{
    AppModel &model = staged.model();
    model.setSettingsPane(pane);
    auto frame = std::make_unique<QWidget>();
    frame->setAutoFillBackground(true);
    frame->setFixedSize(WindowManager::settingsSize);
    auto *layout = new QVBoxLayout(frame.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *view = new SettingsView(model, frame.get());
    layout->addWidget(view);
    zyEnvironment(view, model);
    return frame;
}

// A whole pane form at the width the window gives it, every section visible at once.
std::unique_ptr<QWidget> wholeForm(StagedModel &staged, QWidget *form)
{
    auto frame = std::make_unique<QWidget>();
    frame->setAutoFillBackground(true);
    frame->setFixedWidth(WindowManager::settingsSize.width() - 200);
    auto *layout = new QVBoxLayout(frame.get());
    layout->setContentsMargins(28, 22, 28, 22);
    form->setParent(frame.get());
    layout->addWidget(form);
    zyEnvironment(frame.get(), staged.model());
    // Wrapped lines need the height for this width, which the plain size hint falls short of.
    frame->ensurePolished();
    layout->activate();
    const int height = frame->heightForWidth(frame->width());
    if (height > 0)
        frame->setFixedHeight(height);
    return frame;
}

void workHoursOn(SettingsStore &settings)
{
    settings.setStoredWorkHours(true);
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
            [](StagedModel &staged) { return window(staged, SettingsPane::workday); } },
        { QStringLiteral("settings-workday-hours"),
            [](StagedModel &staged) {
                workHoursOn(staged.settings());
                return wholeForm(staged, new WorkdayPane(staged.model()));
            } },
        { QStringLiteral("settings-workday-day-off"),
            [](StagedModel &staged) {
                workHoursOn(staged.settings());
                staged.settings().setLunchBreak(false);
                staged.settings().setStoredCalendarSync(false);
                staged.model().takeDayOff();
                staged.model().applyFocusFilter(false, true);
                return wholeForm(staged, new WorkdayPane(staged.model()));
            } },
        { QStringLiteral("settings-extras"), [](StagedModel &staged) { return window(staged, SettingsPane::extras); } },
        { QStringLiteral("settings-extras-all-on"),
            [](StagedModel &staged) {
                extrasOn(staged);
                return wholeForm(staged, new ExtrasPane(staged.model()));
            } },
    };
}
