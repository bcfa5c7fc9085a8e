// The user's answers on the intervention cards.

#include "engine/AppModel.h"

#include "sensing/ActivityWatcher.h"
#include "sensing/CleanupPlan.h"
#include "sensing/LearnedRules.h"
#include "storage/HistoryStore.h"
#include "storage/ProgressStore.h"
#include "storage/SettingsStore.h"

// Each answer on a card is carried to the drift detector, the day's history and the shown state.
// Three of the answers set the drift level, match the ambient sound to it and close the card;
// owning up to a distraction swaps in the restore card instead and leaves the detector alone. The
// detector is told before the level is set, so that the level follows an episode already dealt
// with.
void AppModel::backToWork()
{
    // The user goes back to their work: what the restore and the cleanup bring up keeps the
    // keyboard, whichever way the card was answered.
    if (m_panels)
        m_panels->movingUser();
    // The cleanup is planned knowing which process the restore point belongs to, because that
    // point is what gets restored further down.
    const std::optional<qint32> protectedPID
        = m_restorePoint ? std::optional<qint32>(m_restorePoint->snapshot.pid) : std::nullopt;
    const CleanupPlan plan = CleanupPlan::make(m_settings.backToWorkCleanup(), m_context, m_relevance, protectedPID);
    if (const auto note = plan.execute(m_watcher->browser(), *m_facilities.appControl)) {
        QList<DebugEvent> events = m_debugEvents;
        events.prepend(
            DebugEvent { QUuid::createUuid(), m_clock.now(), QStringLiteral("ZU!"), *note, QStringLiteral("cleanup") });
        setDebugEvents(events);
    }
    if (m_restorePoint)
        m_watcher->restore(*m_restorePoint);

    // The detector may return nothing, or an event of another kind; only a recovery is booked. The
    // lines below run either way, so the card closes even when no episode was open.
    if (const auto event = m_detector.finish(RecoveryKind::backToWork);
        event && event->kind == DriftEvent::Kind::recovered)
        record(event->episode, RecoveryKind::backToWork);
    setDriftLevel(DriftLevel::focused);
    duckAmbient(DriftLevel::focused);
    // The eyes calm down at once, before the next step classifies again.
    setRelevance(Relevance::relevant());
    closeIntervention();
    if (m_statusItem) {
        if (m_statusItem->popoverShowing())
            m_statusItem->close();
        m_statusItem->refresh();
    }
}

// Without a session or a key nothing is allowed or learned, but the claim is still counted and the
// card still closes.
void AppModel::actuallyRelevant()
{
    // The distraction's own key comes before that of the current context, which is used only when
    // the relevance is no longer distracting.
    std::optional<QString> key;
    if (m_relevance.isDistracting())
        key = m_relevance.key();
    else if (m_context)
        key = m_context->contextKey();

    if (key && m_session) {
        FocusSession session = *m_session;
        session.allowed.insert(*key);
        setSession(session);
        m_learned->learn(*key, session.task);
    }
    m_history->updateToday([](DayStats &day) { ++day.relevantClaims; });
    // Declared relevant: neither an escape nor a recovery.
    m_detector.finish(RecoveryKind::claimedRelevant);
    setRelevance(Relevance::relevant());
    setDriftLevel(DriftLevel::focused);
    duckAmbient(DriftLevel::focused);
    closeIntervention();
    if (m_statusItem) {
        if (m_statusItem->popoverShowing())
            m_statusItem->close();
        m_statusItem->refresh();
    }
}

void AppModel::fiveMoreMinutes()
{
    m_detector.snooze(snoozeSeconds, thresholds(), m_clock.now());
    m_history->updateToday([](DayStats &day) { ++day.justChecking; });
    // Read back from the detector rather than set to focused, since the snooze decides which level
    // holds now.
    setDriftLevel(m_detector.level());
    duckAmbient(m_detector.level());
    closeIntervention();
    refreshStatusItem();
}

void AppModel::gotDistracted()
{
    if (m_settings.achievements()) {
        if (const auto unlock = m_progress->grant(QStringLiteral("ownedIt"), std::nullopt, m_clock.now()))
            celebrate({ *unlock });
    }
    // Set directly and not through present(), which would also close the popover, dismiss the
    // nudge and clear the spoken line.
    setIntervention(InterventionKind::restore);
    setShownIntervention(InterventionKind::restore);
    if (m_panels)
        m_panels->showIntervention();
}
