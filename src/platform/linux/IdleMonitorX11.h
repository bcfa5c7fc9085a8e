#pragma once

#include "platform/IdleMonitor.h"

#include <memory>

class XConnection;

// Idle time from the screen saver extension; key presses from XInput2 raw events on the root
// window, of which only the time is kept.
class IdleMonitorX11 : public IdleMonitor
{
    Q_OBJECT

public:
    explicit IdleMonitorX11(std::shared_ptr<XConnection> x, QObject *parent = nullptr);
    ~IdleMonitorX11() override;

    std::optional<double> secondsSinceInput() override;
    std::optional<double> secondsSinceKeyPress() override;

    // The idle reading that a front-window poll took in the same pass of the event loop (the
    // same tick) is used as it is, advanced by its age, if it is this recent: a poll and an idle
    // check together then cost two round trips.
    static constexpr qint64 reuseMs = 250;

private:
    std::shared_ptr<XConnection> m_x;
};
