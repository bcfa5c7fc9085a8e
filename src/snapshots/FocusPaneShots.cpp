#include "snapshots/Shots.h"

#include "snapshots/StagedModel.h"

// Pictures of the general and focus panes and their list editors.
QList<Shot> FocusPaneShots::shots()
{
    return {};
}
