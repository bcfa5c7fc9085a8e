#pragma once

#include <QAccessible>

class QWidget;

// Gives a widget of Zy's own drawing the role a screen reader should announce (a trophy's row is
// text, the receipt a picture) instead of the nameless "filler" every plain widget reads as.
// Its name and description stay the widget's own.
void setAccessibleRole(QWidget *widget, QAccessible::Role role);
