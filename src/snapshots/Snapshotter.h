#pragma once

#include <QString>

// The screenshot run: renders the program's screens from a staged, isolated model into numbered
// PNG files and returns; the caller then quits. The screens are not staged yet, so for now it
// writes nothing.
namespace Snapshotter {
void run(const QString &directory);
}
