#pragma once

class QComboBox;

// A combo box's choice, whichever way the user makes it. The forms act on `activated`, which a
// click or the keyboard sends, never the store moving the box (setCurrentIndex). A screen reader
// chooses otherwise: it selects a row of the box's list on the accessibility bus, with the list
// closed, which on its own moves nothing. followList() makes that selection a choice: the box
// moves to the row and sends `activated` as a click would. The open list's own highlight (the
// pointer or the arrow keys going over its rows) chooses nothing until the user picks a row.
namespace ComboChoice {

void followList(QComboBox *box);

} // namespace ComboChoice
