#pragma once

#include <QIcon>
#include <QString>

// Application icons by desktop-file id ("org.mozilla.firefox"), from the installed desktop
// entries. Only a valid id is looked up, never a path, and each id's answer is kept for the
// rest of the run, found or not.
namespace AppIcons {

// The entry's icon: its themed name, or the picture file it names by absolute path. Null when
// the id is not an id, no entry has it, or its icon cannot be found.
QIcon forId(const QString &id);

// Forgets the kept answers and reads the entries again (tests, after pointing XDG_DATA_* away).
void reset();

} // namespace AppIcons
