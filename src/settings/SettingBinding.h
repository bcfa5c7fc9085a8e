#pragma once

#include "storage/SettingsStore.h"

#include <QAbstractButton>
#include <QSignalBlocker>

// Ties a control to one setting in both directions. The store's change redraws the control with
// its signals blocked, so a value the store sent is never written back; a control's change is
// written only when it differs from the stored value.
namespace SettingBinding {

template <typename Signal>
void check(QAbstractButton *box, SettingsStore &store, bool (SettingsStore::*get)() const,
    void (SettingsStore::*set)(const bool &), Signal changed)
{
    const auto show = [box, &store, get] {
        const QSignalBlocker blocker(box);
        box->setChecked((store.*get)());
    };
    show();
    QObject::connect(&store, changed, box, show);
    QObject::connect(box, &QAbstractButton::toggled, &store, [&store, get, set](bool on) {
        if ((store.*get)() != on)
            (store.*set)(on);
    });
}

} // namespace SettingBinding
