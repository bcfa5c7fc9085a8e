#pragma once

#include <QString>

class QColor;

class QLabel;
class QVBoxLayout;
class QWidget;

// The few looks every settings form shares, on the desktop's own palette (the window follows
// the desktop's light or dark theme, unlike the companion's paper cards).
namespace FormStyle {

// Text drawn in the secondary style: the window text blended halfway toward the ground, so it
// reads as quieter in a light and a dark theme alike.
void makeSecondary(QWidget *widget);

// Relative luminance of a colour and the contrast ratio of two colours (1 to 21), as the
// accessibility guidelines compute them.
double luminance(const QColor &colour);
double contrastRatio(const QColor &a, const QColor &b);

// Gives a text its own colour in every colour group. Both text roles are set: a label on the
// window paints WindowText, one inside a section's box (on Base) paints Text.
void setTextColour(QWidget *widget, const QColor &colour);

// A button whose action cannot be undone: its title in the warning red.
void makeDestructive(QWidget *button);

// A label that shows its text as it is, never as rich text.
QLabel *plainLabel(const QString &text, QWidget *parent);

// An explanatory line under or beside a control: plain text, caption size, secondary style,
// wrapping to the form's width.
QLabel *caption(const QString &text, QWidget *parent);

// A section header above a group of rows: plain text, semibold.
QLabel *sectionHeader(const QString &text, QWidget *parent);

// A grouped section added to `column`: its header (when given) over a framed box on the
// palette's base colour, which holds the rows; the rows go into the returned layout. `box`,
// when given, receives the whole section (header and frame), to hide or dim it at once.
QVBoxLayout *groupedSection(QVBoxLayout *column, const QString &title, QWidget *parent, QWidget **box = nullptr);

// The framed box of a grouped section, with its rows' layout in `rows`.
QWidget *sectionFrame(QWidget *parent, QVBoxLayout **rows);

} // namespace FormStyle
