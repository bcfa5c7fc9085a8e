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

void AppModel::refreshGuessForPopover()
{
    // A running session or break keeps the start screen's last guess: nothing is looked at.
    if (!m_settings.guessTask() || (m_phase != Phase::idle && m_phase != Phase::complete))
        return;
    m_watcher->readTitles = m_settings.trackWindowTitles();
    m_watcher->readBrowser = m_settings.trackBrowserDomains();
    m_watcher->poll();
    const std::optional<ActivitySnapshot> &front = m_watcher->current();
    setGuess(front ? makeGuess(*front, false) : std::nullopt);
}

void AppModel::startGuess()
{
    if (!m_guess)
        return;
    const TaskGuess accepted = *m_guess;
    const std::optional<TaskKind> kind = m_settings.taskKinds() ? m_draftKind : std::nullopt;
    startSession(accepted.task, m_draftMinutes, std::nullopt, kind, SessionOrigin::guessed, accepted.planItemID);
}

void AppModel::usePlanItem(const PlanItem &item)
{
    setDraftTask(item.text);
    setDraftMinutes(int(item.estimate));
    setDraftKind(item.kind);
    m_draftPlanItemID = item.id;
}

void AppModel::pickUp(const Breadcrumb &crumb)
{
    setDraftTask(crumb.task);
    m_draftPlanItemID.reset();
    // Without the first-step question a step the user already typed stays.
    if (m_settings.askFirstStep())
        setDraftStep(crumb.next.value_or(QString()));
}

void AppModel::nameSession(const QString &name)
{
    const QString named = name.trimmed();
    if (named.isEmpty() || !m_lastCompleted)
        return;
    CompletedSession finished = *m_lastCompleted;
    finished.task = named;
    m_lastTask = LastTask { named, finished.minutes };
    m_history->addRecentTask(named);

    // A session that turns out to be a plan item gets its time booked now. One linked while it
    // ran was booked second by second, so naming it again books nothing.
    std::optional<QUuid> booked;
    if (m_settings.dailyPlan() && !finished.planItemID) {
        if (const auto item = m_plan->match(named)) {
            finished.planItemID = item->id;
            booked = item->id;
        }
    }
    setLastCompleted(finished);
    if (booked)
        m_plan->addSpent(*booked, finished.focusedSeconds);
}

void AppModel::leaveBreadcrumb(Outcome outcome, const QString &next)
{
    if (!m_lastCompleted)
        return;
    const CompletedSession &finished = *m_lastCompleted;
    QString task = finished.task;
    if (task.isEmpty())
        task = finished.whereItWent().value_or(QStringLiteral("Untitled"));
    const QString step = next.trimmed();
    // A blank next step is none, so the crumb is never offered for picking up.
    const std::optional<QString> nextStep = step.isEmpty() ? std::nullopt : std::optional<QString>(step);
    const std::optional<QUuid> item = finished.planItemID;

    m_plan->leave(Breadcrumb { task, outcome, nextStep, m_clock.now() });
    if (outcome == Outcome::done && item)
        m_plan->markDone(*item);
    setWrapUpSaved(true);
}

void AppModel::markPlanItemDone()
{
    if (!m_lastCompleted || !m_lastCompleted->planItemID)
        return;
    m_plan->markDone(*m_lastCompleted->planItemID);
    setWrapUpSaved(true);
}

std::optional<PlanItem> AppModel::nextPlanItem() const
{
    if (!m_settings.dailyPlan())
        return std::nullopt;
    const QString finished = m_lastCompleted ? m_lastCompleted->task : QString();
    const std::optional<QUuid> finishedItem = m_lastCompleted ? m_lastCompleted->planItemID : std::nullopt;
    // The item just worked on is skipped whether it was linked or only named alike.
    for (const PlanItem &item : m_plan->todayOpen()) {
        if (finishedItem && item.id == *finishedItem)
            continue;
        if (item.text.compare(finished, Qt::CaseInsensitive) == 0)
            continue;
        return item;
    }
    return std::nullopt;
}
