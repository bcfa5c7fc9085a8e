#pragma once

#include "snapshots/Shots.h"

#include <QList>
#include <QString>

class QWidget;

// The screenshot run: renders the program's screens into numbered PNG files in a folder and
// returns; the caller then quits. It never shows a window and never touches the user's own
// settings or stores. The staged run (StagedRun.h) draws the main road on one model; the
// companion's drawings and each area's variants follow, each on a fresh model.
namespace Snapshotter {

// Makes the folder when missing and writes every picture into it. The answer is what went wrong,
// in one line (the folder cannot be made, a file cannot be written), or empty when every picture
// was written. A file that cannot be written does not stop the others. `written`, when given,
// receives every picture's name (without ".png") in the order they were drawn.
QString run(const QString &directory, QStringList *written = nullptr);

// The pictures of every area built on a staged model, in the run's order (the companion's own
// drawings come before them and need no model).
QList<QList<Shot>> areas();

// Draws one widget at the size it asks for, on a transparent ground, into a PNG file. False when
// the file could not be written.
bool render(QWidget &view, const QString &file);

}
