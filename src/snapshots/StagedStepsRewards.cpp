// The rewards, the buddies and the surprises.

#include "snapshots/StagedRun.h"

void StagedSteps::rewards(StagedRun &) { }

void StagedSteps::buddies(StagedRun &) { }

void StagedSteps::surprises(StagedRun &) { }
