#pragma once

#include "platform/BuddyConnection.h"

#include <QList>

#include <utility>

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
        if (!cancelled)
            writes.append(bytes);
    }
    void cancel() override { ++cancels, cancelled = true; }
    QString peerAddress() const override { return peer; }
    // What the test has not taken out of `writes` yet.
    qint64 unsent() const override
    {
        qint64 bytes = 0;
        for (const QByteArray &write : writes)
            bytes += write.size();
        return bytes;
    }

    // What the system would hold unread: handed over by readWaiting() only.
    void readWaiting() override
    {
        const QList<QByteArray> bytes = std::exchange(waiting, {});
        for (const QByteArray &piece : bytes)
            arrive(piece);
    }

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
    void flush()
    {
        if (!cancelled)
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
    // Bytes that have reached this end but that nobody has read yet.
    QList<QByteArray> waiting;
    QString peer;
};
