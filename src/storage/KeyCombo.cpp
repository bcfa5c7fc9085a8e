/*
 * Turns shortcuts from key events into their stored form, to and from JSON and into display text,
 * and judges whether one will do as a global shortcut. A key press enters through fromKeyEvent(),
 * problem() tests a combo against reserved() and the modifier rules, and the shortcut map
 * functions carry combos to and from the settings JSON. Key names come from two fixed tables
 * first, then from a layout shared by the whole process, so the names of letters and digits depend
 * on setLayout() having been called before.
 */
#include "storage/KeyCombo.h"

#include "platform/KeyboardLayout.h"
#include "storage/Json.h"

#include <QHash>
#include <QHashFunctions>
#include <QList>

#include <limits>
#include <utility>

namespace {

constexpr quint32 spaceKey = 49;
constexpr quint32 jKey = 38;
// The four known bits together, 0x1B00. problem() masks with it so that stray bits do not hide a
// plain Ctrl combo, and reserved() uses it as a loop bound and filter.
constexpr quint32 allModifiers
    = KeyCombo::controlMask | KeyCombo::optionMask | KeyCombo::shiftMask | KeyCombo::commandMask;

// Hands out a reference so that setLayout() can replace the pointer in place. The static is
// created on first use, so it does not depend on the order in which globals are initialized; until
// it is set it is null, which translate() takes as no layout.
std::shared_ptr<const KeyboardLayout> &layout()
{
    static std::shared_ptr<const KeyboardLayout> current;
    return current;
}

// Function keys are fine as shortcuts with any modifier or none. Codes 105, 107 and 113 sit
// where PC keyboards have Print, Scroll Lock and Pause, and are named so.
const QHash<quint32, QString> &functionKeys()
{
    static const QHash<quint32, QString> names{
        {122, QStringLiteral("F1")}, {120, QStringLiteral("F2")}, {99, QStringLiteral("F3")},
        {118, QStringLiteral("F4")}, {96, QStringLiteral("F5")}, {97, QStringLiteral("F6")},
        {98, QStringLiteral("F7")}, {100, QStringLiteral("F8")}, {101, QStringLiteral("F9")},
        {109, QStringLiteral("F10")}, {103, QStringLiteral("F11")}, {111, QStringLiteral("F12")},
        {105, QStringLiteral("Print")}, {107, QStringLiteral("Scroll Lock")}, {113, QStringLiteral("Pause")},
        {106, QStringLiteral("F16")}, {64, QStringLiteral("F17")}, {79, QStringLiteral("F18")},
        {80, QStringLiteral("F19")}, {90, QStringLiteral("F20")},
    };
    return names;
}

// Keys that type nothing printable, by the words on PC key caps; the arrows stay arrows.
const QHash<quint32, QString> &specialKeys()
{
    // Space has to be listed here: translate() trims what a key types, which leaves nothing of a
    // blank.
    static const QHash<quint32, QString> names{
        {49, QStringLiteral("Space")}, {36, QStringLiteral("Enter")}, {76, QStringLiteral("Keypad Enter")},
        {48, QStringLiteral("Tab")}, {51, QStringLiteral("Backspace")}, {117, QStringLiteral("Delete")},
        {53, QStringLiteral("Esc")}, {123, QStringLiteral("←")}, {124, QStringLiteral("→")},
        {126, QStringLiteral("↑")}, {125, QStringLiteral("↓")}, {115, QStringLiteral("Home")},
        {119, QStringLiteral("End")}, {116, QStringLiteral("Page Up")}, {121, QStringLiteral("Page Down")},
        {114, QStringLiteral("Insert")}, {110, QStringLiteral("Menu")},
    };
    return names;
}

// What the key types on the keyboard's Latin layout; empty when there is no layout, the code
// has no place on the keyboard (a damaged stored map), or the key types nothing printable.
QString translate(quint32 keyCode)
{
    const auto &current = layout();
    const auto xKey = KeyPositions::xKeyCode(keyCode);
    if (!current || !xKey)
        return {};
    return current->character(*xKey).trimmed();
}

std::optional<quint32> toUInt32(const QJsonValue &value)
{
    const auto number = Json::toInteger(value);
    // The range test must come before the cast, which would turn 4294967296 into 0 and -1 into
    // 4294967295.
    if (!number || *number < 0 || *number > std::numeric_limits<quint32>::max())
        return std::nullopt;
    return static_cast<quint32>(*number);
}

} // namespace

QJsonObject KeyCombo::toJson() const
{
    // QJsonValue has no constructor for unsigned integers, so a bare quint32 would be ambiguous;
    // qint64 holds its full range.
    return QJsonObject{
        {QStringLiteral("keyCode"), static_cast<qint64>(keyCode)},
        {QStringLiteral("modifiers"), static_cast<qint64>(modifiers)},
    };
}

std::optional<KeyCombo> KeyCombo::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    // A missing member reads as undefined, which toUInt32() rejects as not a number, so presence
    // needs no test of its own.
    const auto keyCode = toUInt32(object.value(QStringLiteral("keyCode")));
    const auto modifiers = toUInt32(object.value(QStringLiteral("modifiers")));
    if (!keyCode || !modifiers)
        return std::nullopt;
    return KeyCombo{*keyCode, *modifiers};
}

std::optional<KeyCombo> KeyCombo::fromLegacyPreset(const QString &name)
{
    if (name == QLatin1String("optionSpace"))
        return KeyCombo{spaceKey, optionMask};
    // controlMask is the Super bit here, so this preset is displayed as "Alt+Super+Space", without
    // Ctrl.
    if (name == QLatin1String("controlOptionSpace"))
        return KeyCombo{spaceKey, controlMask | optionMask};
    if (name == QLatin1String("optionJ"))
        return KeyCombo{jKey, optionMask};
    if (name == QLatin1String("commandShiftJ"))
        return KeyCombo{jKey, shiftMask | commandMask};
    return std::nullopt;
}

std::optional<KeyCombo> KeyCombo::fromKeyEvent(quint32 xKeyCode, Qt::KeyboardModifiers modifiers)
{
    const auto keyCode = KeyPositions::storedKeyCode(xKeyCode);
    if (!keyCode)
        return std::nullopt;
    return KeyCombo{*keyCode, carbon(modifiers)};
}

// The names cross over: Qt's Control sets commandMask and Qt's Meta sets controlMask.
// modifierNames() relies on the same pairing, and stored masks would change meaning if either side
// were altered alone. Ctrl and Alt held together give 0x100 | 0x800 = 0x900, stored as 2304.
quint32 KeyCombo::carbon(Qt::KeyboardModifiers modifiers)
{
    quint32 mask = 0;
    if (modifiers & Qt::ControlModifier)
        mask |= commandMask;
    if (modifiers & Qt::AltModifier)
        mask |= optionMask;
    if (modifiers & Qt::ShiftModifier)
        mask |= shiftMask;
    if (modifiers & Qt::MetaModifier)
        mask |= controlMask;
    return mask;
}

QStringList KeyCombo::modifierNames(quint32 mask)
{
    QStringList names;
    if (mask & commandMask)
        names << QStringLiteral("Ctrl");
    if (mask & optionMask)
        names << QStringLiteral("Alt");
    if (mask & shiftMask)
        names << QStringLiteral("Shift");
    if (mask & controlMask)
        names << QStringLiteral("Super");
    return names;
}

QString KeyCombo::symbols(quint32 mask)
{
    return modifierNames(mask).join(QLatin1Char('+'));
}

QString KeyCombo::name(quint32 keyCode)
{
    if (const auto it = functionKeys().constFind(keyCode); it != functionKeys().constEnd())
        return *it;
    if (const auto it = specialKeys().constFind(keyCode); it != specialKeys().constEnd())
        return *it;
    // Asked last, since the fixed tables must win over whatever a layout reports for the same key.
    // With no layout set, key 6 falls through to "Key 6".
    if (const QString typed = translate(keyCode); !typed.isEmpty())
        return typed.toUpper();
    return QStringLiteral("Key ") + QString::number(keyCode);
}

QString KeyCombo::display() const
{
    const QString held = symbols(modifiers);
    return held.isEmpty() ? name(keyCode) : held + QLatin1Char('+') + name(keyCode);
}

QStringList KeyCombo::keys() const
{
    return modifierNames(modifiers) << name(keyCode);
}

QString KeyCombo::problem() const
{
    // Comes before the function key test, which would otherwise let a taken combo such as Alt+F4
    // through. The match is exact on key and mask, so Alt+Shift+F4 is not caught here.
    if (reserved().contains(*this))
        return QStringLiteral("The desktop already uses ") + display() + QLatin1Char('.');
    if (functionKeys().contains(keyCode))
        return {};
    // Shift does not count, because Shift with a letter is ordinary typing: 0x200 & 0x1900 is 0.
    if ((modifiers & (controlMask | optionMask | commandMask)) == 0)
        return QStringLiteral("Add Ctrl, Alt or Super so ordinary typing still works.");
    // Catches Ctrl as the only modifier. Ctrl+Shift gives 0x300, which differs from 0x100, and
    // passes.
    if ((modifiers & allModifiers) == commandMask)
        return display() + QStringLiteral(" belongs to other apps. Add Alt, Super or Shift.");
    return {};
}

const QList<KeyCombo> &KeyCombo::reserved()
{
    // Built once, on the first call; the returned reference stays valid until the program ends.
    static const QList<KeyCombo> combos = [] {
        constexpr quint32 ctrl = commandMask, alt = optionMask, shift = shiftMask, super = controlMask;
        constexpr quint32 tab = 48, space = 49, f1 = 122, f2 = 120, f4 = 118, l = 37, d = 2, t = 17,
                          del = 117, backspace = 51, esc = 53, left = 123, right = 124, up = 126, down = 125,
                          print = 105;
        QList<KeyCombo> list{
            // switching and closing windows, the window menu, the run dialogs
            {tab, alt}, {tab, alt | shift}, {tab, ctrl | alt}, {tab, super}, {f4, alt}, {f1, alt}, {f2, alt},
            {space, alt}, {space, super}, {d, super}, {esc, ctrl},
            // locking, logging out, the terminal
            {l, super}, {l, ctrl | alt}, {del, ctrl | alt}, {backspace, ctrl | alt}, {t, ctrl | alt},
            // workspaces
            {left, ctrl | alt}, {right, ctrl | alt}, {up, ctrl | alt}, {down, ctrl | alt},
        };
        // Xorg switches to a virtual terminal on Ctrl+Alt+F1 … F12 before any program sees the key.
        for (const quint32 function : {122u, 120u, 99u, 118u, 96u, 97u, 98u, 100u, 101u, 109u, 103u, 111u})
            list.append(KeyCombo{function, ctrl | alt});
        // Screenshots: Print with any modifiers, as one desktop or another takes them all.
        for (quint32 mask = 0; mask <= allModifiers; mask += commandMask) {
            // Steps of 0x100 also pass through masks with the unused bit 0x400, which would fill
            // the list with combos no key press produces. 0x300 (Ctrl+Shift) is kept and 0x400
            // dropped; 16 masks remain, including 0 for Print alone.
            if ((mask & ~allModifiers) == 0)
                list.append(KeyCombo{print, mask});
        }
        return list;
    }();
    return combos;
}

void KeyCombo::setLayout(std::shared_ptr<const KeyboardLayout> current)
{
    // Key names are not cached, so the next call of name() already uses the new layout.
    layout() = std::move(current);
}

size_t qHash(const KeyCombo &combo, size_t seed)
{
    // Covers the same two fields as operator==, so equal combos hash alike; a field added to the
    // struct belongs here too.
    return qHashMulti(seed, combo.keyCode, combo.modifiers);
}

ShortcutMap defaultShortcuts()
{
    ShortcutMap shortcuts;
    // Passes problem(): reserved() holds Space with Alt alone and with Super alone, but not with
    // 0x900.
    shortcuts.insert(ShortcutAction::capture, KeyCombo{spaceKey, KeyCombo::commandMask | KeyCombo::optionMask});
    return shortcuts;
}

KeyCombo cardKey()
{
    // Z on the keyboard, wherever the layout puts the letter.
    constexpr quint32 zKey = 6;
    // Chosen by position: where the layout types Y on that key, display() says "Ctrl+Alt+Y".
    return KeyCombo{zKey, KeyCombo::commandMask | KeyCombo::optionMask};
}

QJsonObject shortcutsToJson(const ShortcutMap &shortcuts)
{
    QJsonObject object;
    // Unbound actions have no entry and so write no member, and shortcutsFromJson() leaves them
    // unbound again.
    for (auto it = shortcuts.cbegin(); it != shortcuts.cend(); ++it)
        object.insert(toString(it.key()), it.value().toJson());
    return object;
}

std::optional<ShortcutMap> shortcutsFromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    ShortcutMap shortcuts;
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Read before the action name is looked up, so a broken combo fails the whole map even
        // under an unknown name. An empty object is valid and gives an empty map, which differs
        // from the nothing returned on failure.
        const auto combo = KeyCombo::fromJson(it.value());
        if (!combo)
            return std::nullopt;
        if (const auto action = fromString<ShortcutAction>(it.key()))
            shortcuts.insert(*action, *combo);
    }
    return shortcuts;
}
