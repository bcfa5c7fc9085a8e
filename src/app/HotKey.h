#pragma once

#include <QPointer>

#include <functional>
#include <memory>

class GlobalHotKeys;

// One system-wide hot key: made, it holds its combination; destroyed, it gives it back at once.
// Every HotKey of the process has its own number, counted from 1 and never used twice. A press
// runs the action from the event loop after the key handling returned, never inside it; a press
// whose HotKey is gone by then does nothing.
class HotKey
{
public:
    // Registers the combination (stored key code and mask) on `keys`. Null when the desktop
    // refuses it, or when the key handler cannot be hooked up (it is tried again next time).
    static std::unique_ptr<HotKey> create(
        GlobalHotKeys &keys, quint32 keyCode, quint32 modifiers, std::function<void()> action);
    ~HotKey();
    HotKey(const HotKey &) = delete;
    HotKey &operator=(const HotKey &) = delete;

    quint32 id() const { return m_id; }

private:
    HotKey(GlobalHotKeys &keys, quint32 id);
    static bool installHandlerIfNeeded(GlobalHotKeys &keys);

    QPointer<GlobalHotKeys> m_keys;
    quint32 m_id;
};
