#pragma once

#include <QObject>

class BuddyConnection;

// Accepts the TCP connections of guests to a hosted room, on the main thread.
class BuddyListener : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // New connections handed over per turn of the event loop, at most: a flood faster than the
    // room takes connections waits in the system's queue, and everything else the program does
    // keeps its turn.
    static constexpr int acceptsPerTurn = 8;

    static BuddyListener *create(QObject *parent = nullptr);

    // Listens on every address, or on 127.0.0.1 only (tests), on the port (0: any free port).
    virtual bool listen(quint16 port, bool loopbackOnly = false) = 0;
    // The port listened on; 0 when not listening.
    virtual quint16 port() const = 0;
    virtual void close() = 0;

signals:
    // A new, not yet started connection; the receiver takes it over (reparents or deletes it).
    void incoming(BuddyConnection *connection);
};
