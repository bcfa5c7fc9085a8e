/*
 * Answers both idle queries straight from two public fields, so a test can change the answers
 * between calls; both start at zero seconds.
 */
#pragma once

#include "platform/IdleMonitor.h"

// Idle times that tests set directly.
class FakeIdleMonitor : public IdleMonitor
{
    Q_OBJECT

public:
    using IdleMonitor::IdleMonitor;

    std::optional<double> secondsSinceInput() override { return sinceInput; }
    std::optional<double> secondsSinceKeyPress() override { return sinceKeyPress; }

    std::optional<double> sinceInput = 0.0;
    std::optional<double> sinceKeyPress = 0.0;
};
