/*
 * Works out which occasion, personality and voice mode apply, from settings and a clock the caller
 * passes in. Both occasion() forms check in the same order: surprises off, then a running preview,
 * then the calendar. They differ only in that last step, where one asks the calendar afresh and
 * the other goes through OccasionOfDay, which remembers one day.
 */
#include "engine/InForce.h"

#include "storage/DayKey.h"
#include "storage/LocalTime.h"

#include <algorithm>

namespace InForce {

std::optional<QDate> installDay(const QString &installedOn)
{
    if (installedOn.isEmpty())
        return std::nullopt;
    return DayKey::parse(installedOn);
}

std::optional<Occasion> occasion(
    bool surprises, const Preview &preview, const QDateTime &now, const QString &installedOn)
{
    if (!surprises)
        return std::nullopt;
    if (preview.occasion && preview.until && now < *preview.until)
        return preview.occasion;
    return occasionOn(now, installDay(installedOn));
}

std::optional<Occasion> OccasionOfDay::at(const QDateTime &moment, const QString &installedOn)
{
    if (!moment.isValid())
        return std::nullopt;
    const qint64 msecs = moment.toMSecsSinceEpoch();
    // The span is half-open, so midnight belongs to the new day. Both ends start at 0, so no
    // moment fits and the first call works the day out.
    if (msecs < m_from || msecs >= m_until || installedOn != m_installedOn) {
        const QDate date = LocalTime::of(moment).date();
        m_from = date.startOfDay().toMSecsSinceEpoch();
        // The start of the next date, not 24 hours on: a day with a clock change can last 23 or 25
        // hours.
        m_until = date.addDays(1).startOfDay().toMSecsSinceEpoch();
        m_installedOn = installedOn;
        m_value = occasionOn(date, installDay(installedOn));
    }
    return m_value;
}

std::optional<Occasion> occasion(
    bool surprises, const Preview &preview, const QDateTime &now, const QString &installedOn, OccasionOfDay &day)
{
    if (!surprises)
        return std::nullopt;
    if (preview.occasion && preview.until && now < *preview.until)
        return preview.occasion;
    return day.at(now, installedOn);
}

Personality activePersonality(Personality chosen, const std::optional<Occasion> &today)
{
    // An empty optional equals no occasion, so an ordinary day keeps the chosen one.
    return today == Occasion::aprilFools ? Personality::paperclip : chosen;
}

VoiceMode voiceMode(VoiceMode chosen)
{
    return chosen;
}

std::optional<QString> installDayToNote(
    const QString &installedOn, const QStringList &historyDays, const QDateTime &now)
{
    if (!installedOn.isEmpty())
        return std::nullopt;
    if (historyDays.isEmpty())
        return DayKey::of(now);
    return *std::min_element(historyDays.cbegin(), historyDays.cend());
}

} // namespace InForce
