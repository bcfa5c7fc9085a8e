// The routine step of the tick: the calendar, nudge time-outs and the workday rules; and the
// coaching during a session.

#include "engine/AppModel.h"

#include "platform/IdleMonitor.h"
#include "sensing/ActivityWatcher.h"
#include "sensing/CalendarWatcher.h"
#include "sensing/ModeTypes.h"
#include "storage/HistoryStore.h"
#include "storage/SettingRanges.h"
#include "storage/SettingsStore.h"

#include <algorithm>

namespace {

// The calendar is looked at every this many ticks; the workday rules run every that many, each
// run standing for that many seconds.
constexpr qint64 calendarEvery = 5;
constexpr qint64 rulesEvery = 2;
constexpr double rulesStep = 2.0;

// An offer left unanswered means "not now": nothing more is offered or asked for half an hour.
constexpr qint64 ignoredOfferQuiet = 1800;

// Ten focused minutes make a day worth wrapping up.
constexpr qint64 workedTodaySeconds = 600;

// A calendar session is never shorter than this, even when the block is nearly over.
constexpr qint64 shortestCalendarMinutes = 5;

// A key press this recent means the user is typing again.
constexpr double typingAgainSeconds = 5;
// Stuck means still at the computer: the mouse moved within this many seconds.
constexpr double stillHereSeconds = 90;

} // namespace

void AppModel::routineTick()
{
    if (m_settings.calendarSync() && m_ticks % calendarEvery == 0)
        calendarTick();

    // Every phase, whatever the workday settings: a card nobody answers goes away by itself.
    if (m_nudge && m_nudgeShownAt) {
        const double elapsed = double(m_nudgeShownAt->msecsTo(m_now)) / 1000.0;
        const NudgeKind up = *m_nudge;
        if (elapsed >= nudgeTimeout(up))
            nudgeTimedOut(up);
    }

    if (m_ticks % rulesEvery != 0)
        return;

    const WorkdayHours hours = WorkdayHours::fromSettings(m_settings, m_focusFilterWork, m_focusFilterQuiet);
    if (!hours.rulesRun())
        return;

    m_workday.options = WorkdayEngine::Options::fromSettings(m_settings);
    const bool workTime = hours.isWorkTime(m_now);
    const bool afterHours = hours.isAfterHours(m_now);

    WorkdayEngine::Activity activity = WorkdayEngine::Activity::none;
    std::optional<Relevance> relevance;
    switch (m_phase) {
    case Phase::focus:
        activity = WorkdayEngine::Activity::session;
        break;
    case Phase::rest:
        activity = WorkdayEngine::Activity::rest;
        break;
    case Phase::idle:
    case Phase::complete:
        // Outside work time nothing is looked at.
        if (workTime) {
            m_watcher->readTitles = m_settings.trackWindowTitles();
            m_watcher->readBrowser = m_settings.trackBrowserDomains();
            m_watcher->poll();
            if (const std::optional<ActivitySnapshot> &snapshot = m_watcher->current()) {
                relevance = applyAllowed(classifier().classify(*snapshot, QString(), {}));
                // Before the gates, so the start screen's guess stays current while it is open.
                setGuess(makeGuess(*snapshot, true));
            }
        }
        break;
    }

    // The rules wait, counters and all, while anything is up in front of the user: a card, the
    // popover, or the onboarding (whose last steps may switch the workday on under it).
    if (m_nudge || m_intervention || (m_statusItem && m_statusItem->popoverShowing()) || m_onboardingOpen)
        return;

    WorkdayEngine::Input input;
    input.now = m_now;
    input.dayKey = HistoryStore::dayKey(m_now);
    input.workTime = workTime;
    input.afterHours = afterHours;
    input.activity = activity;
    input.relevance = relevance;
    // Unknown idle time counts as input just now.
    input.away = m_facilities.idleMonitor->secondsSinceInput().value_or(0) >= idleSeconds;
    if (relevance && relevance->kind() == Relevance::Kind::relevant)
        input.guess = m_guess;
    input.workedToday = m_history->today().focusSeconds >= workedTodaySeconds;

    const std::optional<NudgeKind> kind = m_workday.tick(input, rulesStep);
    keepWorkdayMarks();
    if (kind)
        showNudge(*kind);
}

int AppModel::nudgeTimeout(const NudgeKind &kind)
{
    switch (kind.kind) {
    case NudgeKind::Kind::offer:
        return 25;
    case NudgeKind::Kind::driftCheck:
        return 60;
    case NudgeKind::Kind::checkIn:
        return 30;
    case NudgeKind::Kind::stuck:
        return 60;
    case NudgeKind::Kind::jarAtBreak:
        return 25;
    case NudgeKind::Kind::calendarStarted:
        return 25;
    case NudgeKind::Kind::achievement:
        return 8;
    case NudgeKind::Kind::guest:
        return 14;
    case NudgeKind::Kind::paperclip:
        // The letter has more to read.
        return kind.tip == PaperclipTip::letter ? 45 : 25;
    case NudgeKind::Kind::morning:
    case NudgeKind::Kind::endOfDay:
        return 300;
    }
    return 60;
}

void AppModel::nudgeTimedOut(const NudgeKind &kind)
{
    if (kind.kind == NudgeKind::Kind::offer) {
        if (m_settings.autoStartOffers()) {
            acceptOffer();
            // An offer that could not start anything must not come due again on every tick.
            if (m_nudge == kind)
                dismissNudge();
            return;
        }
        m_workday.quietUntil = m_now.addSecs(ignoredOfferQuiet);
        m_workday.relevantFor = 0;
        m_workday.distractedFor = 0;
    }
    dismissNudge();
}

void AppModel::calendarTick()
{
    m_calendar->refreshStatus();
    if (m_calendar->status() != CalendarAuthorization::fullAccess) {
        setInMeeting(std::nullopt);
        return;
    }

    const QStringList keywords = m_settings.calendarKeywords();
    const QList<CalendarBlock> blocks = m_calendar->current(m_now, keywords);

    // A focus block is time to work, never a meeting.
    std::optional<CalendarBlock> meeting;
    if (m_settings.calendarPausesMeetings()) {
        const auto found
            = std::find_if(blocks.cbegin(), blocks.cend(), [](const CalendarBlock &block) { return !block.isFocus; });
        if (found != blocks.cend())
            meeting = *found;
    }
    setInMeeting(meeting);

    if (!m_settings.calendarStarts() || isDayOff() || (m_phase != Phase::idle && m_phase != Phase::complete))
        return;
    const auto focus
        = std::find_if(blocks.cbegin(), blocks.cend(), [](const CalendarBlock &block) { return block.isFocus; });
    if (focus == blocks.cend())
        return;
    const CalendarBlock block = *focus;
    // Each block starts one session per run: one ended early stays ended.
    if (m_calendarStarted.contains(block.id))
        return;
    m_calendarStarted.insert(block.id);

    // Bounded before it becomes an int: a block may run for days.
    const qint64 minutes = std::clamp<qint64>(
        m_now.msecsTo(block.end) / 60000, shortestCalendarMinutes, SettingRanges::longestSessionMinutes);
    // A block called just "Focus" says nothing of what to do; the line left for today may.
    QString task = block.title;
    if (keywords.contains(block.title, Qt::CaseInsensitive) && !m_settings.tomorrowFirst().isEmpty())
        task = m_settings.tomorrowFirst();

    startSession(task, int(minutes), std::nullopt, std::nullopt, SessionOrigin::calendar, std::nullopt);
    // A line that is only blanks starts nothing, and then there is nothing to announce.
    if (m_phase == Phase::focus && m_session && m_session->origin == SessionOrigin::calendar)
        showNudge(NudgeKind::calendarStarted(task, block.end));
}

void AppModel::coachingTick(const FocusSession &session)
{
    const double elapsed = std::max(0.0, double(session.startedAt.msecsTo(m_now)) / 1000.0);

    // Check-ins, for sessions Zy started on the user's behalf. One that falls due while a card is
    // up waits for it, and the next is counted from when it was shown.
    const int checkInMinutes = m_settings.checkInMinutes();
    if (m_settings.workHours() && checkInMinutes > 0 && getsCheckIns(session.origin) && !m_focusFilterQuiet
        && elapsed - m_lastCheckIn >= double(checkInMinutes) * 60 && !m_nudge && !m_intervention) {
        m_lastCheckIn = elapsed;
        const QString task = session.task.isEmpty() ? QStringLiteral("No name yet") : session.task;
        showNudge(NudgeKind::checkIn(task, int(elapsed / 60)));
    }

    if (!m_settings.stuckCheck())
        return;
    // Unknown idle times count as input just now: never stuck on a guess.
    const double sinceKey = m_facilities.idleMonitor->secondsSinceKeyPress().value_or(0);
    if (sinceKey < typingAgainSeconds)
        m_stuckFired = false;
    if (m_stuckFired || m_relevance.isDistracting())
        return;
    const int stuckMinutes = m_settings.stuckMinutes();
    if (sinceKey < double(stuckMinutes) * 60)
        return;
    // No input at all is someone away, not someone stuck.
    if (m_facilities.idleMonitor->secondsSinceInput().value_or(0) >= stillHereSeconds)
        return;
    if (m_nudge || m_intervention)
        return;
    m_stuckFired = true;
    m_history->updateToday([](DayStats &day) { ++day.stuckMoments; });
    showNudge(NudgeKind::stuck(stuckMinutes));
}
