#include "snapshots/Shots.h"

#include "snapshots/StagedModel.h"

// Pictures of the jar and plan pages.
QList<Shot> JarShots::shots()
{
    return {};
}
