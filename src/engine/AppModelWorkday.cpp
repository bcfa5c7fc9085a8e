// Work time, the workday line of the start screen, and the nudge cards with their answers.

#include "engine/AppModel.h"
#include "engine/Fmt.h"

#include "sensing/QuickStart.h"
#include "storage/HistoryStore.h"
#include "storage/LocalTime.h"
#include "storage/PlanStore.h"
#include "storage/SettingsStore.h"

bool AppModel::isDayOff() const
{
    return WorkdayHours::fromSettings(m_settings, m_focusFilterWork, m_focusFilterQuiet).isDayOff(m_now);
}

bool AppModel::isWorkTime() const
{
    return WorkdayHours::fromSettings(m_settings, m_focusFilterWork, m_focusFilterQuiet).isWorkTime(m_now);
}

std::optional<QString> AppModel::workdayStatus() const
{
    if (!m_settings.workHours())
        return std::nullopt;
    if (isDayOff())
        return QStringLiteral("Day off. I'm not watching.");
    if (m_focusFilterQuiet && m_focusFilterQuietByScript)
        return QStringLiteral("A script says quiet. I'm not watching.");
    if (m_focusFilterQuiet)
        return QStringLiteral("Do Not Disturb says quiet. I'm not watching.");
    const WorkSchedule schedule = m_settings.schedule();
    const int minute = WorkSchedule::minuteOfDay(m_now);
    const bool workDay = schedule.days.contains(WorkSchedule::weekday(LocalTime::of(m_now).date()));
    // Lunch belongs to a work day: a Saturday at noon is simply not a work day.
    if (workDay && schedule.lunch && schedule.lunch->start <= minute && minute < schedule.lunch->end)
        return QStringLiteral("Lunch until ") + Fmt::minuteOfDay(m_settings.lunchEnd()) + QLatin1Char('.');
    if (isWorkTime())
        return QStringLiteral("Workday until ") + Fmt::minuteOfDay(m_settings.workEnd()) + QLatin1Char('.');
    if (!workDay)
        return QStringLiteral("Not a work day.");
    if (minute < m_settings.workStart())
        return QStringLiteral("Workday starts ") + Fmt::minuteOfDay(m_settings.workStart()) + QLatin1Char('.');
    return QStringLiteral("Workday's over.");
}

void AppModel::showNudge(const NudgeKind &kind)
{
    if (m_intervention)
        return;
    setNudge(kind);
    setShownNudge(kind);
    // The tick's own time, the one the time-out and the cards' countdowns compare with; the
    // clock read now would already be a little later when the card is raised inside a tick.
    m_nudgeShownAt = m_now;
    // Only the morning card comes with a line filled in: what was left for today.
    QString text;
    if (kind.kind == NudgeKind::Kind::morning) {
        const auto crumb = m_plan->pickUp();
        const QList<PlanItem> open = m_settings.dailyPlan() ? m_plan->todayOpen() : QList<PlanItem>();
        if (!m_settings.tomorrowFirst().isEmpty())
            text = m_settings.tomorrowFirst();
        else if (crumb && crumb->next)
            text = *crumb->next;
        else if (!open.isEmpty())
            text = open.first().text;
    }
    setNudgeText(text);
    if (m_panels)
        m_panels->showNudge();
    play(SoundCue::nudge);
}

void AppModel::acceptOffer()
{
    const NudgeKind kind = m_nudge.value_or(m_shownNudge);
    if (kind.kind != NudgeKind::Kind::offer)
        return;
    startSession(kind.guess.task, m_settings.defaultMinutes(), std::nullopt, std::nullopt, SessionOrigin::guessed,
        kind.guess.planItemID);
}

void AppModel::morningStart()
{
    // Nothing typed: the card stays up.
    const auto parsed = QuickStart::parse(m_nudgeText, m_settings.defaultMinutes());
    if (!parsed)
        return;
    m_settings.setTomorrowFirst(QString());
    startSession(parsed->task, parsed->minutes, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
}

void AppModel::takeDayOff()
{
    m_settings.setMutedDay(HistoryStore::dayKey(m_clock.now()));
    dismissNudge();
    if (m_statusItem)
        m_statusItem->refresh();
}

void AppModel::backOnToday()
{
    m_settings.setMutedDay(QString());
    // Back for the rest of the day, not for another morning check-in.
    m_workday.morningDay = HistoryStore::dayKey(m_clock.now());
    keepWorkdayMarks();
}

void AppModel::keepWorkdayMarks()
{
    // Written only when they change: the rules run every other second.
    const QString morning = m_workday.morningDay.value_or(QString());
    if (morning != m_settings.morningDay())
        m_settings.setMorningDay(morning);
    const QString end = m_workday.endDay.value_or(QString());
    if (end != m_settings.endDay())
        m_settings.setEndDay(end);
}

void AppModel::clockOut()
{
    m_settings.setTomorrowFirst(m_nudgeText.trimmed());
    if (m_phase == Phase::focus)
        endSession(false);
    // The rest of the day is off, so no more workday nudges come today.
    m_settings.setMutedDay(HistoryStore::dayKey(m_clock.now()));
    dismissNudge();
}

void AppModel::keepWorking()
{
    m_workday.snoozeEndOfDay(m_clock.now());
    dismissNudge();
}

void AppModel::stuckSetStep()
{
    const QString step = m_nudgeText.trimmed();
    if (!step.isEmpty() && m_phase == Phase::focus && m_session) {
        FocusSession session = *m_session;
        session.step = step;
        setSession(session);
    }
    dismissNudge();
}
