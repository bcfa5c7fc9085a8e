#pragma once

#include <QStringList>

#include <functional>

class QFileDialog;
class QObject;
class QWidget;

// Zy's file dialogs, opened so that the main thread never waits on the disk for them. The folder
// a dialog starts in may stand on a slow file system (a home on NFS or sshfs), and Qt's dialog
// looks at it, its parents and its side bar's places on the main thread before it shows. So the
// folders a dialog may start in are looked at on another thread first, in order; the dialog
// starts in the first that answered quickly (else at the root of the file system), its side bar
// offers that folder alone, and it opens without an event loop of its own: whatever opened it
// (a click, a switch toggled through the accessibility bus) returns at once.
namespace FileDialogs {

// A look at a folder (three calls, as the dialog's own first ones) that took longer than this
// stands on a disk too slow for the main thread: the dialog makes some five calls there on the
// main thread as it opens.
constexpr int answerMs = 100;
// How long all the looks have together before the dialog opens at the root.
constexpr int lookMs = 1500;

// Looks for the dialog's start among `folders()` (worked out on the other thread: finding them
// may read the user's files), then asks `make` for the dialog with that start, makes it one of
// Zy's and opens it, modal to its window. `done` hears the chosen files when it closes (none
// when cancelled). Nothing opens, and nothing is heard, once `context` is gone. A dialog whose
// start is worth a longer look gives its own `answerWithinMs`.
void open(QObject *context, std::function<QStringList()> folders,
    std::function<QFileDialog *(const QString &start)> make, std::function<void(const QStringList &chosen)> done,
    int answerWithinMs = answerMs);

// Qt's dialog resolves names against the process's working folder on the main thread as it is
// made (the folder it shows before its start is set, a proposed file name), and a program the
// desktop starts works in the home. Zy names every file by its whole path, so its working folder
// is the root: called once at start, on the main thread.
void leaveTheWorkingFolder();

} // namespace FileDialogs
