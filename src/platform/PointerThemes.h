#pragma once

#include <QString>

// The pointer's themes. Qt's X11 plugin loads each pointer shape through the X cursor library on
// the main thread, the first time a window shows it, and the library looks for the theme in the
// user's `~/.icons` first, in the home, which may stand on a slow disk. So Zy hands the library
// a folder of its own in that place: a link to each theme the user has there, made on another
// thread; the system's folders follow as the library's own list has them.
namespace PointerThemes {

// Points XCURSOR_PATH at Zy's folder of links (in XDG_RUNTIME_DIR), then the system's folders,
// and starts linking the user's themes into it on another thread. Left as it is when
// XCURSOR_PATH is set already or there is no runtime folder. Main thread, while Zy is still one
// thread: it changes the environment.
void prepare();

// Zy's folder of links for the runtime folder `runtime`.
QString linksFolder(const QString &runtime);

} // namespace PointerThemes
