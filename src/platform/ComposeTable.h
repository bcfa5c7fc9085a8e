#pragma once

#include <QString>

// The compose table (dead keys, Compose sequences) Qt's input context loads on the first key
// press in a Zy window, on the main thread. The library it asks reads the user's own table first
// (`$XDG_CONFIG_HOME/XCompose`, `~/.XCompose`), in the home, which may stand on a slow disk, and
// only then the system's table for the locale. So Zy names the table itself: a file outside the
// home that holds the user's table, read on another thread, or else the locale's.
namespace ComposeTable {

// Points XCOMPOSEFILE at Zy's copy of the table (in XDG_RUNTIME_DIR) and starts copying the
// user's own into it, on another thread. Left as it is when XCOMPOSEFILE is set already or there
// is no runtime folder. Main thread, while Zy is still one thread: it changes the environment.
void prepare();

// Zy's copy for the runtime folder `runtime`.
QString copyPath(const QString &runtime);

} // namespace ComposeTable
