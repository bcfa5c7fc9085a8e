#include "engine/SessionRecords.h"

#include <QList>
#include <QStringList>

#include <algorithm>
#include <utility>

std::optional<QString> CompletedSession::whereItWent() const
{
    QList<std::pair<QString, qint64>> entries;
    entries.reserve(contexts.size());
    for (auto it = contexts.cbegin(); it != contexts.cend(); ++it)
        entries.append({ it.key(), it.value() });
    std::stable_sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) { return a.second > b.second; });

    // Only the top two are named, and only when they held the user for half a minute.
    QStringList labels;
    for (qsizetype i = 0; i < std::min<qsizetype>(2, entries.size()); ++i) {
        if (entries.at(i).second >= 30)
            labels.append(entries.at(i).first);
    }
    if (labels.isEmpty())
        return std::nullopt;
    return labels.join(QStringLiteral(" + "));
}
