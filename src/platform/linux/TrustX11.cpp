#include "platform/linux/TrustX11.h"

#include "platform/linux/LinuxSession.h"
#include "platform/linux/XConnection.h"

namespace {

// Without a connection to watch, an answer is reused for a few seconds: staleness is harmless
// and keeps the check out of every poll.
constexpr qint64 reuseMs = 5000;

} // namespace

TrustX11::TrustX11(std::shared_ptr<XConnection> x, QProcessEnvironment environment, QObject *parent)
    : Trust(parent)
    , m_x(std::move(x))
    , m_environment(std::move(environment))
{
    connect(m_x.get(), &XConnection::connected, this, [this] { m_known = false; });
    connect(m_x.get(), &XConnection::rootPropertyChanged, this, [this](quint32 atom) {
        if (m_x->isConnected() && atom == m_x->atom(XConnection::netSupportingWmCheck))
            m_known = false;
    });
    connect(m_x.get(), &XConnection::windowDestroyed, this, [this](quint32 window) {
        if (window == m_lastCheckWindow)
            m_known = false;
    });
}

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
    if (m_known && (m_watched ? m_x->isConnected() : !m_age.hasExpired(reuseMs)))
        return;
    m_known = true;
    m_watched = false;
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
        // Watched before it is asked about: gone a moment later, it is still announced.
        m_x->watchDestroy(named);
        XBatch batch(*m_x, deadline);
        const auto self = batch.property(batch.getProperty(named, check, XCB_ATOM_WINDOW, 1)).first();
        m_trusted = self && *self == named;
    }
    m_lastCheckWindow = m_trusted ? named : XCB_NONE;
    // Root property changes (a window manager starting) and the check window's end are
    // announced from here on; a lost connection shows in isConnected().
    m_watched = m_x->isConnected();
    if (!m_trusted)
        m_reason = QString::fromUtf8(
            m_x->isConnected() ? LinuxSession::noWindowManagerReason : LinuxSession::cannotConnectReason);
}
