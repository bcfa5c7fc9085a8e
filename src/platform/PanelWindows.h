#pragma once

#include <QtGlobal>

#include <memory>

// How the desktop is asked to treat the companion's floating windows: on every workspace (or only
// the current one), above other windows, out of the taskbar and pager, with a window type the
// window manager understands. Also whether a compositor runs (else there is no translucency and
// nothing fades), and who has the keyboard, so a panel that took it can give it back.
class PanelWindows
{
public:
    enum class Kind {
        card, // a card: a notification on every workspace, above everything
        bubble, // the same for the small bubbles, which let clicks through
        capture, // quick capture: a utility window on every workspace, above everything
        popover // the tray item's popover: a popup menu on the current workspace
    };

    virtual ~PanelWindows() = default;

    // Gives a native window its hints. Called before each time the window is mapped (the window
    // manager drops the workspace and state of a window it no longer manages); `mapped` true
    // asks for the states of a window already on screen instead.
    virtual void dress(quint64 windowId, Kind kind, bool mapped) = 0;
    // Whether a compositing manager runs on the window's screen now.
    virtual bool compositing() = 0;
    // The window that has the keyboard now; 0 when none or unknown.
    virtual quint64 activeWindow() = 0;
    // Hands the keyboard back to a window (as a pager would); nothing for 0.
    virtual void activate(quint64 windowId) = 0;

    // The X11 facility when Qt runs on X11; otherwise one that sets nothing and says a
    // compositor runs (Wayland compositors always composite; offscreen pictures do not care).
    static std::unique_ptr<PanelWindows> create();
};
