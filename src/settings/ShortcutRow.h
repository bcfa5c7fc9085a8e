#pragma once

#include "storage/KeyCombo.h"

#include <QPalette>
#include <QWidget>

#include <optional>

class AppModel;
class QLabel;
class QToolButton;
class ShortcutRecorder;

// One action of the Shortcuts pane's "From any app" section: its title, one line under it, and
// the recorder with a clear button. The line is the row's note while it has one (a refused
// combo, or where a moved combo came from, in orange), else the hot-key failure in red, else
// the action's description. The note lives as long as the row.
class ShortcutRow : public QWidget
{
    Q_OBJECT

public:
    ShortcutRow(ShortcutAction action, AppModel &model, QWidget *parent = nullptr);

    static QString title(ShortcutAction action);
    static QString description(ShortcutAction action);
    static constexpr const char *failureText = "Another app already owns that shortcut. Pick a different one.";

    ShortcutAction action() const { return m_action; }
    ShortcutRecorder *recorder() const { return m_recorder; }
    QToolButton *clearButton() const { return m_clear; }
    QLabel *subtitle() const { return m_subtitle; }
    std::optional<QString> note() const { return m_note; }

    // Binds the combo (none removes the binding) through the store, which takes it from any
    // other action; the note then names that action, or goes.
    void record(const std::optional<KeyCombo> &combo);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setNote(const std::optional<QString> &note);
    void follow();
    // The line under the title as the recorder's description, which a screen reader says with
    // it: Tab reaches the recorder, never the line.
    void describeRecorder();

    ShortcutAction m_action;
    AppModel &m_model;
    ShortcutRecorder *m_recorder = nullptr;
    QToolButton *m_clear = nullptr;
    QLabel *m_subtitle = nullptr;
    std::optional<QString> m_note;
    // The description's own secondary look, which the coloured lines start from.
    QPalette m_quiet;
};
