/*
 * Gives each personality a short label and lists the personalities that a picker or the voice
 * packs may use. Both lists walk allCases() and filter out paperclip, so a new personality joins
 * them without a change here.
 */
#include "companion/Personality.h"

QString shortTitle(Personality personality)
{
    switch (personality) {
    case Personality::supportive:
        return QStringLiteral("Supportive");
    case Personality::passiveAggressive:
        return QStringLiteral("Passive Agg.");
    case Personality::gremlin:
        return QStringLiteral("Gremlin");
    case Personality::deadpan:
        return QStringLiteral("Deadpan");
    case Personality::unhinged:
        return QStringLiteral("Unhinged");
    case Personality::grandpa:
        return QStringLiteral("Grandpa");
    case Personality::drillSergeant:
        return QStringLiteral("Drill Sgt.");
    case Personality::duchess:
        return QStringLiteral("Duchess");
    case Personality::paperclip:
        return QStringLiteral("Paperclip");
    }
    return {};
}

namespace Personalities {

// Leaves out paperclip alone, and only while it is not found; the other personalities are offered
// either way.
QList<Personality> choices(bool paperclipFound)
{
    QList<Personality> result;
    for (const Personality personality : allCases<Personality>()) {
        if (personality != Personality::paperclip || paperclipFound)
            result.append(personality);
    }
    return result;
}

// Does not depend on whether paperclip was found: a found paperclip is in choices(true) and still
// not here.
QList<Personality> voiced()
{
    QList<Personality> result;
    for (const Personality personality : allCases<Personality>()) {
        if (personality != Personality::paperclip)
            result.append(personality);
    }
    return result;
}

} // namespace Personalities
