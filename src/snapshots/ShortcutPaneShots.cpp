#include "snapshots/Shots.h"

namespace ShortcutPaneShots {

QList<Shot> shots()
{
    return {};
}

} // namespace ShortcutPaneShots
