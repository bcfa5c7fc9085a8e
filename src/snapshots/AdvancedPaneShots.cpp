#include "snapshots/Shots.h"

namespace AdvancedPaneShots {

QList<Shot> shots()
{
    return {};
}

} // namespace AdvancedPaneShots
