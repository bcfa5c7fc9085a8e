#pragma once

#include <QString>

class QWidget;

// Lines drawn with a "·" between their parts ("Focused 1h · 3 sessions done · 2 breaks") as a
// screen reader should say them: a reader says the dot as "middle dot", so each one between
// parts reads as a comma and a lone one is dropped. The text on screen keeps its dots.
QString spokenText(const QString &line);

// Gives a widget that shows `shown` (a label, a link) the spoken form as its accessible name
// where the two differ, and no name of its own where they don't, so the widget's text is read.
void speakAs(QWidget *widget, const QString &shown);
