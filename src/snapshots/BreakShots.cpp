#include "snapshots/Shots.h"

#include "snapshots/StagedModel.h"

QList<Shot> BreakShots::shots()
{
    return {};
}
