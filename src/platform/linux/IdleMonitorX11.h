#pragma once

#include "platform/IdleMonitor.h"

#include <memory>

class XConnection;

// Idle time from alarms on the server's idle counters (the SYNC extension), so that asking costs
// no request: the whole time since any input, and the core keyboard's own for key presses.
// Without them, the idle time comes from the screen saver extension and key presses from XInput2
// raw events on the root window, of which only the time is kept.
class IdleMonitorX11 : public IdleMonitor
{
    Q_OBJECT

public:
    explicit IdleMonitorX11(std::shared_ptr<XConnection> x, QObject *parent = nullptr);
    ~IdleMonitorX11() override;

    std::optional<double> secondsSinceInput() override;
    std::optional<double> secondsSinceKeyPress() override;

    // Without the alarms, a screen saver reading taken in the same pass of the event loop (the
    // same tick) is used as it is, advanced by its age, if it is this recent: a tick that asks
    // several times costs one round trip.
    static constexpr qint64 reuseMs = 250;

private:
    std::shared_ptr<XConnection> m_x;
};
