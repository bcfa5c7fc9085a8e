#pragma once

#include "platform/DesktopQuiet.h"

// A desktop whose Do Not Disturb the test sets: the first reading lands when the test says so.
class FakeDesktopQuiet : public DesktopQuiet
{
    Q_OBJECT

public:
    using DesktopQuiet::DesktopQuiet;

    std::optional<bool> quiet() const override { return m_quiet; }
    bool isReady() const override { return m_ready; }

    // The first reading comes back with this answer.
    void answer(std::optional<bool> quiet)
    {
        m_quiet = quiet;
        m_ready = true;
        emit ready();
    }
    // The user moves the desktop's switch (or it becomes readable, or stops being so).
    void setQuiet(std::optional<bool> quiet)
    {
        if (quiet == m_quiet)
            return;
        m_quiet = quiet;
        if (m_ready)
            emit quietChanged();
    }

private:
    std::optional<bool> m_quiet;
    bool m_ready = false;
};
