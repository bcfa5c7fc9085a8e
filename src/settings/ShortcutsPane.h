#pragma once

#include "storage/KeyCombo.h"

#include <QList>
#include <QWidget>

class AppModel;
class QLabel;
class QPushButton;
class ReadingStop;
class ShortcutRow;

// The Shortcuts pane: one recorder row per global action, the keys that work inside the
// program, whether other programs may drive it, and the way back to the factory shortcuts.
// Everything it shows lives in the settings store; the rows' notes last as long as the pane.
// What changes nothing (the card key, the help under the recorders, the keys inside ZU!, the
// automation status) is still a stop of Tab each, read as text, so a walk by Tab says it all.
class ShortcutsPane : public QWidget
{
    Q_OBJECT

public:
    explicit ShortcutsPane(AppModel &model, QWidget *parent = nullptr);

    struct FixedShortcut
    {
        QString title;
        QString keys;
    };
    // The keys inside the program, in the order the pane lists them.
    static const QList<FixedShortcut> &fixedShortcuts();

    // The rows in case order.
    const QList<ShortcutRow *> &rows() const { return m_rows; }
    ShortcutRow *row(ShortcutAction action) const;
    QLabel *automationStatus() const { return m_automation; }
    QPushButton *restoreButton() const { return m_restore; }
    // The card key's row: its keys and the line under its name.
    QLabel *cardKeyLabel() const { return m_cardKey; }
    QLabel *cardKeyNote() const { return m_cardKeyNote; }
    // The stops of Tab that change nothing, in the pane's order.
    QList<ReadingStop *> readingStops() const;

private:
    void follow();

    AppModel &m_model;
    QList<ShortcutRow *> m_rows;
    QLabel *m_automation = nullptr;
    QPushButton *m_restore = nullptr;
    QLabel *m_cardKey = nullptr;
    QLabel *m_cardKeyNote = nullptr;
    ReadingStop *m_cardKeyRow = nullptr;
    ReadingStop *m_automationRow = nullptr;
    // The line under the automation status, which its stop reads after the status.
    QLabel *m_automationHelp = nullptr;
};
