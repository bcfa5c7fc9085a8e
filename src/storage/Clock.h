#pragma once

#include <QDateTime>

#include <algorithm>

// Where "now" comes from. Stores and engines read a clock instead of the system time directly,
// so tests can set the time and run a long stretch in milliseconds.
class Clock
{
public:
    virtual ~Clock() = default;
    // In UTC: arithmetic on local times costs a time-zone lookup each time. Day keys and hours
    // convert to local time where they are formed.
    virtual QDateTime now() const = 0;
    // Milliseconds on a clock that only goes forward, whatever is done to the wall clock: for the
    // ages of things that must not grow younger when the wall clock is set back. Only differences
    // mean anything.
    virtual qint64 elapsedMs() const { return now().toMSecsSinceEpoch(); }

    // The real wall clock, shared by the whole process.
    static const Clock &system();
};

// A clock that only moves when told to.
class ManualClock : public Clock
{
public:
    explicit ManualClock(QDateTime start = QDateTime::currentDateTimeUtc()) : m_now(std::move(start)) {}

    QDateTime now() const override { return m_now; }
    // Goes forward as far as the wall clock does; a step back leaves it where it is.
    qint64 elapsedMs() const override { return m_elapsedMs; }
    void set(const QDateTime &moment)
    {
        m_elapsedMs += std::max<qint64>(0, m_now.msecsTo(moment));
        m_now = moment;
    }
    void advance(qint64 seconds) { set(m_now.addSecs(seconds)); }

private:
    QDateTime m_now;
    qint64 m_elapsedMs = 0;
};
