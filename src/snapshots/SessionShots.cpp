#include "snapshots/Shots.h"

#include "snapshots/StagedModel.h"

QList<Shot> SessionShots::shots()
{
    return {};
}
