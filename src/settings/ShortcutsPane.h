#pragma once

#include "storage/KeyCombo.h"

#include <QList>
#include <QWidget>

class AppModel;
class QLabel;
class QPushButton;
class ShortcutRow;

// The Shortcuts pane: one recorder row per global action, the keys that work inside the
// program, whether other programs may drive it, and the way back to the factory shortcuts.
// Everything it shows lives in the settings store; the rows' notes last as long as the pane.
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

private:
    void follow();

    AppModel &m_model;
    QList<ShortcutRow *> m_rows;
    QLabel *m_automation = nullptr;
    QPushButton *m_restore = nullptr;
    QLabel *m_cardKey = nullptr;
    QLabel *m_cardKeyNote = nullptr;
};
