#pragma once

#include "engine/AppModel.h"
#include "settings/SettingsPane.h"

#include <QString>
#include <QWidget>

#include <memory>

class StagedModel;

// The views the pictures are made of, built the way the program builds them, on a staged model.
namespace ShotViews {

// The popover's root as the tray item builds it.
std::unique_ptr<QWidget> popover(StagedModel &staged);
// The popover's root on `route`, the model's time set to the staged clock's.
std::unique_ptr<QWidget> popoverAt(StagedModel &staged, Route route);
// The intervention panel showing `kind`, presented as the model presents it.
std::unique_ptr<QWidget> intervention(StagedModel &staged, InterventionKind kind);
std::unique_ptr<QWidget> hintBubble(StagedModel &staged);
// Quick capture with `text` typed, after Return when `confirmed`; the capture state belongs to
// the view.
std::unique_ptr<QWidget> capture(StagedModel &staged, const QString &text, bool confirmed, bool startsSession);
std::unique_ptr<QWidget> breakReminder(StagedModel &staged, int level, int minutes);
std::unique_ptr<QWidget> breakOver(StagedModel &staged);
std::unique_ptr<QWidget> sessionDone(StagedModel &staged);
// The nudge panel showing whatever nudge the model shows.
std::unique_ptr<QWidget> nudge(StagedModel &staged);
// The onboarding flow on `step` (0 the first).
std::unique_ptr<QWidget> onboarding(StagedModel &staged, int step);
// The settings window's content on a pane, at the size the window opens at.
std::unique_ptr<QWidget> settingsWindow(StagedModel &staged, SettingsPane pane);
// A pane's whole form in a frame of the given size, on the window's ground.
std::unique_ptr<QWidget> paneForm(StagedModel &staged, QWidget *form, const QSize &frame);

} // namespace ShotViews
