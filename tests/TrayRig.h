#pragma once

#include "app/StatusItemController.h"
#include "engine/EngineFakes.h"
#include "panels/FloatingPanel.h"
#include "platform/PanelWindows.h"
#include "platform/fake/FakeStatusIcon.h"

#include <QRect>

#include <memory>

// A model on fakes with the real tray controller linked to it, as the launch links them.
struct TrayRig
{
    TrayRig()
        : model(rig.build())
        , item(model, icon)
    {
        model.setStatusItem(&item);
        model.setPanels(&rig.panels);
    }

    ModelRig rig;
    AppModel &model;
    FakeStatusIcon icon;
    StatusItemController item;
};

// The X display's panel windows, given to the floating panels while they live.
struct ScreenPanelWindows
{
    ScreenPanelWindows() { FloatingPanel::setWindows(windows.get()); }
    ~ScreenPanelWindows() { FloatingPanel::setWindows(nullptr); }
    ScreenPanelWindows(const ScreenPanelWindows &) = delete;
    ScreenPanelWindows &operator=(const ScreenPanelWindows &) = delete;

    const std::unique_ptr<PanelWindows> windows = PanelWindows::create();
};

// The tray item at the top right of the X tests' screen, and its popover under it, in the
// display's panel windows (given before the tray is made, and taken back after it goes).
struct ScreenTray : ScreenPanelWindows, TrayRig
{
    ScreenTray() { icon.setGeometry(QRect(1180, 0, 24, 24)); }
};
