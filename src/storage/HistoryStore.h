#pragma once

#include "storage/Clock.h"
#include "storage/HistoryFile.h"
#include "storage/Storage.h"

#include <QDateTime>
#include <QObject>

#include <functional>
#include <optional>

// The day history: today's and the last sixty days' counters and the recent task names, kept in
// "history.json". The session engine books into it every second, so changes stay in memory
// until the model asks for a save (every 30 seconds, at the end of a session and at quit).
class HistoryStore : public QObject
{
    Q_OBJECT

public:
    static inline const QString fileName = QStringLiteral("history.json");

    // Loads the file (unless storage is disabled) and drops days older than sixty days.
    explicit HistoryStore(const Clock &clock = Clock::system(), QObject *parent = nullptr);

    // The day key of a moment; the one form used for "today" everywhere.
    static QString dayKey(const QDateTime &moment);

    const HistoryFile &file() const { return m_file; }
    // Replaces the whole history without marking it unsaved (staged demo days).
    void setFile(const HistoryFile &file);

    // While false, saving forgets the unsaved mark and writes nothing.
    bool persist() const { return m_persist; }
    void setPersist(bool persist);

    // Today's record, or an empty day; reading never creates an entry.
    DayStats today() const;

    // The one path by which today's counters change: one published change, marked unsaved.
    void updateToday(const std::function<void(DayStats &)> &change);

    // Books focused seconds to today; only the hour comes from `at`, the day from the clock.
    void addFocusTime(qint64 seconds, bool deep, const QDateTime &at);
    void addDistractionTime(const QString &label, qint64 seconds, bool deep, const QDateTime &at);
    // One turn to the distraction `label`; `from` is the context the user left for it.
    void countIncident(
        const QString &label, const std::optional<QString> &bundleID, const std::optional<QString> &from);
    // Puts a task name first (as given), drops equal names ignoring case, keeps six.
    void addRecentTask(const QString &text);

    // Writes the file when something is unsaved. A failed write keeps the mark, so the next
    // call tries again.
    void saveIfNeeded();
    bool hasUnsavedChanges() const { return m_store.unsaved(); }

    // Forgets the whole history and removes the file.
    void clear();

signals:
    void fileChanged();

private:
    void prune();
    void publish(HistoryFile file);

    const Clock &m_clock;
    StoreFile m_store { fileName };
    HistoryFile m_file;
    bool m_persist = true;
};
