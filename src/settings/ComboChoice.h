#pragma once

class QComboBox;

// A combo box's choice, whichever way the user makes it, and what a screen reader hears of it.
namespace ComboChoice {

// The forms act on `activated`, which a click or the keyboard sends, never the store moving the
// box (setCurrentIndex). A screen reader chooses otherwise: it selects a row of the box's list
// on the accessibility bus, with the list closed, which on its own moves nothing. followList()
// makes that selection a choice: the box moves to the row and sends `activated` as a click
// would. The open list's own highlight (the pointer or the arrow keys going over its rows)
// chooses nothing until the user picks a row.
//
// It also has the box say its value. A reader takes a closed box's value from the row its list
// has selected, or else from the box's text; Qt gives the box neither, so the box reads as its
// label alone ("Default duration combo box"). The box's text is its shown value. A value changed
// by the arrow keys on the closed box is said as it changes (a reader speaks no change of a
// combo box's name, which is all Qt sends); a value picked in the open list is heard as the
// keyboard comes back to the box, and only then. The open list, as it takes the keyboard, says
// the row it stands on (the box's value) after its own name.
void followList(QComboBox *box);

} // namespace ComboChoice
