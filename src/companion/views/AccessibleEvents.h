#pragma once

// What of Qt's accessibility events reaches the accessibility bus, and so a screen reader. One
// handler stands in front of Qt's bridge; an event passes its two rules in this order, and what
// is left goes on to the bridge:
//
// 1. Unseen changes stay quiet. A settings pane, a popover screen or a card is built each time it
//    comes, and every name, text, value and state its controls are given as they are made would
//    otherwise reach the reader as a change, each one handled before what the user does next. A
//    widget that has never shown while the bus listened sends no name, description, value, state
//    or text change, and a widget that shows or hides only as part of an ancestor that shows or
//    hides sends no event of its own (notifications, alerts and tool tips always send theirs). A
//    reader learns a control's name and state when it shows, so nothing is lost; a control shown
//    once keeps all its changes on the bus, hidden or not, since a reader may keep what it read.
//
// 2. A text's own events (its caret, its selection, its text changed) go only with the focus.
//    Orca reads such an event some moments after it was sent, and when the text has the keyboard
//    by then it takes the event for the keyboard's arrival, silently, and drops the focus event
//    that follows as old news: a field filled as its screen was built, or selected as Tab entered
//    it, was reached without a word. A text's events reach the bus only while that text has the
//    keyboard as the bus was last told (its focus event has gone out); the reader hears the focus
//    first and reads the field's text, caret and selection from the field itself. A field's
//    context menu takes the focus the bus knows of to its items; as it closes, Qt gives the
//    keyboard back to the field with a focus event of its own, so the typing that follows goes.
//
// Installed once, before any window is made (main does it first thing).
void filterAccessibleEvents();
