// The demo day the screenshot run shows: set straight into the stores, never saved.

#include "snapshots/StagedRun.h"

void Snapshotter::seed(AppModel &) { }

void Snapshotter::seedRoutine(AppModel &) { }
