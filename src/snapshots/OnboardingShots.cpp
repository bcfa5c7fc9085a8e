#include "snapshots/Shots.h"

#include "snapshots/StagedModel.h"

// Pictures of the onboarding steps.
QList<Shot> OnboardingShots::shots()
{
    return {};
}
