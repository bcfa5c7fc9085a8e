#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

// Every per-day record is filed under a day key: the local calendar date of a moment as
// "yyyy-MM-dd" with ASCII digits. Keys compare as strings in date order.
// HistoryStore::dayKey is the name the rest of the system calls; both give the same text.
namespace DayKey {

QString of(const QDateTime &moment);
QString of(const QDate &date);
// The date a key names; nothing for text that is not a real date in that exact form.
std::optional<QDate> parse(QStringView key);

} // namespace DayKey
