#pragma once

// Zy's windows and sections as a screen reader sorts them. A reader speaks a focus or state
// change only when the nearest ancestor that is a frame, dialog, window or alert is active, so:
// - a top-level window that is a plain widget (the settings and onboarding windows, the popover,
//   quick capture) is a frame under its title, with the state "active" while it has the
//   keyboard, where Qt would make it a nameless filler;
// - a framed box inside a window (a settings section) is a panel, where Qt would make it a
//   frame, which a reader takes for an inactive window and goes silent under.
// Installed once, before any window is made (main does it first thing).
void exposeWindowsToAccessibility();
