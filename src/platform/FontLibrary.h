#pragma once

#include <functional>

class QObject;

// The system's font library, which Qt asks for every font. It reads the font folders and its
// configuration in the user's home (~/.local/share/fonts, ~/.fonts, ~/.config/fontconfig) and
// looks for the cache of every font folder, the system's included, in each of the user's cache
// folders (~/.cache/fontconfig, ~/.fontconfig): two looks at the home per font folder. Left to
// itself, it looks at them all again on the thread that asks for a font once its rescan
// interval has passed (30 s on Debian): with a slow home, the main thread would wait for the
// disk at start and again and again while Zy runs.
namespace FontLibrary {

// Starts reading the font folders and configuration on a thread of its own, once, and returns
// at once; the reading switches the library's periodic look at them off for the rest of the run
// (a font installed while Zy runs shows after a restart). Main thread, once the application
// object is made and the environment no longer changes: the reading reads it.
void readInBackground();

// Waits until that reading is done; without one started, reads now on this thread. Called
// before the first font is used: the library must not be read twice at once.
void settle();

// Whether that reading is done, so that a font can be used without waiting.
bool isRead();

// Runs `then` on the main thread once the reading is done: at once when it is, later from the
// event loop otherwise; never once `receiver` is gone. For work that needs fonts and can wait,
// so that the event loop goes on meanwhile. Main thread.
void whenRead(QObject *receiver, std::function<void()> then);

// Whether the library still looks at its folders again by itself (tests).
bool rescans();

} // namespace FontLibrary
