// The model's derived display state: values the eyes, the status item, the popover and the
// cards read, computed from the current state and settings on every read.

#include "engine/AppModel.h"

#include "engine/Fmt.h"
#include "sensing/Domains.h"
#include "storage/HistoryStore.h"
#include "storage/LocalTime.h"
#include "storage/ProgressStore.h"
#include "storage/SettingsStore.h"

#include <algorithm>

namespace {

// Mood, labels and timer texts are worked out here from the phase, the drift level, the session
// and the break. The mood takes two steps: a base mood from phase and drift, then a livelier one
// if the setting allows. Times are measured against m_now and not a fresh clock reading, so values
// read between two updates of it agree. The methods change no state except two caches, the
// classifier and the thresholds, which are filled on first use.
constexpr qint64 wornOutFocusSeconds = 21600;
constexpr qint64 hotStreak = 3;
// A clean half hour into a session.
constexpr qint64 smugSessionSeconds = 1800;

} // namespace

Mood AppModel::baseMood() const
{
    // The phase decides first; the drift level matters only during focus, so a leftover level
    // cannot colour a break or an idle moment.
    switch (m_phase) {
    case Phase::idle:
        return Mood::idle;
    case Phase::complete:
        return Mood::happy;
    case Phase::rest:
        return Mood::cool;
    case Phase::focus:
        break;
    }
    switch (m_driftLevel) {
    case DriftLevel::focused:
        return Mood::focused;
    case DriftLevel::suspicious:
    case DriftLevel::drifting:
        return Mood::suspicious;
    case DriftLevel::caught:
        return Mood::annoyed;
    case DriftLevel::intervention:
    case DriftLevel::chaos:
        return Mood::glare;
    }
    return Mood::focused;
}

Mood AppModel::mood() const
{
    return m_settings.livelyEyes() ? livelyMood(baseMood()) : baseMood();
}

Mood AppModel::livelyMood(Mood mood) const
{
    // Only the two calm moods are replaced. A suspicious, annoyed or glaring look has to stay
    // visible, whatever the hour or the streak.
    if (mood != Mood::idle && mood != Mood::focused)
        return mood;
    const int hour = LocalTime::of(m_now).time().hour();
    const bool late = hour >= 22 || hour < 5;
    // Late runs from 22:00 to 4:59. Six hours of focus in the day have the same effect at any
    // hour.
    const bool wornOut = late || m_history->today().focusSeconds >= wornOutFocusSeconds;
    const bool onAStreak = m_settings.achievements() && m_progress->file().streak >= hotStreak;
    // Tiredness is tested before the streak, so someone on a streak still looks tired at 23:00.
    if (wornOut)
        return Mood::tired;
    if (onAStreak)
        return Mood::smug;
    if (mood == Mood::focused && m_session && m_session->caught == 0 && m_session->focusedSeconds >= smugSessionSeconds)
        return Mood::smug;
    return mood;
}

QString AppModel::currentLabel() const
{
    if (m_relevance.isDistracting())
        return m_relevance.label();
    if (!m_context)
        return QStringLiteral("this");
    if (m_context->domain)
        return Domains::prettyName(*m_context->domain);
    return m_context->appName;
}

// Looked up by the same label the user sees. A label not yet in today's tally gives 1, so the
// present incident is counted and the result is not zero.
int AppModel::incidentsForCurrent() const
{
    const DayStats today = m_history->today();
    const auto tally = today.distractions.constFind(currentLabel());
    if (tally == today.distractions.cend())
        return 1;
    return int(tally->count);
}

const Classifier &AppModel::classifier() const
{
    // Built from the four lists on first use and then kept, so a changed list has no effect until
    // m_classifier is emptied. The returned reference points into that cache and must not outlive
    // it.
    if (!m_classifier) {
        m_classifier = Classifier::fromLists(m_settings.relevantApps(), m_settings.distractingApps(),
            m_settings.relevantDomains(), m_settings.distractingDomains());
    }
    return *m_classifier;
}

const DriftThresholds &AppModel::thresholds() const
{
    // Kept in the same way: new intensity, delay or chaos settings count only once m_thresholds is
    // emptied.
    if (!m_thresholds) {
        m_thresholds = DriftThresholds::fromSettings(m_settings.nagIntensity(), m_settings.suspiciousDelay(),
            m_settings.interventionDelay(), m_settings.chaosMode());
    }
    return *m_thresholds;
}

QString AppModel::timerText() const
{
    if (m_phase == Phase::rest && m_rest) {
        const double remaining = m_rest->length - secondsBetween(m_rest->startedAt, m_now);
        if (remaining >= 0)
            return Fmt::clock(remaining, true);
        // Past its end a break counts upwards: a length of 300 with 320 seconds gone leaves -20,
        // shown as a plus sign and 20 seconds.
        return QLatin1Char('+') + Fmt::clock(-remaining, false);
    }
    if (m_phase == Phase::focus && m_session) {
        // A clock set back before the start reads as the start.
        const double elapsed = std::max(0.0, secondsBetween(m_session->startedAt, m_now));
        // A session with a set length counts down; one with zero minutes is open-ended and shows
        // the time elapsed.
        if (m_session->minutes > 0)
            return Fmt::clock(m_session->minutes * 60.0 - elapsed, true);
        return Fmt::clock(elapsed, false);
    }
    return QString();
}

std::optional<QString> AppModel::menuTimerText() const
{
    if (m_phase == Phase::focus || m_phase == Phase::rest)
        return timerText();
    return std::nullopt;
}

bool AppModel::isSuspicious() const
{
    // Broader than the suspicious level alone: during focus, any level other than focused
    // qualifies.
    return m_phase == Phase::focus && m_driftLevel != DriftLevel::focused;
}

std::optional<EyeAccessory> AppModel::equippedAccessory() const
{
    if (!m_settings.livelyEyes() || !m_settings.achievements())
        return std::nullopt;
    return m_progress->accessoryFor(m_settings.eyeAccessory());
}

