// Work time, the workday line of the start screen, and the nudge cards with their answers.

#include "engine/AppModel.h"

#include "sensing/QuickStart.h"
#include "storage/HistoryStore.h"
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
    return std::nullopt;
}

void AppModel::showNudge(const NudgeKind &kind)
{
    if (m_intervention)
        return;
    setNudge(kind);
    setShownNudge(kind);
    m_nudgeShownAt = m_clock.now();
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
        m_panels->presentNudge();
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

void AppModel::morningStart() { }

void AppModel::takeDayOff() { }

void AppModel::backOnToday() { }

void AppModel::clockOut() { }

void AppModel::keepWorking() { }

void AppModel::stuckSetStep() { }
