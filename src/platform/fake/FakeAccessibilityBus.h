#pragma once

#include <QString>

#include <memory>

// The desktop's accessibility bus as a reader of it meets it: org.a11y.Bus on the session bus
// hands out the address of a bus of the test's own, where org.a11y.atspi.Registry takes the
// calls. One of the two hangs, as a stopped browser or a stuck launcher does: it takes every
// call and answers none.
class FakeAccessibilityBus
{
public:
    enum class Hangs { launcher, registry };

    // Both buses are the caller's (dbus-daemon); nothing is put on the accessibility bus when
    // the launcher hangs.
    FakeAccessibilityBus(const QString &sessionAddress, const QString &accessibilityAddress, Hangs hangs);
    ~FakeAccessibilityBus();
    FakeAccessibilityBus(const FakeAccessibilityBus &) = delete;
    FakeAccessibilityBus &operator=(const FakeAccessibilityBus &) = delete;

    // Whether both services are on their buses.
    bool ready() const { return m_ready; }
    // The calls the part that hangs has taken (and left unanswered). Safe from any thread.
    int callsTaken() const;

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
    bool m_ready = false;
};
