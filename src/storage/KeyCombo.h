#pragma once

#include "storage/EnumNames.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>
#include <Qt>

#include <memory>
#include <optional>

class KeyboardLayout;

// One global shortcut in its stored form: a virtual key code of the fixed key table
// (KeyPositions) and a modifier mask, in which 0x100 is the primary modifier (Ctrl), 0x800 Alt,
// 0x200 Shift and 0x1000 Super. The hot-key layer translates it for X11, so the settings file
// reads the same everywhere; everything shown names the keys in words.
struct KeyCombo
{
    static constexpr quint32 controlMask = 0x1000;
    static constexpr quint32 optionMask = 0x800;
    static constexpr quint32 shiftMask = 0x200;
    static constexpr quint32 commandMask = 0x100;

    quint32 keyCode = 0;
    quint32 modifiers = 0;

    bool operator==(const KeyCombo &) const = default;

    // {"keyCode": …, "modifiers": …}
    QJsonObject toJson() const;
    // Both members required, each an unsigned 32-bit whole number; other members are ignored.
    static std::optional<KeyCombo> fromJson(const QJsonValue &value);

    // The named presets a settings file may hold for the single capture shortcut: "optionSpace",
    // "controlOptionSpace", "optionJ" and "commandShiftJ", exact match only.
    static std::optional<KeyCombo> fromLegacyPreset(const QString &name);

    // From a key event: the X key code of the pressed key and the modifiers held. Nothing for a
    // key that has no stored position.
    static std::optional<KeyCombo> fromKeyEvent(quint32 xKeyCode, Qt::KeyboardModifiers modifiers);
    // Ctrl → 0x100, Alt → 0x800, Shift → 0x200, Super (Qt's Meta) → 0x1000; keypad and group
    // switch are ignored.
    static quint32 carbon(Qt::KeyboardModifiers modifiers);

    // The modifiers of a mask by their names, in the order Ctrl, Alt, Shift, Super; other
    // bits name nothing.
    static QStringList modifierNames(quint32 mask);
    // The same joined by "+": "Ctrl+Alt"; empty for no modifier.
    static QString symbols(quint32 mask);
    // The name of a key: a function key, a special key's word, the character the key types on
    // the keyboard's Latin layout (upper-cased), else "Key " and the number.
    static QString name(quint32 keyCode);

    // "Ctrl+Alt+Space": the modifiers, then the key name, joined by "+".
    QString display() const;
    // The key caps: "Ctrl", "Alt", "Space".
    QStringList keys() const;
    // Why the combo will not do as a global shortcut, in one line; empty when it will.
    QString problem() const;

    // What the desktops (GNOME, KDE Plasma, Xfce) already hold.
    static const QList<KeyCombo> &reserved();

    // Where key names come from; none leaves letters and digits named by number. Set once at
    // start-up (tests set their own).
    static void setLayout(std::shared_ptr<const KeyboardLayout> layout);
};

size_t qHash(const KeyCombo &combo, size_t seed = 0);

// What a global hot key can trigger, in case order.
enum class ShortcutAction { capture, open, jar, today, justGo, takeBreak, stop };
template<>
struct EnumNames<ShortcutAction>
{
    static constexpr std::array names{"capture", "open", "jar", "today", "justGo", "takeBreak", "stop"};
};

// The user's bindings; an unbound action has no entry.
using ShortcutMap = QMap<ShortcutAction, KeyCombo>;

// Out of the box only capture is bound, to Ctrl+Alt+Space (Alt+Space opens the window menu on
// GNOME, KDE and Xfce, which hold it for themselves).
ShortcutMap defaultShortcuts();

// The card key, Ctrl+Alt+Z: held only while a card is up, it gives that card the keyboard. It is
// no action of the map; while the map binds the same combo, the map's action keeps it.
KeyCombo cardKey();

// The stored form: an object keyed by action name, e.g. {"capture":{"keyCode":49,"modifiers":2304}}.
QJsonObject shortcutsToJson(const ShortcutMap &shortcuts);
// Members that name no action are skipped, but every member must hold a valid combo: a value
// that does not read as a whole gives nothing.
std::optional<ShortcutMap> shortcutsFromJson(const QJsonValue &value);
