// The idle and focus screens, drift and the interventions, breaks, and completion with the
// pages, panels, drawings and settings of the first pass.

#include "snapshots/StagedRun.h"

void StagedSteps::idleAndFocus(StagedRun &) { }

void StagedSteps::driftAndInterventions(StagedRun &) { }

void StagedSteps::breaks(StagedRun &) { }

void StagedSteps::pagesAndDrawings(StagedRun &) { }
