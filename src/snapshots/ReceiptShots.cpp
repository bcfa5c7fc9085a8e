#include "snapshots/Shots.h"

#include "snapshots/StagedModel.h"

// Pictures of today's report and the crimes receipt.
QList<Shot> ReceiptShots::shots()
{
    return {};
}
