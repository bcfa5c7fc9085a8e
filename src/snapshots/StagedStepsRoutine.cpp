// The workday routine, the nudges, quick capture, the allowed times, three settings panes and
// the onboarding's mode step.

#include "snapshots/StagedRun.h"

void StagedSteps::workdayRoutine(StagedRun &) { }

void StagedSteps::nudges(StagedRun &) { }

void StagedSteps::captureAndPanes(StagedRun &) { }
