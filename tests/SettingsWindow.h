#pragma once

#include "companion/views/Environment.h"
#include "engine/AppModel.h"
#include "settings/SettingsView.h"

#include <QTest>

// Shows a settings window as the launch opens it: in the environment the launch gives it, at the
// size it opens at. False when the window was not exposed in time.
inline bool showSettings(SettingsView &view, AppModel &model)
{
    zyEnvironment(&view, model);
    view.resize(780, 580);
    view.show();
    return QTest::qWaitForWindowExposed(&view);
}
