/*
 * Decides which workday card is due, if any. WorkdayHours boils the settings, the day off and the
 * Focus filter down to yes-or-no answers about a moment; tick() takes such answers ready-made in
 * its Input and returns at most one nudge a call. Its tests run in order and the first return
 * wins, so moving one changes which card comes. The counters, day keys and quiet times left in the
 * engine carry over from one step to the next, and they are what keeps a card from repeating.
 */
#include "sensing/WorkdayEngine.h"

#include "storage/DayKey.h"
#include "storage/LocalTime.h"
#include "storage/SettingsStore.h"

#include <algorithm>

NudgeKind NudgeKind::offer(const TaskGuess &guess)
{
    NudgeKind nudge;
    nudge.kind = Kind::offer;
    nudge.guess = guess;
    return nudge;
}

NudgeKind NudgeKind::driftCheck(const QString &label)
{
    NudgeKind nudge;
    nudge.kind = Kind::driftCheck;
    nudge.label = label;
    return nudge;
}

NudgeKind NudgeKind::checkIn(const QString &task, int minutes)
{
    NudgeKind nudge;
    nudge.kind = Kind::checkIn;
    nudge.task = task;
    nudge.minutes = minutes;
    return nudge;
}

NudgeKind NudgeKind::stuck(int minutes)
{
    NudgeKind nudge;
    nudge.kind = Kind::stuck;
    nudge.minutes = minutes;
    return nudge;
}

NudgeKind NudgeKind::jarAtBreak(int count)
{
    NudgeKind nudge;
    nudge.kind = Kind::jarAtBreak;
    nudge.count = count;
    return nudge;
}

NudgeKind NudgeKind::calendarStarted(const QString &title, const QDateTime &until)
{
    NudgeKind nudge;
    nudge.kind = Kind::calendarStarted;
    nudge.title = title;
    nudge.until = until;
    return nudge;
}

NudgeKind NudgeKind::achievement(const QString &id, const std::optional<QString> &detail)
{
    NudgeKind nudge;
    nudge.kind = Kind::achievement;
    nudge.id = id;
    nudge.detail = detail;
    return nudge;
}

NudgeKind NudgeKind::guest(const GuestVisit &visit)
{
    NudgeKind nudge;
    nudge.kind = Kind::guest;
    nudge.visit = visit;
    return nudge;
}

NudgeKind NudgeKind::paperclip(PaperclipTip tip)
{
    NudgeKind nudge;
    nudge.kind = Kind::paperclip;
    nudge.tip = tip;
    return nudge;
}

NudgeKind NudgeKind::morning()
{
    // A default-constructed nudge already has the kind morning, so there is nothing to set.
    return NudgeKind();
}

NudgeKind NudgeKind::endOfDay()
{
    NudgeKind nudge;
    nudge.kind = Kind::endOfDay;
    return nudge;
}

bool NudgeKind::operator==(const NudgeKind &other) const
{
    if (kind != other.kind)
        return false;
    switch (kind) {
    case Kind::offer:
        return guess == other.guess;
    case Kind::driftCheck:
        return label == other.label;
    case Kind::checkIn:
        return task == other.task && minutes == other.minutes;
    case Kind::stuck:
        return minutes == other.minutes;
    case Kind::jarAtBreak:
        return count == other.count;
    case Kind::calendarStarted:
        return title == other.title && until == other.until;
    case Kind::achievement:
        return id == other.id && detail == other.detail;
    case Kind::guest:
        return visit == other.visit;
    case Kind::paperclip:
        return tip == other.tip;
    case Kind::morning:
    case Kind::endOfDay:
        return true;
    }
    // Reached only by a value outside the enum; the switch has no default, so a compiler can warn
    // when a new kind is not compared.
    return true;
}

WorkdayHours WorkdayHours::fromSettings(const SettingsStore &settings, bool focusFilterWork, bool focusFilterQuiet)
{
    WorkdayHours hours;
    hours.workHours = settings.workHours();
    hours.focusFilter = settings.focusFilter();
    hours.focusFilterWork = focusFilterWork;
    hours.focusFilterQuiet = focusFilterQuiet;
    hours.schedule = settings.schedule();
    hours.mutedDay = settings.mutedDay();
    return hours;
}

bool WorkdayHours::isDayOff(const QDateTime &now) const
{
    return !mutedDay.isEmpty() && mutedDay == DayKey::of(now);
}

bool WorkdayHours::isWorkTime(const QDateTime &now) const
{
    // Day off and quiet come first, so neither the filter's work report nor the schedule can
    // override them.
    if (isDayOff(now) || focusFilterQuiet)
        return false;
    // Skips the schedule altogether: with the filter reporting work, a free weekday or the lunch
    // break counts as work time too.
    if (focusFilter && focusFilterWork)
        return true;
    return workHours && schedule.isWorkTime(now);
}

bool WorkdayHours::isAfterHours(const QDateTime &now) const
{
    // Work time that comes from the Focus filter alone has no end to count from, so work hours
    // must be on.
    if (!workHours || !now.isValid() || isDayOff(now))
        return false;
    const QDateTime local = LocalTime::of(now);
    if (!schedule.days.contains(WorkSchedule::weekday(local.date())))
        return false;
    // A working day that runs past midnight has no evening of its own to wrap up.
    if (schedule.start >= schedule.end)
        return false;
    const int minute = WorkSchedule::minuteOfDay(local);
    // An end of 1020 (17:00) gives minutes 1020 to 1139, the last being 18:59. With an end of 1380
    // the upper bound of 1500 is never reached: midnight cuts the window short, as the minute
    // starts again at 0.
    return schedule.end <= minute && minute < schedule.end + 120;
}

bool WorkdayHours::rulesRun() const
{
    // Takes no moment, so it can be true on a day off or outside the schedule; isWorkTime()
    // answers for a given time.
    return (workHours || (focusFilter && focusFilterWork)) && !focusFilterQuiet;
}

WorkdayEngine::Options WorkdayEngine::Options::fromSettings(const SettingsStore &settings)
{
    Options options;
    options.morning = settings.morningPrompt();
    options.offer = settings.offerSessions();
    options.askWhenDrifting = settings.askWhenDrifting();
    options.endOfDay = settings.endOfDay();
    return options;
}

std::optional<NudgeKind> WorkdayEngine::tick(const Input &input, double dt)
{
    // Tested before work time, so when both flags are set only the wrap-up can come. The counters
    // are cleared so that no stretch from the day carries over into the next one.
    if (input.afterHours) {
        relevantFor = 0;
        distractedFor = 0;
        if (endSnoozedUntil && input.now < *endSnoozedUntil)
            return std::nullopt;
        // Unlike the morning, the day is marked only when the card is really returned. Being away
        // or not having worked enough yet merely delays the wrap-up for as long as afterHours
        // holds.
        if (!options.endOfDay || endDay == input.dayKey || !input.workedToday || input.away)
            return std::nullopt;
        endDay = input.dayKey;
        return NudgeKind::endOfDay();
    }

    if (!input.workTime) {
        relevantFor = 0;
        distractedFor = 0;
        return std::nullopt;
    }

    // Someone away from the keyboard is neither working nor drifting: the counters wait.
    if (input.away)
        return std::nullopt;

    if (morningDay != input.dayKey) {
        // Marked even when no card comes, so that a session already running at the first call
        // of the day means no morning check-in at all that day.
        morningDay = input.dayKey;
        if (options.morning && input.activity == Activity::none)
            return NudgeKind::morning();
    }

    // Time in a session or a rest counts for neither side, and what was gathered before it is
    // dropped: an offer afterwards needs a full new stretch.
    if (input.activity != Activity::none) {
        relevantFor = 0;
        distractedFor = 0;
        return std::nullopt;
    }

    // Nothing in front counts as neutral, so the counters wear down rather than stand still.
    const Relevance::Kind kind = input.relevance ? input.relevance->kind() : Relevance::Kind::neutral;
    switch (kind) {
    case Relevance::Kind::relevant:
        relevantFor += dt;
        distractedFor = 0;
        break;
    case Relevance::Kind::distracting:
        distractedFor += dt;
        // Distraction only eats into relevant time, while relevant time wipes out distraction at
        // once. After 100 relevant seconds, a 2-second distracted step leaves 98; after 100
        // distracted seconds, one relevant step leaves 0.
        relevantFor = std::max(0.0, relevantFor - dt);
        break;
    case Relevance::Kind::neutral:
        // A minute of neutral time takes 30 seconds off each counter, never below zero.
        relevantFor = std::max(0.0, relevantFor - neutralDecay * dt);
        distractedFor = std::max(0.0, distractedFor - neutralDecay * dt);
        break;
    }

    // The counters have run on while quiet, so a nudge can follow right after the quiet time.
    if (quietUntil && input.now < *quietUntil)
        return std::nullopt;
    quietUntil.reset();

    // The front must be distracting in this very step, not just the counter full. That also
    // guarantees that relevance is set when its label is read below. In steps of 2 seconds the
    // default 120 is reached on the 60th.
    if (options.askWhenDrifting && kind == Relevance::Kind::distracting && distractedFor >= options.askAfter) {
        quietUntil = input.now.addSecs(quietAfterDriftCheck);
        relevantFor = 0;
        distractedFor = 0;
        return NudgeKind::driftCheck(input.relevance->label());
    }

    // Without a guess the counter stays full and the offer waits for one. The current step need
    // not be relevant: 200 seconds worn down to 199 by a neutral step still pass the default of
    // 180.
    if (options.offer && relevantFor >= options.offerAfter && input.guess) {
        quietUntil = input.now.addSecs(quietAfterOffer);
        relevantFor = 0;
        distractedFor = 0;
        return NudgeKind::offer(*input.guess);
    }

    return std::nullopt;
}

void WorkdayEngine::snoozeEndOfDay(const QDateTime &now)
{
    // Both lines are needed: the time holds the card back, and clearing endDay lets tick() return
    // it again on the same day. It still needs afterHours to be true when the snooze ends.
    endSnoozedUntil = now.addSecs(endOfDaySnooze);
    endDay.reset();
}
