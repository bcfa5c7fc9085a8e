#pragma once

class QWidget;

// Where the keyboard goes inside a card panel: its first control when the card key reaches it,
// and the new card when one takes the place of another that had the keyboard.
namespace CardFocus {

// The first control of `within` that Tab stops at, `within` itself included (a trophy's card is
// its own stop); null when there is none.
QWidget *firstStop(QWidget *within);

// Whether the keyboard is on `card` or on one of its controls now.
bool holds(const QWidget *card);

// Puts the keyboard on the first control of `card` (shown first if it is waiting to be).
void enter(QWidget *card);

} // namespace CardFocus
