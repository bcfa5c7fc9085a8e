#pragma once

#include "platform/AppInstance.h"
#include "sensing/ExternalCommand.h"

#include <QList>
#include <QString>
#include <QStringList>

// The five actions scripts, launchers and the zy command line may ask of the running Zy, and
// the one gate they all pass. (The same namespace holds the browsers' consent codes.)
namespace Automation {

// Why an action was refused: no model yet, or the user has not allowed automation.
QString refusal();
// Why an action was refused when the settings file could not be read: automation counts as
// off for the run, whatever the file says.
QString settingsNotRead();

// How long an action's answer waits for its saves: past it the change counts as made and is
// answered so, while the disk goes on with it. Well below the command line's 25 s
// (AppInstanceDBus::sendTimeoutMs), so that it hears this rather than that Zy does not answer,
// however loaded the machine.
inline constexpr int stillSavingAfterMs = 8000;

// Carries the command out when the live model exists and automation is allowed, and answers
// "" once what it changed is saved, done but still saving when the saves are not finished after
// `savingBoundMs`,
// and DataSafety::saveFailure when they failed before; otherwise does nothing and answers
// refusal() (settingsNotRead() when the settings could not be read) at once. A thought whose
// jar could not be saved is taken out of the jar again before the jar's failure is answered,
// whatever else failed after it, so that trying again keeps it once. A change answered as made
// stays: its save failing later is told to the user as any failed save is, and it is saved with
// the next change, so that a script trying again on any answer but success never doubles it.
void runCommand(const ExternalCommand &command, const AppInstance::Answer &answer);
void runCommandWithin(const ExternalCommand &command, const AppInstance::Answer &answer, int savingBoundMs);

struct Parameter
{
    QString title;
    // Minutes only: the default and the inclusive range.
    int defaultValue = 0;
    int low = 0;
    int high = 0;
};

struct Action
{
    ExternalCommand::Kind kind;
    QString title; // "Start a focus session"
    QString word; // the command-line subcommand: "start"
    QString shortTitle; // for launchers (the desktop file's actions); empty when not offered there
    QList<Parameter> parameters;
};

// In the order they are offered: start, go, break, stop, jar.
const QList<Action> &actions();

} // namespace Automation
