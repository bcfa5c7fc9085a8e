#pragma once

#include <QString>

#include <functional>

// The compose table (dead keys, Compose sequences) Qt's input context loads on the first key
// press in a Zy window, on the main thread. The library it asks reads the user's own table first
// (`$XDG_CONFIG_HOME/XCompose`, `~/.XCompose`), in the home, which may stand on a slow disk, and
// only then the system's table for the locale. So Zy names the table itself: a file outside the
// home that holds the user's table, read on another thread, or else the locale's.
namespace ComposeTable {

// Points XCOMPOSEFILE at Zy's copy of the table in the runtime folder, holding the locale's
// table for now, and answers the copying of the user's own into it, to run on a thread of its
// own: it reads the home and touches no Qt. The variable names a descriptor Zy holds open on the
// copy (/proc/self/fd/N), so the library opens the file Zy made, never what stands at the name
// by the time of the first key press; the thread's new table takes that descriptor's place.
// Left as it is, with nothing to run, when XCOMPOSEFILE is set already, the runtime folder is not
// the user's own with mode 0700, something other than Zy's copy stands at its name, or there is
// no /proc. Main thread, while Zy is still one thread: it changes the environment.
std::function<void()> prepare();

// Zy's copy for the runtime folder `runtime`.
QString copyPath(const QString &runtime);

} // namespace ComposeTable
