#pragma once

class QWidget;

// Marks a widget as decoration that screen readers skip: it reports itself invisible and
// without a name, so only the element it decorates is read.
void hideFromAccessibility(QWidget *widget);
bool isHiddenFromAccessibility(const QWidget *widget);
