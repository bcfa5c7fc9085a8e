#pragma once

#include "settings/SettingsPane.h"

class AppModel;
class QWidget;

namespace PaneForms {

// The form a pane shows under its heading, built for the settings window; null for a pane whose
// form is not written yet (the window then shows the heading alone).
QWidget *make(SettingsPane pane, AppModel &model, QWidget *parent);

} // namespace PaneForms
