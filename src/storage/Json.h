#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// The one JSON form of every store file: dates as ISO 8601 in UTC with whole seconds,
// UUIDs in their 36-character form with upper-case digits, integers as plain numbers.
namespace Json {

QString fromDate(const QDateTime &moment);
// Accepts internet date-time text with a zone ("Z" or an offset) and no fraction of a second.
std::optional<QDateTime> toDate(const QString &text);
// The moment as it comes back from a store file: UTC, fraction of a second dropped.
QDateTime wholeSeconds(const QDateTime &moment);

QString fromUuid(const QUuid &id);
// Accepts exactly the 36-character form, in either letter case.
std::optional<QUuid> toUuid(const QString &text);

// A JSON number with a whole value that fits a signed 64-bit integer.
std::optional<qint64> toInteger(const QJsonValue &value);

QJsonObject fromIntegerMap(const QMap<QString, qint64> &map);

// A list of records, each through its toJson().
template<class T>
QJsonArray fromList(const QList<T> &list)
{
    QJsonArray array;
    for (const T &element : list)
        array.append(element.toJson());
    return array;
}

// A JSON array read element by element; a list reads only as a whole, so one element that
// does not read gives nothing.
template<class T, class Read>
std::optional<QList<T>> toList(const QJsonValue &value, Read read)
{
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray array = value.toArray();
    QList<T> list;
    list.reserve(array.size());
    for (const QJsonValue &element : array) {
        std::optional<T> item = read(element);
        if (!item)
            return std::nullopt;
        list.append(std::move(*item));
    }
    return list;
}

// The same for records with a static fromJson().
template<class T>
std::optional<QList<T>> toList(const QJsonValue &value)
{
    return toList<T>(value, [](const QJsonValue &element) { return T::fromJson(element); });
}

std::optional<QStringList> toStringList(const QJsonValue &value);
std::optional<QMap<QString, qint64>> toIntegerMap(const QJsonValue &value);

} // namespace Json

// Strict reading of one JSON object. Every accessor either yields a value or marks the whole
// read failed; callers check ok() once at the end and discard the result when it is false.
// "Required" members must be present and not null; "optional" ones may be missing or null.
class JsonReader
{
public:
    explicit JsonReader(const QJsonObject &object) : m_object(object) {}
    // Reads a value that must itself be an object; anything else fails at once.
    explicit JsonReader(const QJsonValue &value);

    bool ok() const { return m_ok; }
    void fail() { m_ok = false; }
    const QJsonObject &object() const { return m_object; }

    qint64 integer(const QString &key);
    qint64 integerOr(const QString &key, qint64 fallback);
    std::optional<qint64> optionalInteger(const QString &key);

    QString string(const QString &key);
    std::optional<QString> optionalString(const QString &key);

    bool boolean(const QString &key);
    QDateTime date(const QString &key);
    QUuid uuid(const QString &key);

    QJsonObject objectMember(const QString &key);
    std::optional<QJsonObject> optionalObject(const QString &key);
    QJsonArray array(const QString &key);
    std::optional<QJsonArray> optionalArray(const QString &key);

    // A map of string to integer, such as the hour maps of a day; missing or null is empty.
    QMap<QString, qint64> integerMapOr(const QString &key);

private:
    // The member when present and not null; marks a failure when it is required and absent.
    std::optional<QJsonValue> member(const QString &key, bool required);

    QJsonObject m_object;
    bool m_ok = true;
};
