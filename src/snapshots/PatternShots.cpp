#include "snapshots/Shots.h"

#include "snapshots/StagedModel.h"

// Pictures of the patterns page, the trophy cabinet, the stakes banner and the session rewards.
QList<Shot> PatternShots::shots()
{
    return {};
}
