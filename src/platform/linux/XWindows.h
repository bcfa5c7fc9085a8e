#pragma once

#include "platform/DesktopEntries.h"
#include "platform/linux/XConnection.h"

#include <QRect>
#include <QString>

#include <optional>
#include <vector>

// What one top-level window says about itself, read in one batch with other windows. All of it
// is another program's claim.
struct XWindowFacts
{
    xcb_window_t window = XCB_NONE;
    bool exists = false; // the server answered for this window
    std::optional<QString> title; // _NET_WM_NAME, else WM_NAME; absent when both are empty
    QString netWmName, wmName; // each as read, empty when unset
    qint32 pid = 0; // 0 when unset, or when the window belongs to a client on another machine
    AppHints hints; // everything but the executable
    bool desktopOrDock = false;
    bool ordinary = true; // a normal window or a dialog (or one that names no type)
    bool hidden = false; // iconified or otherwise not shown by the window manager
    bool aboveOrBelow = false; // kept above or below the ordinary windows
    bool acceptsDelete = false;
    bool viewable = false;
    std::optional<QRect> frame; // outer frame in root coordinates
};

namespace XWindows {

enum Field {
    title = 1,
    identity = 2, // pid, WM_CLASS, application hints, client machine
    kind = 4, // window type and state
    protocols = 8,
    frame = 16,
    mapState = 32,
};

// Asks for the given fields of every window in one batch, then collects the answers.
std::vector<XWindowFacts> read(XBatch &batch, const std::vector<xcb_window_t> &windows, int fields);

// Asks for one of a window's two titles: _NET_WM_NAME (netName) or WM_NAME.
int askTitle(XBatch &batch, xcb_window_t window, bool netName);
// A title property's text, decoded from whatever encoding it claims and bounded; empty when unset.
QString titleText(const XConnection &x, const XProperty &property);

// The app id and name of a window; fills `executable` with the owning program's name when asked.
ResolvedApp identify(const XWindowFacts &facts, DesktopEntries &entries, QString *executable = nullptr);

// The managed windows, bottom of the stack first (_NET_CLIENT_LIST_STACKING, else _NET_CLIENT_LIST).
// Collects one slot of each, as asked for by askClientLists.
struct ClientListSlots
{
    int stacking = -1;
    int plain = -1;
};
ClientListSlots askClientLists(XBatch &batch);
std::vector<xcb_window_t> clientList(XBatch &batch, const ClientListSlots &asked);

// Bounds on what is read from another program's properties, in 32-bit units.
constexpr quint32 maxTitleLongs = 1024;
constexpr quint32 maxClientLongs = 4096;

} // namespace XWindows
