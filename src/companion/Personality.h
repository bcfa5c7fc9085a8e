#pragma once

#include "storage/EnumNames.h"

#include <QList>
#include <QString>

// The companion's characters; the case name is also the stored value and the voice pack's name.
// paperclip is hidden until the user finds it.
enum class Personality {
    supportive,
    passiveAggressive,
    gremlin,
    deadpan,
    unhinged,
    grandpa,
    drillSergeant,
    duchess,
    paperclip
};
template <> struct EnumNames<Personality>
{
    static constexpr std::array names { "supportive", "passiveAggressive", "gremlin", "deadpan", "unhinged", "grandpa",
        "drillSergeant", "duchess", "paperclip" };
};

// The short label for chips and tight spaces, e.g. "Passive Agg.".
QString shortTitle(Personality personality);

namespace Personalities {

// What the personality pickers offer, in case order: paperclip only once the user has found it.
QList<Personality> choices(bool paperclipFound);

// Every personality with a recorded voice pack, in case order (all but paperclip).
QList<Personality> voiced();

} // namespace Personalities
