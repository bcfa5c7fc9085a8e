#include "snapshots/Shots.h"

#include "app/Environment.h"
#include "app/WindowManager.h"
#include "settings/OnboardingView.h"
#include "settings/SettingsView.h"
#include "snapshots/StagedModel.h"

#include <QVBoxLayout>

// The two windows' contents as their windows first show them, drawn here rather than through
// the window manager, which would put real windows on screen.
namespace {

// The settings window's content on a pane, on the window's own ground at the size it opens at.
std::unique_ptr<QWidget> settingsWindow(StagedModel &staged, SettingsPane pane)
{
    AppModel &model = staged.model();
    model.setSettingsPane(pane);
    auto window = std::make_unique<QWidget>();
    window->setAutoFillBackground(true);
    window->setFixedSize(WindowManager::settingsSize);
    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *view = new SettingsView(model, window.get());
    layout->addWidget(view);
    zyEnvironment(view, model);
    return window;
}

} // namespace

QList<Shot> WindowShots::shots()
{
    return {
        { QStringLiteral("settings-about"),
            [](StagedModel &staged) { return settingsWindow(staged, SettingsPane::about); } },
    };
}
