#include "snapshots/Shots.h"

#include "snapshots/ShotViews.h"

// The settings window's content on the About pane, drawn here rather than through the window
// manager, which would put a real window on screen. The window on General and the onboarding's
// first step are in the staged run.
QList<Shot> WindowShots::shots()
{
    return {
        { QStringLiteral("settings-about"),
            [](StagedModel &staged) { return ShotViews::settingsWindow(staged, SettingsPane::about); } },
    };
}
