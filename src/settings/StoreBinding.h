#pragma once

#include "storage/SettingsStore.h"

#include <QAbstractButton>
#include <QSignalBlocker>

// Ties a control to one setting both ways: the control writes the store at once, and the
// store's change signal moves the control with its signals blocked, so nothing is written back.
// A value the control already shows is not written again.
namespace StoreBinding {

template<typename Value>
using Getter = Value (SettingsStore::*)() const;
template<typename Value>
using Setter = void (SettingsStore::*)(const Value &);
template<typename Value>
using Changed = void (SettingsStore::*)(Value);
template<typename Value>
using ChangedRef = void (SettingsStore::*)(const Value &);

inline void toggle(QAbstractButton *button, SettingsStore &store, Getter<bool> get, Setter<bool> set, Changed<bool> changed)
{
    button->setChecked((store.*get)());
    QObject::connect(button, &QAbstractButton::toggled, &store, [&store, get, set](bool on) {
        if ((store.*get)() != on)
            (store.*set)(on);
    });
    QObject::connect(&store, changed, button, [button](bool on) {
        const QSignalBlocker quiet(button);
        button->setChecked(on);
    });
}

// A list editor with setX(list) and an xEdited(list) signal.
template<typename Editor, typename Value>
void list(Editor *editor, void (Editor::*show)(const Value &), void (Editor::*edited)(const Value &),
    SettingsStore &store, Getter<Value> get, Setter<Value> set, ChangedRef<Value> changed)
{
    (editor->*show)((store.*get)());
    QObject::connect(editor, edited, &store, [&store, get, set](const Value &value) {
        if ((store.*get)() != value)
            (store.*set)(value);
    });
    QObject::connect(&store, changed, editor, [editor, show](const Value &value) { (editor->*show)(value); });
}

} // namespace StoreBinding
