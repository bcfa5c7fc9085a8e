#pragma once

#include <QList>
#include <QString>

#include <optional>

// One trophy of the fixed catalogue. The id is what the progress file stores; the symbol names
// the icon the trophy cabinet draws.
struct Achievement
{
    QString id;
    QString title;
    QString blurb;
    QString symbol;

    bool operator==(const Achievement &) const = default;

    // The seventeen trophies in cabinet order.
    static const QList<Achievement> &all();
    // The catalogue row with that id; nothing for any other text (exact match).
    static std::optional<Achievement> find(const QString &id);
};
