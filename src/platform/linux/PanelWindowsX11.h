#pragma once

#include "platform/PanelWindows.h"

#include <xcb/xcb.h>

#include <QByteArray>
#include <QHash>

// The panels' hints on X11, written on Qt's own connection: the same connection maps the window,
// so hints written before the map reach the server before it.
class PanelWindowsX11 : public PanelWindows
{
public:
    // Null when Qt does not run on X11.
    static std::unique_ptr<PanelWindowsX11> forQtConnection();
    PanelWindowsX11(xcb_connection_t *connection, int screen);

    void dress(quint64 windowId, Kind kind, bool mapped) override;
    bool compositing() override;
    quint64 activeWindow() override;
    void activate(quint64 windowId) override;

private:
    xcb_atom_t atom(const char *name);
    void sendToRoot(xcb_window_t window, xcb_atom_t type, const quint32 (&data)[5]);

    xcb_connection_t *m_connection;
    int m_screen;
    xcb_window_t m_root = XCB_NONE;
    QHash<QByteArray, xcb_atom_t> m_atoms;
};
