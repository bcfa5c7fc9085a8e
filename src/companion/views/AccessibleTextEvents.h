#pragma once

// A text's own events (its caret, its selection, its text changed) as a screen reader must get
// them: only from the text that has the keyboard. Orca reads such an event some moments after
// it was sent, and when the text has the keyboard by then it takes the event for the keyboard's
// arrival, silently, and drops the focus event that follows as old news: a field filled as its
// screen was built (the task field after "Back"), or selected as Tab entered it, was reached
// without a word. From now on a text's events reach the accessibility bus only while that text
// has the keyboard as the bus was last told (its focus event has gone out); the reader hears the
// focus first and reads the field's text, caret and selection from the field itself. Installed
// once, before any window is made (main does it first thing).
void keepTextEventsWithTheFocus();
