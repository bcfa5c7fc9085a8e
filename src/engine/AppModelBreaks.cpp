// Breaks, their coaching, and the nudge card they may show.

#include "engine/AppModel.h"

#include "companion/AmbientPlayer.h"
#include "companion/Voice.h"
#include "engine/Fmt.h"
#include "platform/IdleMonitor.h"
#include "sensing/ActivityWatcher.h"
#include "storage/HistoryStore.h"
#include "storage/JarStore.h"
#include "storage/SettingsStore.h"

#include <QRandomGenerator>

#include <algorithm>

namespace {

// A break is carried from its start to its end on one shared record, m_rest. Starting one closes a
// running session first, each tick checks whether the time is up, and the prompt that follows can
// be met by extending or ending the break. Changes are made on a copy and handed back through
// setRest. Coaching books seconds on the same record, which later become a remark for the user and
// at most one entry in the day's history.
constexpr double extension = 300;
// Coaching looks every other second and books both seconds.
constexpr qint64 coachEvery = 2;
// The first minute without input is not credited as time away, so with no input at all the praise
// comes after about three minutes: 60 seconds to get here, then 120 booked.
constexpr double awayAfter = 60;
constexpr qint64 screenBreakSeconds = 120;
// A minute on distractions is worth remarking on; two minutes away earn the praise.
constexpr qint64 screenVerdictSeconds = 60;
constexpr qint64 awayVerdictSeconds = 120;

} // namespace

const QStringList &AppModel::breakSuggestions()
{
    static const QStringList suggestions {
        QStringLiteral("Refill your water. Actually drink it."),
        QStringLiteral("Stand up. Ten slow squats or a lap of the room."),
        QStringLiteral("Look at something far away for 20 seconds."),
        QStringLiteral("Open a window. Five deep breaths."),
        QStringLiteral("Stretch your neck and shoulders. Roll them back."),
        QStringLiteral("Walk to the kitchen. No phone."),
        QStringLiteral("Wash your face. Cold water."),
    };
    return suggestions;
}

// Without a break the first suggestion stands in. Otherwise the seed wraps around the seven
// entries: 996 gives index 2, and -1 gives index 6, because C++ keeps the sign of the remainder
// and the added size lifts it back into range.
QString AppModel::breakSuggestion() const
{
    const QStringList &all = breakSuggestions();
    if (!m_rest)
        return all.first();
    const int seed = m_rest->suggestionSeed;
    // A seed is never negative as drawn; a record set from outside might be.
    return all.at(((seed % all.size()) + all.size()) % all.size());
}

void AppModel::startBreak()
{
    if (m_phase == Phase::focus && m_session) {
        // Copied because m_session is emptied at the end of this block. The open episode is closed
        // before the session is reported as ended.
        const FocusSession session = *m_session;
        finishOpenEpisode();
        sessionEnded(session, false);
        setSession(std::nullopt);
    }
    m_ambientPlayer->stop(AmbientPlayer::fadeOutSeconds);
    closeIntervention();
    closeBreakPrompt();

    BreakSession rest;
    rest.startedAt = m_clock.now();
    rest.length = m_settings.breakLengthMinutes() * 60.0;
    rest.suggestionSeed = int(QRandomGenerator::global()->bounded(1000));
    setRest(rest);
    setPhase(Phase::rest);
    setRoute(Route::main);
    setDriftLevel(DriftLevel::focused);

    // The next reminder counts continuous work from the end of this break.
    m_breaks.reset();
    m_history->updateToday([](DayStats &day) { ++day.breaks; });
    // Lets countScreenBreak() book once more, for the new break.
    m_breakScreenCounted = false;
    play(SoundCue::breakStart);
    refreshStatusItem();

    const qsizetype waiting = m_jar->open().size();
    const bool popoverShowing = m_statusItem && m_statusItem->popoverShowing();
    if (m_settings.jarAtBreak() && waiting > 0 && !popoverShowing)
        showNudge(NudgeKind::jarAtBreak(int(waiting)));
}

void AppModel::restTick()
{
    // Comes before the check of the time, so coaching goes on booking seconds after the break has
    // run over, until it is ended.
    breakCoachTick();
    if (!m_rest)
        return;
    const double remaining = m_rest->length - secondsBetween(m_rest->startedAt, m_now);
    if (remaining > 0 || m_rest->announcedOver)
        return;

    BreakSession rest = *m_rest;
    // Stored before the prompt and the sound, so that later ticks return early and the end is
    // announced once. Extending the break clears it again.
    rest.announcedOver = true;
    setRest(rest);
    presentBreakPrompt(BreakPrompt::breakOver());
    play(SoundCue::breakOver);
    const Personality speaker = activePersonality();
    const QString title
        = speaker == Personality::deadpan ? QStringLiteral("BREAK TERMINATED.") : QStringLiteral("BREAK'S OVER.");
    const Voice voice { speaker, m_settings.profanity() };
    notify(title, voice.breakOverBody(m_lastTask ? std::optional<QString>(m_lastTask->task) : std::nullopt));
}

void AppModel::extendBreak()
{
    if (!m_rest)
        return;
    BreakSession rest = *m_rest;
    const double remaining = rest.length - secondsBetween(rest.startedAt, m_clock.now());
    // An overrun is made up first, so the user gets the full extension from now on. With a length
    // of 300 and 420 seconds gone, remaining is -120 and 420 are added: 720 in all, 300 of them
    // still ahead. With 100 seconds left, 300 are simply added.
    rest.length += remaining <= 0 ? extension - remaining : extension;
    rest.announcedOver = false;
    setRest(rest);
    closeBreakPrompt();
}

void AppModel::endBreak(bool startNext)
{
    // Has to come before the record is cleared, since it reads the screen seconds from it.
    countScreenBreak();
    setRest(std::nullopt);
    setPhase(Phase::idle);
    closeBreakPrompt();
    if (startNext && m_lastTask) {
        const LastTask next = *m_lastTask;
        startSession(next.task, next.minutes, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
        return;
    }
    refreshStatusItem();
}

void AppModel::breakCoachTick()
{
    if (m_ticks % coachEvery != 0 || !m_settings.breakCoach() || !m_rest)
        return;
    BreakSession rest = *m_rest;
    const std::optional<double> idle = m_facilities.idleMonitor->secondsSinceInput();
    // An unknown idle time counts as being at the screen, so it never earns time away.
    if (idle && *idle >= awayAfter) {
        rest.awaySeconds += coachEvery;
    } else {
        // The settings are passed on before each poll, so a change to tracking applies from the
        // next look.
        m_watcher->readTitles = m_settings.trackWindowTitles();
        m_watcher->readBrowser = m_settings.trackBrowserDomains();
        m_watcher->poll();
        if (const auto &front = m_watcher->current()) {
            // Nothing from a session goes into this verdict; a break has no task to measure
            // against.
            const Relevance verdict = classifier().classify(*front, QString(), {});
            if (verdict.isDistracting()) {
                rest.screenSeconds += coachEvery;
                // The label is that of the latest distraction, while the seconds add up over all
                // of them.
                rest.screenLabel = verdict.label();
            }
        }
    }
    setRest(rest);
}

std::optional<QString> AppModel::breakVerdict() const
{
    if (!m_settings.breakCoach() || !m_rest)
        return std::nullopt;
    // At least one second, even if the clock was set back behind the start.
    const qint64 elapsed = std::max<qint64>(1, m_rest->startedAt.secsTo(m_now));
    // Concatenated: the label is a site's or application's name.
    if (m_rest->screenSeconds >= screenVerdictSeconds && m_rest->screenLabel) {
        const QString spent = Fmt::hm(m_rest->screenSeconds) + QStringLiteral(" of ") + *m_rest->screenLabel;
        // True once distractions fill half the break or more: 90 seconds out of 180 get the
        // sharper line, 90 out of 181 the milder one.
        if (2 * m_rest->screenSeconds >= elapsed)
            return QStringLiteral("That's not a break. That's ") + spent + QStringLiteral(".");
        return spent + QStringLiteral(" so far. Look away from the screen.");
    }
    // Reached only when the screen time earned no remark, so a minute on distractions outweighs
    // any time away.
    if (m_rest->awaySeconds >= awayVerdictSeconds)
        return QStringLiteral("Proper break. Away from the screen. Nice.");
    return std::nullopt;
}

void AppModel::countScreenBreak()
{
    if (!m_settings.breakCoach() || m_breakScreenCounted || !m_rest || m_rest->screenSeconds < screenBreakSeconds)
        return;
    m_breakScreenCounted = true;
    m_history->updateToday([](DayStats &day) { ++day.screenBreaks; });
}

void AppModel::nextBreakIdea()
{
    if (!m_rest)
        return;
    BreakSession rest = *m_rest;
    // May grow without a bound here, since breakSuggestion() wraps it when reading.
    ++rest.suggestionSeed;
    setRest(rest);
}
