#pragma once

class QKeyEvent;
class QWidget;

// Return and the keypad's Enter on Zy's own buttons. Qt's buttons take Space only and pass
// Return up to their container; a container that has an action of its own for Return (a
// screen's main button, a form's save) asks here first, so the button or choice that has the
// keyboard is pressed as Space or a click would press it.
namespace EnterKey {

// Return or the keypad's Enter, with no modifier but the keypad's.
bool is(const QKeyEvent *event);

// Presses the button or choice inside `within` that has the keyboard, when `event` is Return or
// Enter; true when one was pressed (the event is then accepted).
bool pressFocusedButton(QWidget *within, QKeyEvent *event);

} // namespace EnterKey
