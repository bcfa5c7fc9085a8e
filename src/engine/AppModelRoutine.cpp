// The routine step of the tick: the calendar, nudge time-outs and the workday rules; and the
// coaching during a session.

#include "engine/AppModel.h"

#include "sensing/CalendarWatcher.h"
#include "storage/HistoryStore.h"
#include "storage/SettingsStore.h"

void AppModel::routineTick()
{
    // Calendar, nudge time-outs, the workday engine and task guesses.
}

int AppModel::nudgeTimeout(const NudgeKind &kind)
{
    Q_UNUSED(kind);
    return 60;
}

void AppModel::nudgeTimedOut(const NudgeKind &kind)
{
    Q_UNUSED(kind);
    dismissNudge();
}

void AppModel::calendarTick() { }

void AppModel::coachingTick(const FocusSession &session)
{
    // Check-ins and stuck detection come with focus coaching.
    Q_UNUSED(session)
}
