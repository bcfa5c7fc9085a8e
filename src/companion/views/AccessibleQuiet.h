#pragma once

// Keeps the changes of controls a screen reader has never seen off the accessibility bus. A
// settings pane, a popover screen or a card is built each time it comes, and every name, text,
// value and state its controls are given as they are made would otherwise reach the reader as a
// change, each one handled before what the user does next. A reader learns a control's name and
// state when it shows, so nothing is lost; a control shown once keeps all its changes on the bus,
// hidden or not, since a reader may keep what it read of it.
// Installed once, before any window is made (main does it first thing).
void keepUnseenChangesQuiet();
