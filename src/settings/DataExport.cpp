/*
 * Gathers the user's data into one JSON object, turns it into bytes and puts them in a file. The
 * overload that takes stores reads their current contents and hands them to the one that takes
 * plain values, so the layout is set in a single place; the object then goes through encode() and
 * its bytes through write().
 */
#include "settings/DataExport.h"

#include "platform/RegularFile.h"
#include "storage/HistoryStore.h"
#include "storage/Json.h"
#include "storage/PlanStore.h"
#include "storage/Storage.h"

namespace DataExport {

QJsonObject document(const QDateTime &exportedAt, const HistoryFile &history, const QList<JarItem> &jar,
    const QList<LearnedRule> &learned, const PlanFile &plan)
{
    return {
        { QStringLiteral("exportedAt"), Json::fromDate(exportedAt) },
        { QStringLiteral("history"), history.toJson() },
        { QStringLiteral("jar"), JarStore::encode(jar) },
        { QStringLiteral("learned"), LearnedRules::encode(learned) },
        { QStringLiteral("plan"), plan.toJson() },
    };
}

QJsonObject document(const QDateTime &exportedAt, const HistoryStore &history, const JarStore &jar,
    const LearnedRules &learned, const PlanStore &plan)
{
    return document(exportedAt, history.file(), jar.items(), learned.rules(), plan.file());
}

QByteArray encode(const QJsonObject &document)
{
    // An object always encodes.
    return Storage::encode(document).value_or(QByteArray());
}

std::optional<QString> write(const QString &path, const QByteArray &bytes)
{
    // Never written in place: a half-written copy must not replace a good one.
    QString error;
    // The result is inverted: a filled optional carries the reason for a failure, an empty one
    // means the file was written.
    if (!RegularFile::writeWhole(path, bytes, RegularFile::Access::ordinary, &error))
        return error;
    return std::nullopt;
}

} // namespace DataExport
