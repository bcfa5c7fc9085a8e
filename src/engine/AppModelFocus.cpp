// The focus step: once a second during a session, what the user is doing, booked.

#include "engine/AppModel.h"

#include "platform/IdleMonitor.h"
#include "sensing/ActivityWatcher.h"
#include "sensing/BrowserReader.h"
#include "sensing/BrowserTables.h"
#include "sensing/Domains.h"
#include "sensing/WorkSchedule.h"
#include "storage/HistoryStore.h"
#include "storage/PlanStore.h"
#include "storage/SettingsStore.h"

#include <algorithm>

namespace {

// The browser would have to ask the user before its tab may be read.
constexpr qint32 consentNotAsked = -1744;
constexpr qint32 consentAllowed = 0;

QString contextLabel(const ActivitySnapshot &snapshot)
{
    return snapshot.domain ? Domains::prettyName(*snapshot.domain) : snapshot.appName;
}

// The target "*" matches every key, so one such window covers whatever site or application is in
// front.
bool appliesTo(const AllowedWindow &window, const QString &key)
{
    return window.target == key || window.target == QLatin1String("*");
}

// Start counts as inside and end as outside. A window whose end lies before its start runs over
// midnight: from 1320 (22:00) to 120 (02:00), minute 60 passes by the second test and minute 720
// fails both. Equal start and end contain no minute at all.
bool windowContains(const AllowedWindow &window, int minute)
{
    if (window.start <= window.end)
        return window.start <= minute && minute < window.end;
    return minute >= window.start || minute < window.end;
}

} // namespace

// Books one tick into a copy of the session, which replaces the stored one only at
// setSession(working) below. An early return before that point leaves the stored counts as they
// were.
void AppModel::focusTick()
{
    if (!m_session)
        return;
    FocusSession working = *m_session;
    // An unknown idle time counts as input just now, so the second is still booked.
    const double idleFor = m_facilities.idleMonitor->secondsSinceInput().value_or(0);
    const bool idle = idleFor >= idleSeconds;
    const bool deep = working.kind == TaskKind::deep && m_settings.taskKinds();

    // Reads m_session, not the working copy. Zero minutes marks an open-ended session, which never
    // completes here; 25 minutes complete once 1500 seconds of clock time have passed, idle and
    // drifting seconds included.
    const auto completionTest = [this] {
        if (!m_session || m_session->minutes == 0)
            return;
        const qint64 elapsed = std::max<qint64>(0, m_session->startedAt.secsTo(m_now));
        if (elapsed >= qint64(m_session->minutes) * 60)
            completeSession();
    };

    // A meeting pauses everything but the clock.
    if (m_settings.calendarSync() && m_settings.calendarPausesMeetings() && m_inMeeting) {
        setRelevance(Relevance::neutral());
        // Guarded by the level so that the open episode is closed once, on the first meeting tick
        // after a drift, and not on each later one.
        if (m_driftLevel != DriftLevel::focused) {
            finishOpenEpisode();
            setDriftLevel(DriftLevel::focused);
            closeIntervention();
        }
        // Meeting time still runs down the session's length, so a session can complete in the
        // middle of a meeting.
        completionTest();
        return;
    }

    const QString taskText = working.task + QLatin1Char(' ') + working.step.value_or(QString());
    // Without a snapshot m_relevance keeps its last verdict, and the booking below goes by that
    // one.
    if (const std::optional<ActivitySnapshot> snapshot = m_watcher->current()) {
        Relevance verdict = judgeForSession(*snapshot, taskText, working.allowed);
        // Applied after the cached judgement, so a window that opens or closes takes effect on the
        // next tick even when nothing on screen has changed.
        verdict = applyAllowed(verdict);
        setRelevance(verdict);
        noticeTitle(snapshot->windowTitle, snapshot->domain, snapshot->isBrowser);
        logDebug(*snapshot, m_relevance);
        updateBrowserConsent(*snapshot);
        const QString label = contextLabel(*snapshot);
        // Must come before the booking below: countIncident is given m_previousLabel as the place
        // the user came from.
        trackLabel(label);
        if (!idle)
            working.contexts[label] += 1;
        if (m_settings.achievements() && !idle)
            trackResearch(*snapshot, m_relevance, taskText);
    }

    // An idle second counts as neither focus nor drift, and leaves the streak and the last
    // distraction key untouched.
    if (!idle) {
        if (!m_relevance.isDistracting()) {
            // Inside an allowed window a second is neither focus nor drift.
            if (!m_allowedNow) {
                working.focusedSeconds += 1;
                m_history->addFocusTime(1, deep, m_now);
                if (m_settings.dailyPlan() && working.planItemID)
                    m_plan->addSpent(*working.planItemID, 1);
            }
            // Forgetting the key makes a later return to the same distraction a new incident.
            m_lastDistractionKey.reset();
            setDistractionStreak(0);
            // The return point follows the user while they work and stays through neutral time.
            if (m_relevance.kind() == Relevance::Kind::relevant || !m_restorePoint)
                setRestorePoint(m_watcher->makeRestorePoint());
        } else {
            const QString label = m_relevance.label();
            const QString key = m_relevance.key();
            working.driftSeconds += 1;
            // A site is counted without an application: the browser is not the distraction.
            const auto bundleID = [this] {
                return m_context && !m_context->domain ? std::optional<QString>(m_context->bundleID) : std::nullopt;
            };
            const QString day = HistoryStore::dayKey(m_clock.now());
            // An incident is counted on arrival, time on each tick: 40 seconds in a row on one
            // site within a day are one incident and 40 seconds of distraction.
            if (m_lastDistractionKey != key) {
                m_lastDistractionKey = key;
                setDistractionStreak(0);
                m_history->countIncident(label, bundleID(), m_previousLabel);
            } else if (m_lastDistractionDay != day) {
                // A turn that runs past midnight is also the new day's: the card counts the one
                // on screen. Its gateway was counted on the day it began.
                m_history->countIncident(label, bundleID(), std::nullopt);
            }
            m_lastDistractionDay = day;
            setDistractionStreak(m_distractionStreak + 1);
            m_lastDistractionLabel = label;
            m_history->addDistractionTime(label, 1, deep, m_now);
        }
    }

    // Stored before the completion test, because completeSession copies m_session and would
    // otherwise miss this second.
    setSession(working);
    coachingTick(working);

    // An honest session keeps its time booking above but never feeds the drift detector from here.
    if (!idle && !working.honest) {
        const auto event = m_detector.tick(m_relevance, int(m_watcher->switchTimes().size()), thresholds(), m_now);
        if (event)
            handle(*event);
    }
    setDriftLevel(m_detector.level());

    if (const auto level = m_breaks.tick(!idle, idleFor, m_settings.breakThresholdMinutes())) {
        // Rounded down to whole minutes but never below one: 119 seconds are told as 1, and so are
        // 30.
        const int minutes = std::max(1, int(m_breaks.continuous() / 60));
        presentBreakPrompt(BreakPrompt::reminder(*level, minutes));
        play(SoundCue::breakStart);
    }

    // Last, because completing clears the session and leaves the focus phase; the steps above
    // count on a running one.
    completionTest();
}

// Turns a distracting verdict neutral inside an allowed window and also keeps m_allowedNow
// current, which focusTick reads to leave such seconds out of the focus time. The first matching
// window in the settings' order wins.
Relevance AppModel::applyAllowed(const Relevance &relevance)
{
    if (m_settings.allowedWindowsOn() && relevance.isDistracting()) {
        const int minute = WorkSchedule::minuteOfDay(m_now);
        std::optional<AllowedWindow> found;
        for (const AllowedWindow &window : m_settings.allowedWindows()) {
            if (appliesTo(window, relevance.key()) && windowContains(window, minute)) {
                found = window;
                break;
            }
        }
        setAllowedNow(found);
        return found ? Relevance::neutral() : relevance;
    }
    setAllowedNow(std::nullopt);
    return relevance;
}

// The previous label moves only on a real change: after A, A, B it is A, however long B stays in
// front.
void AppModel::trackLabel(const QString &label)
{
    if (m_currentLabelTracked == label)
        return;
    m_previousLabel = m_currentLabelTracked;
    m_currentLabelTracked = label;
}

// Remembers a single judgement, so the classifier runs again only when the snapshot, the task text
// or the allowed set differs from the last call.
Relevance AppModel::judgeForSession(const ActivitySnapshot &snapshot, const QString &task, const QSet<QString> &allowed)
{
    if (m_judged && m_judged->snapshot == snapshot && m_judged->task == task && m_judged->allowed == allowed)
        return m_judged->verdict;
    const Relevance verdict = classifier().classify(snapshot, task, allowed);
    m_judged = Judged { snapshot, task, allowed, verdict };
    return verdict;
}

void AppModel::logDebug(const ActivitySnapshot &snapshot, const Relevance &relevance)
{
    // The signature below is made of these two; a second that changed neither needs no string.
    if (m_debugSeen && m_debugSeen->first == snapshot && m_debugSeen->second == relevance)
        return;
    m_debugSeen = std::pair(snapshot, relevance);
    const QString key
        = snapshot.domain ? QStringLiteral("domain:") + *snapshot.domain : QStringLiteral("app:") + snapshot.bundleID;
    QString verdict;
    switch (relevance.kind()) {
    case Relevance::Kind::relevant:
        verdict = QStringLiteral("relevant");
        break;
    case Relevance::Kind::neutral:
        verdict = QStringLiteral("neutral");
        break;
    case Relevance::Kind::distracting:
        verdict = QStringLiteral("distracting \u00B7 ") + relevance.label();
        break;
    }
    const QString signature
        = key + QLatin1Char('|') + snapshot.windowTitle.value_or(QString()) + QLatin1Char('|') + verdict;
    // A snapshot can change in a field the signature leaves out, such as isBrowser; that adds no
    // second line with the same text.
    if (signature == m_lastDebugSignature)
        return;
    m_lastDebugSignature = signature;

    QStringList parts;
    if (snapshot.domain)
        parts << *snapshot.domain;
    if (snapshot.windowTitle)
        parts << *snapshot.windowTitle;
    DebugEvent line { QUuid::createUuid(), m_clock.now(), snapshot.appName, parts.join(QStringLiteral(" \u00B7 ")),
        verdict };
    QList<DebugEvent> events = m_debugEvents;
    events.prepend(line);
    // The newest line is at the front, so cutting the tail drops the oldest.
    if (events.size() > debugLogLines)
        events.resize(debugLogLines);
    setDebugEvents(events);
}

// At most one of the two rows is set: while consent is still to be asked for, no trouble is looked
// up.
void AppModel::updateBrowserConsent(const ActivitySnapshot &snapshot)
{
    std::optional<QString> needing;
    if (m_settings.trackBrowserDomains() && BrowserTables::scripts().contains(snapshot.bundleID)) {
        if (m_browserReader->consent(snapshot.bundleID) == consentNotAsked)
            needing = snapshot.bundleID;
    }
    // The trouble first: a row that turns from the question into the trouble stays in place.
    setBrowserTrouble(needing ? std::nullopt : browserTroubleFor(snapshot));
    setBrowserNeedingConsent(needing);
}

std::optional<ReadingTrouble> AppModel::browserTroubleFor(const ActivitySnapshot &snapshot)
{
    // A host read means nothing is wrong; the bridge is asked only while an allowed browser
    // shows none.
    if (!m_settings.trackBrowserDomains() || snapshot.domain || !m_browserReader->canRead(snapshot.bundleID)
        || m_browserReader->consent(snapshot.bundleID) != consentAllowed)
        return std::nullopt;
    return BrowserConsent::trouble(snapshot.bundleID, *m_facilities.browserBridge);
}

// Finds the earliest window still to open for this distraction. At minute 720, with matching
// windows starting at 700, 900 and 750, the first is skipped and 750 replaces 900.
std::optional<AllowedWindow> AppModel::nextAllowed(const Relevance &relevance) const
{
    if (!m_settings.allowedWindowsOn() || !relevance.isDistracting())
        return std::nullopt;
    // Only windows still to open today: one under way, or tomorrow's, is no promise for later.
    const int minute = WorkSchedule::minuteOfDay(m_now);
    std::optional<AllowedWindow> next;
    for (const AllowedWindow &window : m_settings.allowedWindows()) {
        if (!appliesTo(window, relevance.key()) || window.start <= minute)
            continue;
        if (!next || window.start < next->start)
            next = window;
    }
    return next;
}
