#include "snapshots/Shots.h"

#include "snapshots/StagedModel.h"

// Pictures of the starting and coaching panes, the preset picker and the allowed times.
QList<Shot> HabitPaneShots::shots()
{
    return {};
}
