#pragma once

// A tiny X client for the end-to-end tests: one top-level window with a chosen title, WM_CLASS
// and application id, that stays until the window manager asks it to close. It runs as the
// test binary itself started with --test-window, so it needs no build target of its own.
//
//   --test-window --title T --instance I --class C [--gtk-id ID] [--no-net-name] [--no-delete]
//                 [--size WxH] [--palette]
//
// It prints "window <id>" once the window manager has taken the window in (it has set WM_STATE
// and _NET_WM_DESKTOP: until then activating it fails) and the root names an active window,
// "palette <id>" for the optional small second window, likewise taken in, "state iconic" /
// "state normal" when the window manager changes WM_STATE later, and "closing" before it exits
// on WM_DELETE_WINDOW.

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace X11TestWindow {

inline xcb_atom_t intern(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply
        = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
}

// Whether `property` of `window` is set, of any type.
inline bool hasProperty(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property)
{
    xcb_get_property_reply_t *reply
        = xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr);
    const bool set = reply && reply->type != XCB_NONE;
    std::free(reply);
    return set;
}

inline void setText(xcb_connection_t *c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type, const std::string &text)
{
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, 8, uint32_t(text.size()), text.data());
}

inline int run(int argc, char **argv)
{
    std::string title = "Test window", instance = "zytest", windowClass = "ZyTest", gtkId;
    bool netName = true, acceptsDelete = true, palette = false;
    int width = 320, height = 240;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--title" && hasValue)
            title = argv[++i];
        else if (arg == "--instance" && hasValue)
            instance = argv[++i];
        else if (arg == "--class" && hasValue)
            windowClass = argv[++i];
        else if (arg == "--gtk-id" && hasValue)
            gtkId = argv[++i];
        else if (arg == "--size" && hasValue)
            std::sscanf(argv[++i], "%dx%d", &width, &height);
        else if (arg == "--no-net-name")
            netName = false;
        else if (arg == "--no-delete")
            acceptsDelete = false;
        else if (arg == "--palette")
            palette = true;
    }

    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c))
        return 2;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    xcb_screen_t *screen = screens.data;

    const xcb_atom_t utf8 = intern(c, "UTF8_STRING");
    const xcb_atom_t netWmName = intern(c, "_NET_WM_NAME");
    const xcb_atom_t netWmPid = intern(c, "_NET_WM_PID");
    const xcb_atom_t protocols = intern(c, "WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = intern(c, "WM_DELETE_WINDOW");
    const xcb_atom_t wmState = intern(c, "WM_STATE");
    const xcb_atom_t gtkApplicationId = intern(c, "_GTK_APPLICATION_ID");

    char host[256] = {};
    gethostname(host, sizeof host - 1);
    const uint32_t pid = uint32_t(getpid());
    std::string classBytes = instance;
    classBytes.push_back('\0');
    classBytes += windowClass;
    classBytes.push_back('\0');

    auto makeWindow = [&](int w, int h, const std::string &name) {
        const xcb_window_t window = xcb_generate_id(c);
        const uint32_t values[]
            = { screen->white_pixel, XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY };
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 40, 40, uint16_t(w), uint16_t(h), 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        setText(c, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, name);
        if (netName)
            setText(c, window, netWmName, utf8, name);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
            uint32_t(classBytes.size()), classBytes.data());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, netWmPid, XCB_ATOM_CARDINAL, 32, 1, &pid);
        setText(c, window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, host);
        if (!gtkId.empty())
            setText(c, window, gtkApplicationId, utf8, gtkId);
        if (acceptsDelete)
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, protocols, XCB_ATOM_ATOM, 32, 1, &deleteWindow);
        xcb_map_window(c, window);
        return window;
    };

    const xcb_atom_t netWmDesktop = intern(c, "_NET_WM_DESKTOP");
    const xcb_window_t window = makeWindow(width, height, title);
    const xcb_window_t paletteWindow = palette ? makeWindow(70, 200, title + " palette") : XCB_NONE;
    xcb_flush(c);

    // A window is of use to the tests once the window manager manages it: before, a request to
    // activate it is refused. The window manager's properties are asked for after each change
    // of a property of the windows (the window was made to report those), so none is missed.
    // The root names an active window from the first focus on: until then a test that reads it
    // would find none, so the first window waits for that too.
    const auto managed = [&](xcb_window_t w) {
        return w == XCB_NONE || (hasProperty(c, w, wmState) && hasProperty(c, w, netWmDesktop));
    };
    const uint32_t rootEvents = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &rootEvents);
    const xcb_atom_t netActiveWindow = intern(c, "_NET_ACTIVE_WINDOW");
    while (!managed(window) || !managed(paletteWindow) || !hasProperty(c, screen->root, netActiveWindow)) {
        xcb_generic_event_t *event = xcb_wait_for_event(c);
        if (!event) {
            xcb_disconnect(c);
            return 1;
        }
        std::free(event);
    }
    const uint32_t noEvents = 0;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &noEvents);
    std::printf("window %u\n", window);
    if (palette)
        std::printf("palette %u\n", paletteWindow);
    std::fflush(stdout);

    while (xcb_generic_event_t *event = xcb_wait_for_event(c)) {
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CLIENT_MESSAGE) {
            const auto *message = reinterpret_cast<xcb_client_message_event_t *>(event);
            if (message->type == protocols && message->data.data32[0] == deleteWindow) {
                std::printf("closing\n");
                std::fflush(stdout);
                std::free(event);
                xcb_disconnect(c);
                return 0;
            }
        } else if (type == XCB_PROPERTY_NOTIFY) {
            const auto *notify = reinterpret_cast<xcb_property_notify_event_t *>(event);
            if (notify->window == window && notify->atom == wmState && notify->state == XCB_PROPERTY_NEW_VALUE) {
                xcb_get_property_reply_t *reply
                    = xcb_get_property_reply(c, xcb_get_property(c, 0, window, wmState, wmState, 0, 2), nullptr);
                if (reply && xcb_get_property_value_length(reply) >= 4) {
                    const uint32_t state = *static_cast<const uint32_t *>(xcb_get_property_value(reply));
                    std::printf("state %s\n", state == 3 ? "iconic" : state == 1 ? "normal" : "withdrawn");
                    std::fflush(stdout);
                }
                std::free(reply);
            }
        }
        std::free(event);
    }
    // The server went away.
    xcb_disconnect(c);
    return 1;
}

} // namespace X11TestWindow
