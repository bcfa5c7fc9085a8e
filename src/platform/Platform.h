#pragma once

#include "platform/AppControl.h"
#include "platform/FrontWindow.h"
#include "platform/IdleMonitor.h"
#include "platform/Trust.h"

#include <memory>

// The operating-system facilities the program uses, chosen once at start-up. Tests build the
// fakes instead.
struct Platform
{
    std::unique_ptr<FrontWindow> frontWindow;
    std::unique_ptr<AppControl> appControl;
    std::unique_ptr<IdleMonitor> idleMonitor;
    std::unique_ptr<Trust> trust;

    // The real facilities of this system. In a session where windows cannot be watched (Wayland,
    // no display) they answer "unknown" and trust says why.
    static Platform create();
};
