#pragma once

class QKeyEvent;
class QWidget;

// Return and the keypad's Enter on Zy's own buttons. Qt's buttons take Space only and pass
// Return up to their container. A screen with a main button follows Qt's dialogs: Return presses
// the push button that has the keyboard, and on a choice (which Space or a click chooses) or
// anywhere else it is the main button's key. A card has no main button: Return presses whatever
// button or choice has the keyboard, as Space would.
namespace EnterKey {

// Return or the keypad's Enter, with no modifier but the keypad's.
bool is(const QKeyEvent *event);

// Presses the button or choice inside `within` that has the keyboard, when `event` is Return or
// Enter; true when one was pressed (the event is then accepted).
bool pressFocusedButton(QWidget *within, QKeyEvent *event);

// The same for a push button only: a choice with the keyboard is left to the caller's main
// button, and false is returned.
bool pressFocusedPushButton(QWidget *within, QKeyEvent *event);

} // namespace EnterKey
