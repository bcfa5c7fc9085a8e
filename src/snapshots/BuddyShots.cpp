#include "snapshots/Shots.h"

namespace BuddyShots {

QList<Shot> shots()
{
    return {};
}

} // namespace BuddyShots
