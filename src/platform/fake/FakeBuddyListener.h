#pragma once

#include "platform/BuddyListener.h"
#include "platform/fake/FakeBuddyConnection.h"

#include <QPointer>

// A listener that hands over the connections a test makes, and can refuse to listen.
class FakeBuddyListener : public BuddyListener
{
    Q_OBJECT

public:
    using BuddyListener::BuddyListener;

    bool listen(quint16 port, bool loopbackOnly = false) override
    {
        Q_UNUSED(loopbackOnly);
        if (refuse)
            return false;
        m_port = port ? port : 40123;
        return true;
    }
    quint16 port() const override { return m_port; }
    void close() override { m_port = 0, ++closes; }

    // A guest connects: the new connection goes to whoever listens, which takes it over. Null
    // when the listener sent it away and deleted it at once. `sent`: bytes that came with the
    // connection and wait unread when it is handed over, as the system holds a hello sent at once.
    FakeBuddyConnection *connect(const QString &from = QStringLiteral("192.0.2.10"), const QByteArray &sent = {})
    {
        auto *connection = new FakeBuddyConnection;
        connection->peer = from;
        if (!sent.isEmpty())
            connection->waiting.append(sent);
        const QPointer<FakeBuddyConnection> made = connection;
        emit incoming(connection);
        return made.data();
    }

    bool refuse = false;
    int closes = 0;

private:
    quint16 m_port = 0;
};
