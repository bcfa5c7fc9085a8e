#pragma once

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

// A D-Bus call that waits for its answer with the event loop running, so that an object served
// from this same thread (this process on another connection, or a test's fake) can answer.
// Qt's own BlockWithGui wait can miss an answer that comes in while it sets itself up, and then
// waits for good, past its time limit. This one looks for the answer once everything that can
// wake it is in place, and a timer of its own ends the wait: it returns within `timeoutMs`.
namespace BoundedCall {

// The answer, or a NoReply error when none came in time. User input waits until it returns.
inline QDBusMessage call(QDBusConnection bus, const QDBusMessage &message, int timeoutMs)
{
    const QDBusPendingCall pending = bus.asyncCall(message, timeoutMs);
    if (!pending.isFinished()) {
        QEventLoop loop;
        // The watcher hears of the answer through this thread's queue, even of one that came
        // before it was made; the timer ends the wait if no answer ever shows.
        QDBusPendingCallWatcher watcher(pending);
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.start(std::max(0, timeoutMs));
        if (!pending.isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!pending.isFinished())
        return QDBusMessage::createError(QDBusError::NoReply, QStringLiteral("No answer in time."));
    return pending.reply();
}

} // namespace BoundedCall
