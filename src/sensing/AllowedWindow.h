#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

// A daily time slot in which a distraction is allowed. The target is "*" (anything
// distracting) or a context key ("domain:<host>", "app:<app id>"); the label is how the target
// was shown when it was chosen. Slots apply every day; the engine decides when one is open.
struct AllowedWindow
{
    QUuid id;
    QString target;
    QString label;
    // Minutes after midnight.
    int start = 0;
    int end = 0;

    bool operator==(const AllowedWindow &) const = default;

    // Exactly the members "id", "target", "label", "start" and "end".
    QJsonObject toJson() const;
    // All five members are required and must have their type; anything else gives nothing.
    static std::optional<AllowedWindow> fromJson(const QJsonValue &value);
};

size_t qHash(const AllowedWindow &window, size_t seed = 0);
