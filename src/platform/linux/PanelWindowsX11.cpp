/*
 * Tells the X server and the window manager how panels are to be shown, and asks which window is
 * active and whether a compositor runs. create() picks the X11 implementation when Qt runs on X11,
 * else one that does nothing. Hints travel in two ways: as properties written straight on a window
 * not yet mapped, and as client messages to the root window once it is mapped. Atom names are
 * resolved through one cache per object, and requests are flushed by the public methods that send
 * them, not by sendToRoot().
 */
#include "platform/linux/PanelWindowsX11.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// What a panel asks when it was never told: nothing at all, and a compositor is assumed.
class NoPanelWindows : public PanelWindows
{
public:
    void dress(quint64, Kind, bool) override { }
    bool compositing() override { return true; }
    quint64 activeWindow() override { return 0; }
    void activate(quint64) override { }
};

constexpr quint32 allDesktops = 0xFFFFFFFF;
constexpr quint32 netWmStateAdd = 1;
// Source indication "pager": a request on the user's behalf, which window managers obey
// without their focus-stealing checks.
constexpr quint32 sourcePager = 2;

} // namespace

std::unique_ptr<PanelWindows> PanelWindows::create()
{
    if (auto x11 = PanelWindowsX11::forQtConnection())
        return x11;
    return std::make_unique<NoPanelWindows>();
}

std::unique_ptr<PanelWindowsX11> PanelWindowsX11::forQtConnection()
{
    // Before the application object exists, or when Qt runs on another platform, there is no X11
    // interface and the result is null.
    auto *app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!app || !app->connection())
        return nullptr;
    // Qt opens the display's default screen.
    int screen = 0;
    // The screen is the number after the last dot, if that dot comes after the colon: ":0.1" gives
    // 1, while "a.b:0" has its last dot before the colon and stays at 0.
    if (const char *display = std::getenv("DISPLAY")) {
        if (const char *dot = std::strrchr(display, '.'); dot && std::strchr(display, ':') < dot)
            screen = std::atoi(dot + 1);
    }
    return std::make_unique<PanelWindowsX11>(app->connection(), screen);
}

PanelWindowsX11::PanelWindowsX11(xcb_connection_t *connection, int screen)
    : m_connection(connection)
    , m_screen(screen)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; it.rem; ++i, xcb_screen_next(&it)) {
        // The first root is taken as a fallback, so a screen number beyond the server's list still
        // leaves a root to work with; the wanted screen then overwrites it.
        if (i == screen || m_root == XCB_NONE)
            m_root = it.data->root;
        if (i == screen)
            break;
    }
}

xcb_atom_t PanelWindowsX11::atom(const char *name)
{
    const QByteArray key(name);
    if (auto found = m_atoms.constFind(key); found != m_atoms.cend())
        return *found;
    // A round trip to the server, so a name's answer is kept. The 0 has the server create an atom
    // that does not exist yet.
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, uint16_t(key.size()), key.constData()), nullptr);
    const xcb_atom_t value = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    // A failed lookup is not kept, so the next call asks again.
    if (value != XCB_NONE)
        m_atoms.insert(key, value);
    return value;
}

void PanelWindowsX11::sendToRoot(xcb_window_t window, xcb_atom_t type, const quint32 (&data)[5])
{
    xcb_client_message_event_t event {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    std::memcpy(event.data.data32, data, sizeof data);
    // Sent with the masks a window manager selects on the root, which is how it receives requests
    // about windows it manages. Nothing is flushed here: the caller does that after its last
    // message.
    xcb_send_event(m_connection, 0, m_root,
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY, reinterpret_cast<const char *>(&event));
}

void PanelWindowsX11::dress(quint64 windowId, Kind kind, bool mapped)
{
    const auto window = xcb_window_t(windowId);
    if (window == XCB_NONE)
        return;
    const bool everywhere = kind != Kind::popover;
    std::vector<xcb_atom_t> states { atom("_NET_WM_STATE_ABOVE"), atom("_NET_WM_STATE_SKIP_TASKBAR"),
        atom("_NET_WM_STATE_SKIP_PAGER") };
    if (everywhere)
        states.push_back(atom("_NET_WM_STATE_STICKY"));

    if (mapped) {
        // A managed window's states change only on request.
        const xcb_atom_t netWmState = atom("_NET_WM_STATE");
        // One message carries at most two states: four states make two messages, and a popover's
        // three leave 0 in the second message's last place.
        for (size_t i = 0; i < states.size(); i += 2) {
            const quint32 data[5] { netWmStateAdd, states[i], i + 1 < states.size() ? states[i + 1] : 0, sourcePager, 0 };
            sendToRoot(window, netWmState, data);
        }
        if (everywhere) {
            const quint32 data[5] { allDesktops, sourcePager, 0, 0, 0 };
            sendToRoot(window, atom("_NET_WM_DESKTOP"), data);
        }
        xcb_flush(m_connection);
        return;
    }

    const char *type = "_NET_WM_WINDOW_TYPE_NOTIFICATION";
    if (kind == Kind::capture)
        type = "_NET_WM_WINDOW_TYPE_UTILITY";
    else if (kind == Kind::popover)
        type = "_NET_WM_WINDOW_TYPE_POPUP_MENU";
    const xcb_atom_t typeAtom = atom(type);
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1,
        &typeAtom);
    // Qt merges its own states (above) into what is already there when it maps the window.
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
        uint32_t(states.size()), states.data());
    if (everywhere) {
        xcb_change_property(
            m_connection, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    } else {
        // A window dressed earlier as another kind would otherwise keep its all-desktops value.
        xcb_delete_property(m_connection, window, atom("_NET_WM_DESKTOP"));
    }
    xcb_flush(m_connection);
}

bool PanelWindowsX11::compositing()
{
    // A compositor announces itself by owning a selection named after its screen, "_NET_WM_CM_S0"
    // for screen 0. No owner, or no reply, counts as no compositor.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(m_screen);
    const xcb_atom_t selection = atom(name.constData());
    if (selection == XCB_NONE)
        return false;
    xcb_get_selection_owner_reply_t *reply
        = xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, selection), nullptr);
    const bool owned = reply && reply->owner != XCB_NONE;
    std::free(reply);
    return owned;
}

quint64 PanelWindowsX11::activeWindow()
{
    const xcb_atom_t active = atom("_NET_ACTIVE_WINDOW");
    if (active == XCB_NONE || m_root == XCB_NONE)
        return 0;
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, m_root, active, XCB_ATOM_WINDOW, 0, 1), nullptr);
    quint64 window = 0;
    // A property that is not set comes back with format 0 and no bytes, so both are checked before
    // the value is read.
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        window = *static_cast<const quint32 *>(xcb_get_property_value(reply));
    std::free(reply);
    return window;
}

void PanelWindowsX11::activate(quint64 windowId)
{
    if (windowId == 0)
        return;
    const quint32 data[5] { sourcePager, XCB_CURRENT_TIME, 0, 0, 0 };
    sendToRoot(xcb_window_t(windowId), atom("_NET_ACTIVE_WINDOW"), data);
    xcb_flush(m_connection);
}
