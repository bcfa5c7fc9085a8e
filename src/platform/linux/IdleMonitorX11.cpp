#include "platform/linux/IdleMonitorX11.h"

#include "platform/linux/XConnection.h"

#include <xcb/screensaver.h>

#include <algorithm>

IdleMonitorX11::IdleMonitorX11(std::shared_ptr<XConnection> x, QObject *parent)
    : IdleMonitor(parent)
    , m_x(std::move(x))
{ }

IdleMonitorX11::~IdleMonitorX11() = default;

std::optional<double> IdleMonitorX11::secondsSinceInput()
{
    if (!m_x->ensureConnected())
        return std::nullopt;
    if (m_x->followsIdle())
        return m_x->followedIdleSeconds();
    // Without the idle counter's alarms: the screen saver's reading, once per pass of the loop.
    if (const auto recent = m_x->recentIdleSeconds(reuseMs))
        return recent;
    if (!m_x->hasScreenSaver())
        return std::nullopt;
    XBatch batch(*m_x, QDeadlineTimer(XConnection::replyTimeoutMs));
    const auto *reply = batch.reply<xcb_screensaver_query_info_reply_t>(batch.queryIdle());
    if (!reply)
        return std::nullopt;
    m_x->noteIdle(reply->ms_since_user_input);
    return reply->ms_since_user_input / 1000.0;
}

std::optional<double> IdleMonitorX11::secondsSinceKeyPress()
{
    if (!m_x->ensureConnected())
        return std::nullopt;
    const auto sinceKey = m_x->secondsSinceKeyPress();
    if (!sinceKey)
        return std::nullopt;
    // A key press is input too, so it can never be more recent than the last input.
    return std::max(*sinceKey, secondsSinceInput().value_or(0.0));
}
