#pragma once

#include "platform/BuddyListener.h"
#include "platform/fake/FakeBuddyConnection.h"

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

    // A guest connects: the new connection goes to whoever listens, which takes it over.
    FakeBuddyConnection *connect(const QString &from = QStringLiteral("192.0.2.10"))
    {
        auto *connection = new FakeBuddyConnection;
        connection->peer = from;
        emit incoming(connection);
        return connection;
    }

    bool refuse = false;
    int closes = 0;

private:
    quint16 m_port = 0;
};
