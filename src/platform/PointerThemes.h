#pragma once

#include <QString>

#include <functional>

// The pointer's themes. Qt's X11 plugin loads each pointer shape through the X cursor library on
// the main thread, the first time a window shows it, and the library looks for the theme in the
// user's `~/.icons` first, in the home, which may stand on a slow disk. So Zy hands the library
// a folder of its own in that place: a link to each theme the user has there, made on another
// thread; the system's folders follow as the library's own list has them.
namespace PointerThemes {

// Points XCURSOR_PATH at Zy's folder of links in the runtime folder, then the system's folders,
// and answers the linking of the user's themes into it, to run on a thread of its own: it reads
// the home and touches no Qt. Left as it is, with nothing to run, when XCURSOR_PATH is set
// already, the runtime folder is not the user's own with mode 0700, or something other than Zy's
// folder stands at its name. Main thread, while Zy is still one thread: it changes the
// environment.
std::function<void()> prepare();

// Zy's folder of links for the runtime folder `runtime`.
QString linksFolder(const QString &runtime);

// The X resources the library also asks for (the pointer's theme and size), through Xlib, at the
// first shape. Xlib reads them the first time anything asks, on the asking thread: the X
// server's resource database, else ~/.Xdefaults, then ~/.Xdefaults-<host> (or $XENVIRONMENT),
// in the home. So Qt's X display is given at once the server's database alone, and what those
// files hold is added once another thread has read them: a shape loaded before then goes
// without it for the run. Main thread, once the application object is made; nothing without an
// X display, or when the display has its database already.
void readResourcesInBackground();

} // namespace PointerThemes
