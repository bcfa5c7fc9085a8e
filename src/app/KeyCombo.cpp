/*
 * Converts shortcuts between their in-memory and JSON forms, and supplies the default binding and
 * the old preset names. Writing always yields an object; reading is all or nothing, so one bad
 * number gives no combo and one bad combo gives no map.
 */
#include "app/KeyCombo.h"

#include "storage/Json.h"

#include <QHashFunctions>

#include <limits>

namespace {

constexpr quint32 spaceKey = 49;
constexpr quint32 jKey = 38;

// Both bounds are checked before the cast, which would wrap: 4294967295 passes, while 4294967296
// would turn into 0.
std::optional<quint32> toUInt32(const QJsonValue &value)
{
    const auto number = Json::toInteger(value);
    if (!number || *number < 0 || *number > std::numeric_limits<quint32>::max())
        return std::nullopt;
    return static_cast<quint32>(*number);
}

} // namespace

QJsonObject KeyCombo::toJson() const
{
    // QJsonValue has no constructor for quint32, and a plain one would be ambiguous; qint64 holds
    // its whole range.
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
    // Masks combine by OR: 0x1000 | 0x800 is stored as 6144.
    if (name == QLatin1String("controlOptionSpace"))
        return KeyCombo{spaceKey, controlMask | optionMask};
    if (name == QLatin1String("optionJ"))
        return KeyCombo{jKey, optionMask};
    if (name == QLatin1String("commandShiftJ"))
        return KeyCombo{jKey, shiftMask | commandMask};
    return std::nullopt;
}

size_t qHash(const KeyCombo &combo, size_t seed)
{
    // Hashes the same two fields that operator== compares, so equal combos share a hash.
    return qHashMulti(seed, combo.keyCode, combo.modifiers);
}

ShortcutMap defaultShortcuts()
{
    ShortcutMap shortcuts;
    shortcuts.insert(ShortcutAction::capture, KeyCombo{spaceKey, KeyCombo::optionMask});
    return shortcuts;
}

QJsonObject shortcutsToJson(const ShortcutMap &shortcuts)
{
    // An empty map gives an empty object, which reads back as an empty map, not as a failure.
    QJsonObject object;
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
        // The combo is read before the name is looked up, so a bad combo under an unknown name
        // still rejects the whole object.
        const auto combo = KeyCombo::fromJson(it.value());
        if (!combo)
            return std::nullopt;
        if (const auto action = fromString<ShortcutAction>(it.key()))
            shortcuts.insert(*action, *combo);
    }
    return shortcuts;
}
