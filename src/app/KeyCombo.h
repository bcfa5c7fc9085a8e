#pragma once

#include "storage/EnumNames.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>

#include <optional>

// One global shortcut in its stored form: a mac virtual key code and a Carbon modifier mask.
// The hot-key layer translates it for X11 (⌘ ↔ Ctrl, ⌃ ↔ Super, ⌥ ↔ Alt, ⇧ ↔ Shift), so the
// settings file reads the same everywhere.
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

    // The named presets of the older single capture shortcut: "optionSpace",
    // "controlOptionSpace", "optionJ" and "commandShiftJ", exact match only.
    static std::optional<KeyCombo> fromLegacyPreset(const QString &name);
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

// Out of the box only capture is bound, to ⌥ Space.
ShortcutMap defaultShortcuts();

// The stored form: an object keyed by action name, e.g. {"capture":{"keyCode":49,"modifiers":2048}}.
QJsonObject shortcutsToJson(const ShortcutMap &shortcuts);
// Members that name no action are skipped, but every member must hold a valid combo: a value
// that does not read as a whole gives nothing.
std::optional<ShortcutMap> shortcutsFromJson(const QJsonValue &value);
