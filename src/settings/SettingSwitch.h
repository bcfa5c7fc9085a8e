#pragma once

#include "storage/SettingsStore.h"

#include <QWidget>

class QCheckBox;
class QLabel;

// One feature switch of a settings form: a check box with its title and, under it, one
// secondary sentence saying what the switch does. bind() ties it to a Boolean setting: the user
// switching it (a click, Space, a screen reader's press or toggle) writes the store at once
// (only when the value differs), and the store's signal moves the box without the box writing
// anything back.
class SettingSwitch : public QWidget
{
    Q_OBJECT

public:
    SettingSwitch(const QString &title, const QString &description, QWidget *parent = nullptr);

    using Getter = bool (SettingsStore::*)() const;
    using Setter = void (SettingsStore::*)(const bool &);
    using Signal = void (SettingsStore::*)(bool);
    // The switch for the setting read by `get`, written by `set` and announced by `changed`.
    static SettingSwitch *bind(SettingsStore &store, Getter get, Setter set, Signal changed, const QString &title,
        const QString &description, QWidget *parent);

    QCheckBox *box() const { return m_box; }
    QLabel *description() const { return m_description; }
    void setDescription(const QString &text);
    bool isChecked() const;
    // Moves the box without announcing a switch.
    void follow(bool on);

signals:
    // The user switched the box, whichever way.
    void switched(bool on);

private:
    QCheckBox *m_box = nullptr;
    QLabel *m_description = nullptr;
};
