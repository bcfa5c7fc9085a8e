#pragma once

#include <QString>

#include <memory>

// A running Zy that does not take what a later launch hands it: it owns "app.zy.Zy" on a bus
// connection of its own and either serves the interface from a thread that hangs (a Zy whose
// main thread is stuck: the call is delivered and never answered) or serves nothing at all
// (the call comes back as an error).
class FakeStuckInstance
{
public:
    enum class Kind { hangs, servesNothing };

    FakeStuckInstance(const QString &busAddress, Kind kind);
    ~FakeStuckInstance();
    FakeStuckInstance(const FakeStuckInstance &) = delete;
    FakeStuckInstance &operator=(const FakeStuckInstance &) = delete;

    // Whether it got the name (false without a bus or when another owns it).
    bool ownsName() const { return m_ownsName; }

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
    QString m_connectionName;
    bool m_ownsName = false;
};
