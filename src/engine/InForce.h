#pragma once

#include "companion/Occasion.h"
#include "companion/Personality.h"
#include "storage/SettingsTypes.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// Which character speaks and what the eyes wear today. The model's members of the same names
// pass their settings and clock in here, so the rules stay testable without a model.
namespace InForce {

// An occasion the settings preview for a short while.
struct Preview
{
    std::optional<Occasion> occasion;
    std::optional<QDateTime> until;
};

// The install day from its stored key; nothing when empty or not a real date.
std::optional<QDate> installDay(const QString &installedOn);

// Nothing with surprises off; a running preview wins over the date; otherwise the occasion of
// the local date of `now`.
std::optional<Occasion> occasion(
    bool surprises, const Preview &preview, const QDateTime &now, const QString &installedOn);

// The calendar's occasion for the local day of a moment, worked out once for that day: the
// status item asks on every redraw, and every local date costs a look at the system's time zone.
// A change of time zone shows from the next local midnight on.
class OccasionOfDay
{
public:
    std::optional<Occasion> at(const QDateTime &moment, const QString &installedOn);

private:
    qint64 m_from = 0;
    qint64 m_until = 0; // m_from == m_until: nothing worked out yet
    QString m_installedOn;
    std::optional<Occasion> m_value;
};

// The same as occasion() above, with the calendar's answer kept in `day`.
std::optional<Occasion> occasion(
    bool surprises, const Preview &preview, const QDateTime &now, const QString &installedOn, OccasionOfDay &day);

// The paperclip takes over on April Fools' Day; any other day it is the chosen one.
Personality activePersonality(Personality chosen, const std::optional<Occasion> &today);

// Nothing chooses over the setting yet; kept as one place so every caller asks the same.
VoiceMode voiceMode(VoiceMode chosen);

// The install day to note at start: nothing when one is already set, else the earliest day of
// the history (keys compare as strings), else today's key.
std::optional<QString> installDayToNote(
    const QString &installedOn, const QStringList &historyDays, const QDateTime &now);

} // namespace InForce
