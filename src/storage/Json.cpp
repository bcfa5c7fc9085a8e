/*
 * Converts between JSON values and the dates, UUIDs, integers, maps and string lists a store file
 * holds, and reads whole objects strictly. The free functions answer nothing for input that does
 * not fit. JsonReader builds on them: its accessors fetch through member(), convert, and on a
 * mismatch set one shared failure flag and hand back a placeholder. No accessor clears that flag,
 * so a caller can read members one after another, but must test ok() before using them.
 */
#include "storage/Json.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <limits>

namespace Json {

QString fromDate(const QDateTime &moment)
{
    // wholeSeconds() also moves the moment to UTC, so the text ends in "Z", a zone form toDate()
    // accepts.
    return wholeSeconds(moment).toString(Qt::ISODate);
}

std::optional<QDateTime> toDate(const QString &text)
{
    // Checked before Qt parses, because Qt::ISODate also takes looser text, such as a date-time
    // without a zone, which it would read as local time.
    static const QRegularExpression form(QStringLiteral(
        R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(Z|[+-]\d{2}:?\d{2})$)"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODate);
    // The pattern looks only at digits and punctuation: a month 13 passes it and is caught here.
    if (!parsed.isValid())
        return std::nullopt;
    // "2024-05-01T10:00:00+02:00" comes back as 08:00:00 UTC.
    return parsed.toUTC();
}

QDateTime wholeSeconds(const QDateTime &moment)
{
    const qint64 seconds = moment.toSecsSinceEpoch();
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

QString fromUuid(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> toUuid(const QString &text)
{
    // QUuid::fromString() also reads the form in braces, so the pattern has to narrow it down
    // first.
    static const QRegularExpression form(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    return QUuid::fromString(text);
}

std::optional<qint64> toInteger(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // toInteger() answers the fallback for a fraction or a number out of range; the fallback is
    // itself a valid integer, so look twice when it comes back.
    constexpr qint64 sentinel = std::numeric_limits<qint64>::min();
    const qint64 number = value.toInteger(sentinel);
    // The sentinel, -2^63, is exact as a double, so the comparison is too: a stored -2^63 is
    // accepted, while 1.5 yields the sentinel but still reads as 1.5 and gives nothing.
    if (number == sentinel && value.toDouble() != static_cast<double>(sentinel))
        return std::nullopt;
    return number;
}

QJsonObject fromIntegerMap(const QMap<QString, qint64> &map)
{
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

std::optional<QMap<QString, qint64>> toIntegerMap(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    QMap<QString, qint64> map;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // One value such as 1.5 discards the entries already read, so the caller gets no partial
        // map.
        const auto number = toInteger(it.value());
        if (!number)
            return std::nullopt;
        map.insert(it.key(), *number);
    }
    return map;
}

std::optional<QStringList> toStringList(const QJsonValue &value)
{
    return toList<QString>(value, [](const QJsonValue &element) -> std::optional<QString> {
        if (!element.isString())
            return std::nullopt;
        return element.toString();
    });
}

} // namespace Json

JsonReader::JsonReader(const QJsonValue &value)
{
    // Anything else leaves m_object empty, so later accessors still run and yield placeholders.
    if (value.isObject())
        m_object = value.toObject();
    else
        m_ok = false;
}

std::optional<QJsonValue> JsonReader::member(const QString &key, bool required)
{
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() || value.isNull()) {
        if (required)
            m_ok = false;
        return std::nullopt;
    }
    return value;
}

qint64 JsonReader::integer(const QString &key)
{
    // Called only for its side effect: a missing or null member marks the failure, which the
    // optional read below would let pass. The other required accessors that wrap an optional one
    // do the same.
    member(key, true);
    return optionalInteger(key).value_or(0);
}

qint64 JsonReader::integerOr(const QString &key, qint64 fallback)
{
    // A member of the wrong type also yields the fallback, but optionalInteger() has then marked
    // the read failed.
    return optionalInteger(key).value_or(fallback);
}

std::optional<qint64> JsonReader::optionalInteger(const QString &key)
{
    const auto value = member(key, false);
    if (!value)
        return std::nullopt;
    const auto number = Json::toInteger(*value);
    if (!number)
        m_ok = false;
    return number;
}

QString JsonReader::string(const QString &key)
{
    member(key, true);
    return optionalString(key).value_or(QString());
}

std::optional<QString> JsonReader::optionalString(const QString &key)
{
    const auto value = member(key, false);
    if (!value)
        return std::nullopt;
    if (!value->isString()) {
        m_ok = false;
        return std::nullopt;
    }
    return value->toString();
}

bool JsonReader::boolean(const QString &key)
{
    const auto value = member(key, true);
    if (!value)
        return false;
    if (!value->isBool()) {
        m_ok = false;
        return false;
    }
    return value->toBool();
}

QDateTime JsonReader::date(const QString &key)
{
    const QString text = string(key);
    // An earlier failure on any other key ends here too; the caller discards the result anyway.
    if (!m_ok)
        return {};
    const auto moment = Json::toDate(text);
    if (!moment) {
        m_ok = false;
        return {};
    }
    return *moment;
}

QUuid JsonReader::uuid(const QString &key)
{
    const QString text = string(key);
    if (!m_ok)
        return {};
    const auto id = Json::toUuid(text);
    if (!id) {
        m_ok = false;
        return {};
    }
    return *id;
}

QJsonObject JsonReader::objectMember(const QString &key)
{
    member(key, true);
    return optionalObject(key).value_or(QJsonObject());
}

std::optional<QJsonObject> JsonReader::optionalObject(const QString &key)
{
    const auto value = member(key, false);
    if (!value)
        return std::nullopt;
    if (!value->isObject()) {
        m_ok = false;
        return std::nullopt;
    }
    return value->toObject();
}

QJsonArray JsonReader::array(const QString &key)
{
    member(key, true);
    return optionalArray(key).value_or(QJsonArray());
}

std::optional<QJsonArray> JsonReader::optionalArray(const QString &key)
{
    const auto value = member(key, false);
    if (!value)
        return std::nullopt;
    if (!value->isArray()) {
        m_ok = false;
        return std::nullopt;
    }
    return value->toArray();
}

// An absent member gives an empty map and leaves the reader ok; a bad one gives an empty map as
// well, so only ok() tells them apart.
QMap<QString, qint64> JsonReader::integerMapOr(const QString &key)
{
    const auto value = member(key, false);
    if (!value)
        return {};
    const auto map = Json::toIntegerMap(*value);
    if (!map) {
        m_ok = false;
        return {};
    }
    return *map;
}
