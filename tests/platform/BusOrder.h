#pragma once

// Proof that a connection of this process has handled everything another connection sent it so
// far, in place of a sleep standing for "nothing happened": the bus keeps one sender's messages
// in order, so a ping sent now from the sender's connection reaches the receiver's behind them,
// and the receiver's connection reads them (handing their signals and calls to this thread)
// before it answers the ping. Once the answer is in, those are delivered here too.

#include "platform/linux/BoundedCall.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>

// `sender` and `receiver` are the names of two connections of this process on one bus. False
// when either is not connected or the ping was not answered.
inline bool heardEverythingFrom(const QString &sender, const QString &receiver)
{
    const QDBusConnection from(sender);
    const QDBusConnection to(receiver);
    if (!from.isConnected() || !to.isConnected())
        return false;
    const QDBusMessage ping = QDBusMessage::createMethodCall(
        to.baseService(), QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    const QDBusMessage answer = BoundedCall::call(from, ping, 30000);
    QCoreApplication::processEvents();
    return answer.type() == QDBusMessage::ReplyMessage;
}
