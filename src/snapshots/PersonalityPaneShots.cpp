#include "snapshots/Shots.h"

namespace PersonalityPaneShots {

QList<Shot> shots()
{
    return {};
}

} // namespace PersonalityPaneShots
