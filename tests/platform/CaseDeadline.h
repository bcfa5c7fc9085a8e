#pragma once

#include <QDeadlineTimer>
#include <QTest>

#include <algorithm>

// One limit for all the waits of a test case, under the test's own time-out: a run too slow for
// it fails at the wait that ran out, not at the time-out with nothing said. Each wait is for an
// event (a state the condition reads), never for time itself.
class CaseDeadline
{
public:
    explicit CaseDeadline(int ms = 90000)
        : m_deadline(ms)
    { }

    // Whether `condition` held before the case's time ran out; looked at once more at the end.
    template <typename Condition> bool until(Condition condition) const { return QTest::qWaitFor(condition, left()); }

    // What is left of the case's time, in ms, for a wait that takes a limit of its own.
    int left() const { return int(std::max<qint64>(1, m_deadline.remainingTime())); }

private:
    QDeadlineTimer m_deadline;
};
