#pragma once

#include "platform/SessionEnd.h"

#include <csignal>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP turn into quitRequested() on the event loop: the handler only
// writes the signal's number into a socket pair, which a QSocketNotifier reads. The session
// manager's request to save (logout) turns into saveRequested().
//
// Only one instance at a time handles the signals; a second one made while the first lives
// leaves them alone. The previous handlers come back when the instance goes. Each handler is
// a one-shot: a second signal of the same kind gets the default action, so a program stuck
// while quitting can still be stopped.
class SessionEndLinux : public SessionEnd
{
    Q_OBJECT

public:
    explicit SessionEndLinux(QObject *parent = nullptr);
    ~SessionEndLinux() override;

    // Whether this instance handles the termination signals.
    bool handlesSignals() const { return m_notifier != nullptr; }

    static constexpr int signalsHandled[] = { SIGTERM, SIGINT, SIGHUP };

private:
    void readSignals();

    int m_fds[2] = { -1, -1 };
    QSocketNotifier *m_notifier = nullptr;
    struct sigaction m_previous[std::size(signalsHandled)] = {};
};
