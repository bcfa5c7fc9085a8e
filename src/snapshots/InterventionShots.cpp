#include "snapshots/Shots.h"

#include "snapshots/StagedModel.h"

QList<Shot> InterventionShots::shots()
{
    return {};
}
