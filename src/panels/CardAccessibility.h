#pragma once

#include "storage/KeyCombo.h"

#include <functional>

class QString;
class QWidget;

// What a screen reader meets in a card panel (the intervention, break and nudge cards) and in a
// bubble ("hmm.", a poke, an egg): the panel itself is a notification whose name is its words.
// A screen reader speaks a notification the moment it shows, without the keyboard going there
// (the card never takes it), and names it again when the user reaches it.
namespace CardAccessibility {

// Makes every card and bubble panel a notification from now on; once is enough.
void install();
// The card's text as it reads: its labels and the elements read as one, top to bottom, whole
// (a label cut with "…" gives its full text), each a sentence, without its controls, its header
// (eyes and wordmark) and the decoration screen readers skip. A "·" between two parts of a line
// reads as a comma: a screen reader would say "middle dot".
QString textOf(const QWidget *root);
// A line as a screen reader should say it: each "·" between parts a comma.
QString spoken(const QString &line);
// Marks an element that takes the keyboard yet whose name is the card's own words (a trophy's
// card, which is its own way to put it away): textOf reads it rather than skip it as a control.
void readAsWords(QWidget *element);
// Tells screen readers the name a card or bubble panel is about to show under: they may keep
// the name it had when it last showed. Called before the panel shows.
void renamed(QWidget *panel);
// Tells screen readers again that a panel up already has come, with new words (a firmer card in
// place of the Caught card). A panel that was hidden says so by showing.
void announce(QWidget *panel);
// What a card's description tells a screen reader: the card key as it is bound ("Press
// Ctrl+Alt+Z to answer from the keyboard."), or nothing while one of the user's shortcuts has its
// keys, which then reach no card.
QString keyHint(const ShortcutMap &shortcuts);
// Hears every announce() as well, in-process and off screen.
void setListener(std::function<void(QWidget *panel)> listener);

} // namespace CardAccessibility
