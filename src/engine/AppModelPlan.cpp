// Task guesses for the start screen and the offer, and the plan and breadcrumbs around sessions.

#include "engine/AppModel.h"

#include "sensing/ActivityWatcher.h"
#include "sensing/Domains.h"
#include "storage/HistoryStore.h"
#include "storage/PlanStore.h"
#include "storage/SettingsStore.h"

std::optional<TaskGuess> AppModel::makeGuess(const ActivitySnapshot &snapshot, bool allowBare) const
{
    const QList<PlanItem> plan = m_settings.dailyPlan() ? m_plan->today() : QList<PlanItem>();
    if (m_settings.guessTask()) {
        if (auto guessed = TaskGuesser::guess(snapshot, m_history->file().recentTasks, plan))
            return guessed;
    }
    if (!allowBare)
        return std::nullopt;
    // Concatenated: an application's or site's name is outside text.
    const QString place = snapshot.domain ? Domains::prettyName(*snapshot.domain) : snapshot.appName;
    return TaskGuess { QStringLiteral("Work in ") + place, false, std::nullopt };
}

void AppModel::refreshGuessForPopover() { }

void AppModel::startGuess() { }

void AppModel::usePlanItem(const PlanItem &item)
{
    Q_UNUSED(item)
}

void AppModel::pickUp(const Breadcrumb &crumb)
{
    Q_UNUSED(crumb)
}

void AppModel::nameSession(const QString &name)
{
    Q_UNUSED(name)
}

void AppModel::leaveBreadcrumb(Outcome outcome, const QString &next)
{
    Q_UNUSED(outcome)
    Q_UNUSED(next)
}

void AppModel::markPlanItemDone() { }

std::optional<PlanItem> AppModel::nextPlanItem() const
{
    return std::nullopt;
}
