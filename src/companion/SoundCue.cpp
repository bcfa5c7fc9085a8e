/*
 * Maps the moments of a session to named sounds. name() answers from a fixed table, except for a
 * catch, where caughtSound() chooses by personality. soundNames() lists the possible results, and
 * SoundPlayer prepares its sounds from that list.
 */
#include "companion/SoundCue.h"

namespace {

// The final return covers a value outside the enum, so a catch has a sound name in any case.
QString caughtSound(Personality personality)
{
    switch (personality) {
    case Personality::supportive:
    case Personality::paperclip:
        return QStringLiteral("Purr");
    case Personality::passiveAggressive:
        return QStringLiteral("Funk");
    case Personality::gremlin:
        return QStringLiteral("Frog");
    case Personality::deadpan:
        return QStringLiteral("Morse");
    case Personality::unhinged:
        return QStringLiteral("Sosumi");
    case Personality::grandpa:
        return QStringLiteral("Bottle");
    case Personality::drillSergeant:
        return QStringLiteral("Basso");
    case Personality::duchess:
        return QStringLiteral("Glass");
    }
    return QStringLiteral("Purr");
}

} // namespace

// The personality is ignored for cues other than caught. Two cues may share a sound: captured and
// nudge both give "Tink".
QString name(SoundCue cue, Personality personality)
{
    switch (cue) {
    case SoundCue::sessionStart:
        return QStringLiteral("Pop");
    case SoundCue::sessionEnd:
        return QStringLiteral("Glass");
    case SoundCue::caught:
        return caughtSound(personality);
    case SoundCue::strong:
        return QStringLiteral("Basso");
    case SoundCue::chaos:
        return QStringLiteral("Sosumi");
    case SoundCue::breakStart:
        return QStringLiteral("Blow");
    case SoundCue::breakOver:
        return QStringLiteral("Hero");
    case SoundCue::captured:
    case SoundCue::nudge:
        return QStringLiteral("Tink");
    }
    return {};
}

// Must be kept in step with name() and caughtSound() by hand: a name missing here would not be
// made ahead of its first cue. "Glass", "Basso" and "Sosumi" are each used in both functions but
// stand here once.
const QStringList &soundNames()
{
    static const QStringList names { QStringLiteral("Pop"), QStringLiteral("Glass"), QStringLiteral("Purr"),
        QStringLiteral("Funk"), QStringLiteral("Frog"), QStringLiteral("Morse"), QStringLiteral("Sosumi"),
        QStringLiteral("Bottle"), QStringLiteral("Basso"), QStringLiteral("Blow"), QStringLiteral("Hero"),
        QStringLiteral("Tink") };
    return names;
}
