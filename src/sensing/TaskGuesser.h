#pragma once

#include "sensing/ActivitySnapshot.h"
#include "storage/PlanFile.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// What the user seems to be working on, as offered on the start screen and by the offer nudge.
// Never stored.
struct TaskGuess
{
    QString task;
    // Matched to a plan item or a recent task, rather than made up from the window.
    bool fromHistory = false;
    // The matched plan item, if any.
    std::optional<QUuid> planItemID;

    bool operator==(const TaskGuess &) const = default;
};

// Names the task from what is in front: a task the user already named (an open plan item, then
// a recent task) when the window mentions it, else a name made up from the project the window
// shows and the application or site. Pure functions over a few constant tables, keyed by app id.
// Each table lists an application under its reverse-DNS id as well as its package and Flatpak
// ids, so a window or a list naming any of them reads the same.
namespace TaskGuesser {

// Editors whose window titles name the project first ("MyApp — README.md").
const QSet<QString> &editorsProjectFirst();
// Editors whose window titles name the project second ("docs.md — myapp — Visual Studio Code").
const QSet<QString> &editorsProjectSecond();
// Terminals: their titles are commands and paths, never a project.
const QSet<QString> &terminals();
// The desktop itself and the shell's own surfaces: windows of their own with titles such as
// "Desktop", which are never a project.
const QSet<QString> &desktopShells();

// recent: the recent task names, newest first; plan: the plan items that may be matched, done
// or not, in plan order. Nothing when neither a known task nor a project can be read.
std::optional<TaskGuess> guess(
    const ActivitySnapshot &snapshot, const QStringList &recent, const QList<PlanItem> &plan);

} // namespace TaskGuesser
