#pragma once

#include <QObject>

#include <memory>

// The ways the session tells a program to stop besides its own Quit: SIGTERM, SIGINT and
// SIGHUP, and the session manager's logout.
class SessionEnd : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~SessionEnd() override = default;

    static std::unique_ptr<SessionEnd> create();

signals:
    // Save now: the session is ending (the program may still be asked to quit afterwards).
    void saveRequested();
    // Quit now (a termination signal).
    void quitRequested();
};
