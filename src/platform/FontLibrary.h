#pragma once

// The system's font library, which Qt asks for every font. It reads the font folders and its
// configuration in the user's home (~/.local/share/fonts, ~/.fonts, ~/.config/fontconfig, its
// cache) and, left to itself, looks at them all again on the thread that asks for a font once
// its rescan interval has passed (30 s on Debian): with a slow home, the main thread would wait
// for the disk again and again while Zy runs.
namespace FontLibrary {

// Reads the font folders and configuration now, once (the user's fonts stay available), and
// switches the library's periodic look at them off for the rest of the run: a font installed
// while Zy runs shows after a restart. Main thread, before the first text is laid out.
void settle();

// Whether the library still looks at its folders again by itself (tests).
bool rescans();

} // namespace FontLibrary
