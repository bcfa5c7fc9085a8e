#include "platform/linux/TrustX11.h"

#include "platform/linux/LinuxSession.h"
#include "platform/linux/XConnection.h"

namespace {

// The window manager can be replaced while Zy runs; a few seconds of staleness is harmless and
// keeps the check out of every poll.
constexpr qint64 reuseMs = 5000;

} // namespace

TrustX11::TrustX11(std::shared_ptr<XConnection> x, QProcessEnvironment environment, QObject *parent)
    : Trust(parent)
    , m_x(std::move(x))
    , m_environment(std::move(environment))
{ }

TrustX11::~TrustX11() = default;

bool TrustX11::isTrusted()
{
    evaluate();
    return m_trusted;
}

QString TrustX11::reason()
{
    evaluate();
    return m_reason;
}

void TrustX11::evaluate()
{
    if (m_age.isValid() && !m_age.hasExpired(reuseMs))
        return;
    m_age.start();
    m_trusted = false;
    m_reason = LinuxSession::untrustedReason(m_environment);
    if (!m_reason.isEmpty())
        return;
    if (!m_x->ensureConnected()) {
        m_reason = QString::fromUtf8(LinuxSession::cannotConnectReason);
        return;
    }
    // EWMH: the root names a check window, and that window names itself. The window named last
    // time is asked in the same round trip, so a check against the same window manager costs one
    // wait for the server instead of two.
    const QDeadlineTimer deadline(XConnection::replyTimeoutMs);
    const xcb_atom_t check = m_x->atom(XConnection::netSupportingWmCheck);
    xcb_window_t named = XCB_NONE;
    std::optional<quint32> selfOfLast;
    {
        XBatch batch(*m_x, deadline);
        const int rootSlot = batch.getProperty(m_x->root(), check, XCB_ATOM_WINDOW, 1);
        const int lastSlot
            = m_lastCheckWindow != XCB_NONE ? batch.getProperty(m_lastCheckWindow, check, XCB_ATOM_WINDOW, 1) : -1;
        named = batch.property(rootSlot).first().value_or(XCB_NONE);
        if (lastSlot >= 0)
            selfOfLast = batch.property(lastSlot).first();
    }
    if (named != XCB_NONE && named == m_lastCheckWindow) {
        m_trusted = selfOfLast && *selfOfLast == named;
    } else if (named != XCB_NONE) {
        XBatch batch(*m_x, deadline);
        const auto self = batch.property(batch.getProperty(named, check, XCB_ATOM_WINDOW, 1)).first();
        m_trusted = self && *self == named;
    }
    m_lastCheckWindow = m_trusted ? named : XCB_NONE;
    if (!m_trusted)
        m_reason = QString::fromUtf8(
            m_x->isConnected() ? LinuxSession::noWindowManagerReason : LinuxSession::cannotConnectReason);
}
