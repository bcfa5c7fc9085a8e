/*
 * Reads the wall clock in UTC for moments and a separately started QElapsedTimer for ages, within
 * one clock shared by the process.
 */
#include "storage/Clock.h"

#include <QElapsedTimer>

namespace {
class SystemClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    qint64 elapsedMs() const override { return m_started.elapsed(); }

private:
    QElapsedTimer m_started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
};
}

const Clock &Clock::system()
{
    static const SystemClock clock;
    return clock;
}
