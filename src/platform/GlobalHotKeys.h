#pragma once

#include <QObject>

#include <memory>

// Key combinations that fire while any application is in front. Combos come in their stored
// form (a stored key code and a mask: 0x100 Ctrl, 0x800 Alt, 0x200 Shift, 0x1000 Super); the
// caller numbers its registrations.
class GlobalHotKeys : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~GlobalHotKeys() override = default;

    // Hooks the key presses up; true once that is done (and from then on). False where global
    // keys cannot be had at all (Wayland, no X server): every registration then fails too.
    virtual bool installHandler() = 0;
    // Takes the combination for `id`; false when the desktop refuses it (another program holds
    // it) or the key has no place on this keyboard. Nothing is held after a refusal.
    virtual bool grab(quint32 id, quint32 keyCode, quint32 modifiers) = 0;
    // Gives the combination of `id` back at once; an unknown id is ignored.
    virtual void release(quint32 id) = 0;

    // The X11 keys on Zy's own connection; on Wayland a layer that refuses everything.
    static std::unique_ptr<GlobalHotKeys> create();

signals:
    // A registered combination was pressed. Emitted from inside the event handling: receivers
    // must not run the action there.
    void pressed(quint32 id);
};
