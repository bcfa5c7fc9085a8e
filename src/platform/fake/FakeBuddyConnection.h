#pragma once

#include "platform/BuddyConnection.h"

#include <QList>

// A buddy connection driven by the test: it decides when the connection is ready, which bytes
// arrive in which pieces, when queued writes have left and when the peer hangs up.
class FakeBuddyConnection : public BuddyConnection
{
    Q_OBJECT

public:
    using BuddyConnection::BuddyConnection;

    void start() override { ++starts; }
    void write(const QByteArray &bytes) override
    {
        if (cancelled)
            return;
        writes.append(bytes);
        queued += bytes.size();
    }
    void cancel() override { ++cancels, cancelled = true; }
    QString peerAddress() const override { return peer; }
    qint64 unsent() const override { return queued; }

    void becomeReady()
    {
        if (!cancelled)
            emit ready();
    }
    void arrive(const QByteArray &bytes)
    {
        if (!cancelled)
            emit received(bytes);
    }
    // Everything queued has left.
    void flush()
    {
        if (cancelled)
            return;
        queued = 0;
        emit written();
    }
    void hangUp()
    {
        if (!cancelled)
            emit ended();
    }

    int starts = 0;
    int cancels = 0;
    bool cancelled = false;
    QList<QByteArray> writes;
    // Written but not flushed yet.
    qint64 queued = 0;
    QString peer;
};
