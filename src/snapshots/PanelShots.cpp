#include "snapshots/Shots.h"

#include "snapshots/StagedModel.h"

QList<Shot> PanelShots::shots()
{
    return {};
}
