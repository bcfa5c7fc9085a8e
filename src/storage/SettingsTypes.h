#pragma once

#include "storage/EnumNames.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// One application in the relevant or distracting list, named by its app id (its desktop-file
// id, or a reverse-DNS id) and shown under its name.
struct AppRule
{
    QString bundleID;
    QString name;

    bool operator==(const AppRule &) const = default;

    // {"bundleID": …, "name": …}
    QJsonObject toJson() const;
    // Both members required, both strings.
    static std::optional<AppRule> fromJson(const QJsonValue &value);
};

size_t qHash(const AppRule &rule, size_t seed = 0);

using AppRuleList = QList<AppRule>;

// Where the small "hmm." bubble appears.
enum class HintPlacement { topRight, activeWindow, cursor };
template<>
struct EnumNames<HintPlacement>
{
    static constexpr std::array names{"topRight", "activeWindow", "cursor"};
};

// Which recorded voice lines are spoken.
enum class VoiceMode { off, clean, brutal, filthy };
template<>
struct EnumNames<VoiceMode>
{
    static constexpr std::array names{"off", "clean", "brutal", "filthy"};
};
