#pragma once

#include <QList>
#include <QString>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;

// A grouped form: sections one under another, each an optional header over a framed box of
// rows, on the desktop's own palette.
namespace FormGroup {

// A form's outer column, to be put in the settings window's scroll area.
QWidget *form(QWidget *parent, QVBoxLayout **column);
// A form filling `pane` edge to edge; returns its column. `form`, when given, receives the
// form's widget, to parent rows to.
QVBoxLayout *fill(QWidget *pane, QWidget **form = nullptr);
// Adds a section to the column and returns the layout its rows go into. An empty header
// leaves the header out.
QVBoxLayout *section(QVBoxLayout *column, const QString &header);
// A switch with its title and, when given, a one-sentence secondary line under it.
QCheckBox *switchRow(
    QVBoxLayout *rows, const QString &objectName, const QString &title, const QString &secondary = QString());

// The list editors' remove button: the minus symbol in the secondary style, no chrome, named
// "Remove " and the entry for screen readers.
QToolButton *removeButton(const QString &entry, QWidget *parent);

// Puts `stops` in this order right before `next` in the Tab chain. A list editor's rows are made
// after its field and button, and a widget made later comes last in its window's chain.
void chainBefore(const QList<QWidget *> &stops, QWidget *next);

// The list editors' input row: a field with its placeholder and an "Add" button, enabled only
// while the text trimmed of spaces and tabs is not empty. Return in the field does what the
// button does; `add` gets the text, and the field is cleared after every attempt.
QWidget *inputRow(
    const QString &title, const QString &placeholder, std::function<void(const QString &)> add, QWidget *parent);

} // namespace FormGroup
