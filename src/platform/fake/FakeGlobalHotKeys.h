#pragma once

#include "platform/GlobalHotKeys.h"

#include <QHash>
#include <QSet>

// Hot keys that the test grants, refuses and presses.
class FakeGlobalHotKeys : public GlobalHotKeys
{
    Q_OBJECT

public:
    struct Combo
    {
        quint32 keyCode = 0;
        quint32 modifiers = 0;
        bool operator==(const Combo &) const = default;
    };

    bool installHandler() override
    {
        ++installs;
        installed = installed || installWorks;
        return installed;
    }
    bool grab(quint32 id, quint32 keyCode, quint32 modifiers) override
    {
        const Combo combo{keyCode, modifiers};
        if (refused.contains(keyCode << 16 ^ modifiers))
            return false;
        for (const Combo &held : std::as_const(grabs)) {
            if (held == combo)
                return false; // held already: the desktop refuses a second grab
        }
        grabs.insert(id, combo);
        return true;
    }
    void release(quint32 id) override { grabs.remove(id); }

    // Refuses this combination from now on, as if another program held it.
    void refuse(quint32 keyCode, quint32 modifiers) { refused.insert(keyCode << 16 ^ modifiers); }
    // The id that holds the combination, 0 for none.
    quint32 holder(quint32 keyCode, quint32 modifiers) const
    {
        for (auto it = grabs.cbegin(); it != grabs.cend(); ++it) {
            if (it.value() == Combo{keyCode, modifiers})
                return it.key();
        }
        return 0;
    }
    // Presses the combination: the handler hears of it only when it is held and hooked up.
    bool press(quint32 keyCode, quint32 modifiers)
    {
        const quint32 id = holder(keyCode, modifiers);
        if (!installed || id == 0)
            return false;
        emit pressed(id);
        return true;
    }

    bool installWorks = true;
    bool installed = false;
    int installs = 0;
    QHash<quint32, Combo> grabs;
    QSet<quint32> refused;
};
