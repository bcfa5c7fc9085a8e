#include "sensing/CalendarWatcher.h"

CalendarWatcher::CalendarWatcher(CalendarSource &source, QObject *parent)
    : QObject(parent)
    , m_source(source)
    , m_status(source.authorizationStatus())
{
    // A source that reads in the background has more to say than its last answer: events, its
    // status and its files.
    connect(&source, &CalendarSource::eventsChanged, this, [this] {
        m_cache.reset();
        setStatus(m_source.authorizationStatus());
        emit filesChanged();
    });
}

void CalendarWatcher::refreshStatus()
{
    m_source.check();
    const CalendarAuthorization now = m_source.authorizationStatus();
    if (now == m_status)
        return;
    m_cache.reset();
    setStatus(now);
}

void CalendarWatcher::requestAccess()
{
    m_source.check();
    m_cache.reset();
    setStatus(m_source.authorizationStatus());
}

QList<CalendarBlock> CalendarWatcher::current(const QDateTime &at, const QStringList &keywords)
{
    if (m_status != CalendarAuthorization::fullAccess || !at.isValid())
        return {};
    // A moment before the fetch also counts as within it, but not one a whole cache time before:
    // a clock set back must not keep the fetch until it catches up.
    const qint64 age = m_cache ? m_cache->at.msecsTo(at) : 0;
    if (!m_cache || age >= cacheMs || age <= -cacheMs) {
        const QList<CalendarEvent> events = m_source.events(at.addSecs(-fetchSpan), at.addSecs(fetchSpan));
        m_cache = Cache { at, CalendarBlock::fromEvents(events, keywords) };
    }
    return CalendarBlock::goingOn(m_cache->blocks, at);
}

void CalendarWatcher::openPrivacySettings() { }

void CalendarWatcher::setStatus(CalendarAuthorization status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged(m_status);
}
