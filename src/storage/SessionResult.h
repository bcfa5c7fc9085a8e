#pragma once

#include <QDateTime>

// What the model hands the progress store when a focus session ends. Not stored.
struct SessionResult
{
    qint64 focusedSeconds = 0;
    qint64 caught = 0;
    // Whether the session counts as finished; the model decides.
    bool finished = false;
    QDateTime startedAt;
    QDateTime endedAt;
    // Today's totals in the day history at the moment the session ended.
    qint64 dayFocusSeconds = 0;
    qint64 dayCaught = 0;
};
