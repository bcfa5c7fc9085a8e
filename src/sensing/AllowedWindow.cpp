/*
 * Converts a daily slot to a JSON object and back, and hashes it. Writer and reader spell the same
 * five keys separately, so a key renamed in one must be renamed in the other.
 */
#include "sensing/AllowedWindow.h"

#include "storage/Json.h"

#include <QHashFunctions>

#include <limits>

namespace {

// Minutes are plain ints here; a number that does not fit one cannot be a time of day anyway.
std::optional<int> toInt(qint64 number)
{
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(number);
}

} // namespace

QJsonObject AllowedWindow::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), Json::fromUuid(id)},
        {QStringLiteral("target"), target},
        {QStringLiteral("label"), label},
        {QStringLiteral("start"), start},
        {QStringLiteral("end"), end},
    };
}

std::optional<AllowedWindow> AllowedWindow::fromJson(const QJsonValue &value)
{
    JsonReader reader(value);
    AllowedWindow window;
    window.id = reader.uuid(QStringLiteral("id"));
    window.target = reader.string(QStringLiteral("target"));
    window.label = reader.string(QStringLiteral("label"));
    const auto start = toInt(reader.integer(QStringLiteral("start")));
    const auto end = toInt(reader.integer(QStringLiteral("end")));
    // One check after all the reads covers the whole slot. A start of 3000000000 fits 64 bits but
    // not an int, so toInt gives nothing and the slot is refused.
    if (!reader.ok() || !start || !end)
        return std::nullopt;
    window.start = *start;
    window.end = *end;
    return window;
}

size_t qHash(const AllowedWindow &window, size_t seed)
{
    // Mixes in only fields that the defaulted == compares, so equal slots hash alike.
    return qHashMulti(seed, window.id, window.target, window.label, window.start, window.end);
}
