#pragma once

#include <functional>

class QString;
class QWidget;

// What a screen reader meets in a card panel (the intervention, break and nudge cards): the
// panel itself is an alert whose name is the card's text, so it is read out when it appears and
// named when the user reaches it.
namespace CardAccessibility {

// Makes every card panel an alert from now on; once is enough.
void install();
// The card's text as it reads: its labels and the elements read as one, top to bottom, whole
// (a label cut with "…" gives its full text), without its controls, its header (eyes and
// wordmark) and the decoration screen readers skip.
QString textOf(const QWidget *root);
// Marks an element that takes the keyboard yet whose name is the card's own words (a trophy's
// card, which is its own way to put it away): textOf reads it rather than skip it as a control.
void readAsWords(QWidget *element);
// Says to the screen reader that the card panel shows a card: on its first show and whenever a
// new card replaces the one it showed.
void announce(QWidget *panel);
// Hears every announcement as well. The accessibility bus passes events on only while a screen
// reader listens, never off screen, so this is how a test hears them.
void setListener(std::function<void(QWidget *panel)> listener);

} // namespace CardAccessibility
