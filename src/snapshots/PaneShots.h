#pragma once

#include "settings/SettingsPane.h"

#include <memory>

class AppModel;
class QWidget;
class SettingsView;
class StagedModel;

// The two ways the settings panes are pictured.
namespace PaneShots {

// The settings window on one pane, at the size it opens at; `shown`, when given, receives the
// window's view.
std::unique_ptr<QWidget> window(StagedModel &staged, SettingsPane pane, SettingsView **shown = nullptr);

// A whole pane form at the width the window gives it, every section visible at once, where the
// window would scroll. The frame takes the form.
std::unique_ptr<QWidget> wholeForm(StagedModel &staged, QWidget *form);
// The same, into a frame the caller made.
void fitForm(QWidget *frame, AppModel &model, QWidget *form);

} // namespace PaneShots
