#include "snapshots/Shots.h"

#include "snapshots/StagedModel.h"

QList<Shot> PopoverShots::shots()
{
    return {};
}
