/*
 * Links a plain C signal handler to the Qt event loop through one process-wide descriptor. The
 * constructor claims that descriptor before installing the handlers, and the destructor puts the
 * old handlers back before giving it up. The save request is connected first, so an instance that
 * claims nothing still forwards it, provided a QGuiApplication exists by then.
 */
#include "platform/linux/SessionEndLinux.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The write end of the socket pair of the instance that handles the signals; -1 when none does.
std::atomic<int> signalWriteFd { -1 };

extern "C" void onTerminationSignal(int signal)
{
    // Only async-signal-safe calls here: one write, and errno left as it was found.
    const int savedErrno = errno;
    const int fd = signalWriteFd.load();
    if (fd >= 0) {
        const char byte = char(signal);
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

std::unique_ptr<SessionEnd> SessionEnd::create()
{
    return std::make_unique<SessionEndLinux>();
}

SessionEndLinux::SessionEndLinux(QObject *parent)
    : SessionEnd(parent)
{
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &) { emit saveRequested(); });
    }

    if (signalWriteFd.load() != -1)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, m_fds) != 0) {
        m_fds[0] = m_fds[1] = -1;
        return;
    }
    int expected = -1;
    // The earlier check only spares a needless socket pair; this exchange decides when two
    // instances are constructed at once on different threads.
    if (!signalWriteFd.compare_exchange_strong(expected, m_fds[0])) {
        ::close(m_fds[0]);
        ::close(m_fds[1]);
        m_fds[0] = m_fds[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(m_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SessionEndLinux::readSignals);

    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (size_t i = 0; i < std::size(signalsHandled); ++i)
        ::sigaction(signalsHandled[i], &action, &m_previous[i]);
}

SessionEndLinux::~SessionEndLinux()
{
    // Without a notifier this instance never claimed the descriptor, and resetting it would cut
    // off the instance that did.
    if (!m_notifier)
        return;
    // Must come before the closes: a closed descriptor's number can be reused, and a late signal
    // byte would land in an unrelated file.
    for (size_t i = 0; i < std::size(signalsHandled); ++i)
        ::sigaction(signalsHandled[i], &m_previous[i], nullptr);
    signalWriteFd.store(-1);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(m_fds[0]);
    ::close(m_fds[1]);
}

void SessionEndLinux::readSignals()
{
    char bytes[16];
    bool any = false;
    // The socket is non-blocking, so an empty one ends the loop; SIGTERM and SIGINT pending
    // together, two bytes, give one quitRequested().
    while (::read(m_fds[1], bytes, sizeof bytes) > 0)
        any = true;
    if (any)
        emit quitRequested();
}
