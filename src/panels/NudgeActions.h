#pragma once

#include "companion/Voice.h"
#include "engine/SessionRecords.h"

#include <QDateTime>
#include <QString>

class AppModel;
class PaperField;
class QVBoxLayout;
class QWidget;

// What the nudge cards share beyond their frame: the answers the model has no single action
// for, the blank test of their buttons and the field bound to the model's nudge text.
namespace NudgeActions {

// Spaces and tabs trimmed from both ends leave nothing. Line breaks count as text: a field
// holding one is not blank.
bool blank(const QString &text);

// "Later" and "Not now" on the workday cards: no offer or drift question for half an hour, the
// workday counters start from zero, and the card goes.
void notNow(AppModel &model);
// The popover on a page, when the status item is still there; nothing otherwise.
void openPopover(AppModel &model, Route route);

// The model's time; its clock's before the first heartbeat.
QDateTime now(const AppModel &model);

// The voice in force: the personality of the day and the profanity setting.
Voice voice(const AppModel &model);

// Keeps the field and the model's nudge text the same both ways: typing writes the model, and a
// new text from the model (a new nudge) replaces the field's.
void bindNudgeText(PaperField *field, AppModel &model);

// Adds a control `above` points under what is already in the card's content.
void addRow(QVBoxLayout *content, QWidget *row, int above);

} // namespace NudgeActions
