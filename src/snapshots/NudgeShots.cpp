#include "snapshots/Shots.h"

#include "snapshots/StagedModel.h"

QList<Shot> NudgeShots::shots()
{
    return {};
}
