#include "snapshots/Shots.h"

namespace PrivacyPaneShots {

QList<Shot> shots()
{
    return {};
}

} // namespace PrivacyPaneShots
