#pragma once

#include <QDateTime>

// Where "now" comes from. Stores and engines read a clock instead of the system time directly,
// so tests can set the time and run a long stretch in milliseconds.
class Clock
{
public:
    virtual ~Clock() = default;
    // In UTC: arithmetic on local times costs a time-zone lookup each time. Day keys and hours
    // convert to local time where they are formed.
    virtual QDateTime now() const = 0;

    // The real wall clock, shared by the whole process.
    static const Clock &system();
};

// A clock that only moves when told to.
class ManualClock : public Clock
{
public:
    explicit ManualClock(QDateTime start = QDateTime::currentDateTimeUtc()) : m_now(std::move(start)) {}

    QDateTime now() const override { return m_now; }
    void set(const QDateTime &moment) { m_now = moment; }
    void advance(qint64 seconds) { m_now = m_now.addSecs(seconds); }

private:
    QDateTime m_now;
};
