#pragma once

#include "platform/CalendarSource.h"
#include "sensing/CalendarBlock.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QStringList>

#include <optional>

// The program's one view of the user's calendar: whether it may be read, and which events hold
// the user at a moment. Nothing is ever written to a calendar. Main thread only; it never waits
// on the source, which reads in the background.
class CalendarWatcher : public QObject
{
    Q_OBJECT

public:
    // The last fetch: when it was made and every block within 12 hours of that moment.
    struct Cache
    {
        QDateTime at;
        QList<CalendarBlock> blocks;
    };

    // Each fetch covers this much either side of the moment asked about, in seconds.
    static constexpr qint64 fetchSpan = 43200;
    // A fetch answers for this long after it was made, in milliseconds.
    static constexpr qint64 cacheMs = 30000;

    // Starts with the source's current status and no cache.
    explicit CalendarWatcher(CalendarSource &source, QObject *parent = nullptr);

    CalendarAuthorization status() const { return m_status; }
    const std::optional<Cache> &cache() const { return m_cache; }

    // What the source's last look found in files, when it keeps the calendar in files.
    std::optional<CalendarFiles> files() const { return m_source.files(); }
    // Whether the source's look under way is slow to answer (told with filesChanged too).
    bool slow() const { return m_source.slow(); }

    // Re-reads the status, and has the source look again (in the background where it reads
    // there: what it finds comes later, published the same way); a change is published and
    // drops the cache.
    void refreshStatus();

    // Here the user gives access by picking a calendar folder, so there is nothing to prompt:
    // after the pick the source looks again (what it finds is published when it is in), the
    // status is read and the cache dropped, whatever the outcome.
    void requestAccess();

    // The blocks going on at the moment, in the order the calendar gave their events; none
    // without full access. Keywords mark focus blocks. The cache is also dropped when the
    // source says its events changed, so a read it finished in the background shows at once.
    QList<CalendarBlock> current(const QDateTime &at, const QStringList &keywords);

    // Does nothing: no desktop has a privacy page for calendars, and the settings window offers
    // its folder picker instead.
    void openPrivacySettings();

signals:
    void statusChanged(CalendarAuthorization status);
    // The source looked again: files() may say something new.
    void filesChanged();

private:
    void setStatus(CalendarAuthorization status);

    CalendarSource &m_source;
    CalendarAuthorization m_status;
    std::optional<Cache> m_cache;
};
