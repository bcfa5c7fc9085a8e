#pragma once

#include <QObject>

#include <optional>

// How long the user has left the keyboard and mouse alone. Only times are kept: which key was
// pressed is never read.
class IdleMonitor : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~IdleMonitor() override = default;

    // Seconds since the last keyboard or pointer input; absent when it cannot be told.
    virtual std::optional<double> secondsSinceInput() = 0;
    // Seconds since the last key press; absent when it cannot be told. Never less than
    // secondsSinceInput(). Before the first key press seen, it counts from when watching began.
    virtual std::optional<double> secondsSinceKeyPress() = 0;
};
