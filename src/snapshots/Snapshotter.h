#pragma once

#include <QString>

class QWidget;

// The screenshot run: renders the program's screens into numbered PNG files in a folder and
// returns; the caller then quits. It never shows a window and never touches the user's own
// settings or stores. For now it renders the companion's drawings; the other screens join as
// they are built.
namespace Snapshotter {

void run(const QString &directory);

// Draws one widget at the size it asks for, on a transparent ground, into a PNG file. A file
// that cannot be written is skipped without a word; the run goes on.
void render(QWidget &view, const QString &file);

}
