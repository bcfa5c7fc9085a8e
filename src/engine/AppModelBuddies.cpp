#include "engine/AppModel.h"

#include "companion/Costume.h"
#include "engine/Panels.h"
#include "storage/SettingsStore.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Whole minutes left of `remaining` seconds, rounded up, never below 0.
int minutesLeft(double remaining)
{
    return std::max(0, int(std::ceil(std::max(0.0, remaining) / 60.0)));
}

} // namespace

void AppModel::startBuddies()
{
    if (m_buddiesStarted)
        return;
    m_buddiesStarted = true;
    m_buddies->setClock(m_clock);
    connect(m_buddies.get(), &BuddyRoom::poked, this, &AppModel::receivedPoke);
    connect(&m_settings, &SettingsStore::buddiesEnabledChanged, this, &AppModel::followBuddiesSetting);
    // The room starts disabled: buddies left on start browsing at launch.
    followBuddiesSetting(m_settings.buddiesEnabled());
    // A new name goes out with the next status and any later handshake or advertisement; the
    // room learns it one turn of the event loop later, when the setting reads the new value.
    connect(&m_settings, &SettingsStore::buddyNameChanged, this, [this] {
        QTimer::singleShot(0, this, [this] { m_buddies->setName(m_settings.buddyDisplayName()); });
    });
    m_buddies->setName(m_settings.buddyDisplayName());
}

void AppModel::followBuddiesSetting(bool enabled)
{
    if (m_buddies->isEnabled() == enabled)
        return;
    m_buddies->setEnabled(enabled);
    if (!enabled) {
        // Off means off at once: out of any room, with nothing left on the page.
        m_buddies->leave();
        m_buddies->setAskingCode(std::nullopt);
        m_buddies->setProblem(std::nullopt);
        m_buddies->setNearby({});
    }
    m_buddies->updateBrowsing();
}

void AppModel::receivedPoke(const QString &name)
{
    setPokedBy(name);
    if (m_panels)
        m_panels->flashPoke();
    play(SoundCue::nudge);
}

BuddyStatus AppModel::buddyStatus() const
{
    BuddyStatus own;
    own.id = m_settings.buddyID();
    own.name = m_settings.buddyDisplayName();
    own.mood = toString(mood());
    own.phase = toString(m_phase);
    if (m_phase == Phase::focus && m_session) {
        // Measured against the model's clock; a start in the future counts as just begun.
        if (m_session->minutes > 0) {
            const double elapsed = std::max(0.0, secondsBetween(m_session->startedAt, m_now));
            own.minutesLeft = minutesLeft(m_session->minutes * 60.0 - elapsed);
        }
        own.catches = m_session->caught;
        if (m_settings.buddyShareTask() && !m_session->task.isEmpty())
            own.task = m_session->task;
    } else if (m_phase == Phase::rest && m_rest) {
        own.minutesLeft = minutesLeft(m_rest->length - secondsBetween(m_rest->startedAt, m_now));
    }
    if (const auto today = occasion()) {
        if (const auto worn = costume(*today))
            own.costume = toString(*worn);
    }
    return own.sanitized(m_buddies->id());
}

QList<Mood> AppModel::buddyMoods() const
{
    QList<Mood> moods;
    const BuddyRole::Kind role = m_buddies->role().kind;
    if (!m_buddies->isEnabled() || (role != BuddyRole::Kind::hosting && role != BuddyRole::Kind::joined))
        return moods;
    // The rows and the strip use the same rule, to the millisecond.
    for (const Buddy &buddy : m_buddies->buddies())
        moods << buddy.shownMood(m_now);
    return moods;
}
