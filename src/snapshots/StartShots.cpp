#include "snapshots/Shots.h"

#include "snapshots/StagedModel.h"

QList<Shot> StartShots::shots()
{
    return {};
}
