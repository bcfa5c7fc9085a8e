#pragma once

#include "platform/PanelWindows.h"

#include <QList>

// Records what the panels asked of the desktop; the compositor and the active window are set by
// the test.
class FakePanelWindows : public PanelWindows
{
public:
    struct Dressing
    {
        quint64 windowId = 0;
        Kind kind = Kind::card;
        bool mapped = false;
    };

    void dress(quint64 windowId, Kind kind, bool mapped) override { dressed.append({ windowId, kind, mapped }); }
    bool compositing() override { return composited; }
    quint64 activeWindow() override { return active; }
    void activate(quint64 windowId) override
    {
        activated.append(windowId);
        active = windowId;
    }

    bool composited = true;
    quint64 active = 0;
    QList<Dressing> dressed;
    QList<quint64> activated;
};
