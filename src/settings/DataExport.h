#pragma once

#include "sensing/LearnedRules.h"
#include "storage/HistoryFile.h"
#include "storage/JarStore.h"
#include "storage/PlanFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

class HistoryStore;
class PlanStore;

// One file holding everything Zy keeps about the user's days, for the user to take away: the day
// history, the jar, the learned rules and the plan, each in the form of its own store file, and
// the moment the copy was taken. Zy only writes it; nothing reads it back.
namespace DataExport {

// The name the save dialog proposes.
inline const QString proposedName = QStringLiteral("zy-data.json");

// The document: "exportedAt", "history", "jar", "learned" and "plan", every member present even
// when its store is empty.
QJsonObject document(const QDateTime &exportedAt, const HistoryFile &history, const QList<JarItem> &jar,
    const QList<LearnedRule> &learned, const PlanFile &plan);
// The same, read from the stores as they are in memory now (unsaved counters included).
QJsonObject document(const QDateTime &exportedAt, const HistoryStore &history, const JarStore &jar,
    const LearnedRules &learned, const PlanStore &plan);

// The document's bytes, encoded like the store files (pretty-printed, keys sorted).
QByteArray encode(const QJsonObject &document);

// Writes the bytes to `path` in one step: afterwards either the whole new file is there, or
// whatever was there before is untouched. Nothing on success, else the system's reason.
std::optional<QString> write(const QString &path, const QByteArray &bytes);

} // namespace DataExport
