#include "snapshots/Shots.h"

#include "snapshots/StagedModel.h"

// Pictures of the workday and extras panes.
QList<Shot> WorkdayPaneShots::shots()
{
    return {};
}
