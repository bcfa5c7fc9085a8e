#include "X11TestSupport.h"

#include "platform/linux/TrayIconX11.h"
#include "platform/linux/XConnection.h"

#include <QDeadlineTimer>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using X11TestWindow::intern;

// The run's own time: the test's time limit (which Qt Test is given too), less a margin for the
// report. Set as the run begins.
QDeadlineTimer runEnd;

// At most `ms`, and no later than the run's end: a slow run fails at the wait that ran out rather
// than at the test's time limit.
int within(int ms)
{
    return int(std::min<qint64>(ms, runEnd.remainingTime()));
}

// A system tray played by the test on a connection of its own: it takes the tray selection,
// announces itself, takes the windows asked to dock into embedders of its own (in its save set,
// as real trays do) and ends with its connection, like a panel that crashes.
class FakeTray
{
public:
    explicit FakeTray(std::optional<xcb_visualid_t> visualHint = std::nullopt)
    {
        m_c = xcb_connect(nullptr, nullptr);
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_selection = intern(m_c, "_NET_SYSTEM_TRAY_S0");
        m_opcode = intern(m_c, "_NET_SYSTEM_TRAY_OPCODE");
        m_owner = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_owner, m_screen->root, -1, -1, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        if (visualHint) {
            const xcb_atom_t hint = intern(m_c, "_NET_SYSTEM_TRAY_VISUAL");
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_owner, hint, XCB_ATOM_VISUALID, 32, 1, &*visualHint);
        }
        xcb_set_selection_owner(m_c, m_owner, m_selection, XCB_CURRENT_TIME);
        xcb_client_message_event_t manager {};
        manager.response_type = XCB_CLIENT_MESSAGE;
        manager.format = 32;
        manager.window = m_screen->root;
        manager.type = intern(m_c, "MANAGER");
        manager.data.data32[0] = XCB_CURRENT_TIME;
        manager.data.data32[1] = m_selection;
        manager.data.data32[2] = m_owner;
        xcb_send_event(
            m_c, 0, m_screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char *>(&manager));
        xcb_flush(m_c);
    }
    ~FakeTray() { xcb_disconnect(m_c); }

    // The window of the next dock request; 0 when none came in time.
    xcb_window_t waitForDockRequest()
    {
        const QDeadlineTimer deadline(within(30000));
        while (!deadline.hasExpired()) {
            while (XReply<xcb_generic_event_t> event { xcb_poll_for_event(m_c) }) {
                if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
                    continue;
                const auto *message = reinterpret_cast<const xcb_client_message_event_t *>(event.get());
                if (message->type == m_opcode && message->data.data32[1] == 0)
                    return message->data.data32[2];
            }
            QTest::qWait(10);
        }
        return 0;
    }

    void embed(xcb_window_t icon, quint8 depth, xcb_visualid_t visual)
    {
        const xcb_window_t embedder = xcb_generate_id(m_c);
        xcb_colormap_t colormap = xcb_generate_id(m_c);
        xcb_create_colormap(m_c, XCB_COLORMAP_ALLOC_NONE, colormap, m_screen->root, visual);
        const uint32_t values[] = { 0, 0, colormap };
        xcb_create_window(m_c, depth, embedder, m_screen->root, 100, 100, 32, 32, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
            visual, XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_COLORMAP, values);
        const uint32_t override = 1;
        xcb_change_window_attributes(m_c, embedder, XCB_CW_OVERRIDE_REDIRECT, &override);
        xcb_change_save_set(m_c, XCB_SET_MODE_INSERT, icon);
        xcb_reparent_window(m_c, icon, embedder, 0, 0);
        const uint32_t size[] = { 32, 32 };
        xcb_configure_window(m_c, icon, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
        xcb_map_window(m_c, icon);
        xcb_map_window(m_c, embedder);
        xcb_flush(m_c);
    }

private:
    xcb_connection_t *m_c = nullptr;
    xcb_screen_t *m_screen = nullptr;
    xcb_atom_t m_selection = 0;
    xcb_atom_t m_opcode = 0;
    xcb_window_t m_owner = 0;
};

} // namespace

// The X11 tray item's life with trays that come and go, against a tray played by the test (no
// panel runs here): it waits for a tray, docks, survives the tray's crash without showing up as
// a window of its own, docks into the next one, and follows the visual a tray asks for.
class TestX11TrayDocking : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void followsTraysThatComeAndGo();

private:
    struct WindowFacts
    {
        bool exists = false;
        bool viewable = false;
        quint8 depth = 0;
        xcb_window_t parent = 0;
    };
    WindowFacts facts(xcb_window_t window);
    // The colour in the middle of the window as the server has it.
    QColor middle(xcb_window_t window);

    xcb_connection_t *m_x = nullptr;
    xcb_screen_t *m_screen = nullptr;
};

void TestX11TrayDocking::initTestCase()
{
    if (!X11Test::skipReason().isEmpty())
        QSKIP(X11Test::skipReason().constData());
    const int limitMs = qEnvironmentVariableIntValue("QTEST_FUNCTION_TIMEOUT");
    runEnd.setRemainingTime(limitMs > 0 ? limitMs - 20 * 1000 : 280 * 1000);
    m_x = xcb_connect(nullptr, nullptr);
    QVERIFY(!xcb_connection_has_error(m_x));
    m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_x)).data;
}

void TestX11TrayDocking::cleanupTestCase()
{
    if (m_x)
        xcb_disconnect(m_x);
}

TestX11TrayDocking::WindowFacts TestX11TrayDocking::facts(xcb_window_t window)
{
    WindowFacts found;
    XReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(m_x, xcb_get_window_attributes(m_x, window), nullptr));
    XReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(m_x, xcb_get_geometry(m_x, window), nullptr));
    XReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(m_x, xcb_query_tree(m_x, window), nullptr));
    found.exists = attributes != nullptr;
    found.viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    found.depth = geometry ? geometry->depth : 0;
    found.parent = tree ? tree->parent : 0;
    return found;
}

QColor TestX11TrayDocking::middle(xcb_window_t window)
{
    XReply<xcb_get_image_reply_t> image(xcb_get_image_reply(
        m_x, xcb_get_image(m_x, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 16, 16, 1, 1, ~0u), nullptr));
    if (!image || xcb_get_image_data_length(image.get()) < 4)
        return {};
    quint32 pixel = 0;
    std::memcpy(&pixel, xcb_get_image_data(image.get()), 4);
    return QColor((pixel >> 16) & 0xff, (pixel >> 8) & 0xff, pixel & 0xff);
}

void TestX11TrayDocking::followsTraysThatComeAndGo()
{
    std::unique_ptr<TrayIconX11> icon = TrayIconX11::create();
    QVERIFY(icon);
    QImage red(24, 16, QImage::Format_ARGB32_Premultiplied);
    red.fill(QColor(0xe0, 0x20, 0x20));
    icon->setImage(red);
    icon->show();
    QVERIFY(icon->isShown());
    QVERIFY(!icon->isDocked());
    QCOMPARE(icon->geometry(), std::nullopt);

    // A tray starts: the item asks to dock and is drawn once embedded.
    xcb_window_t first = 0;
    {
        FakeTray tray;
        first = tray.waitForDockRequest();
        QVERIFY(first != 0);
        QCOMPARE(first, icon->window());
        tray.embed(first, m_screen->root_depth, m_screen->root_visual);
        QTRY_VERIFY_WITH_TIMEOUT(icon->isDocked(), within(30000));
        QTRY_COMPARE_WITH_TIMEOUT(middle(first), QColor(0xe0, 0x20, 0x20), within(30000));
        // Where the tray put it, in the server's pixels: a plain QCoreApplication knows no screens.
        QCOMPARE(icon->geometry(), std::optional<QRect>(QRect(100, 100, 32, 32)));
    }
    // The tray crashed; its save set put the window back on the root and mapped it there, where
    // the window manager would have made a window of it. It is gone instead.
    QTRY_VERIFY_WITH_TIMEOUT(!icon->isDocked(), within(30000));
    QTRY_VERIFY_WITH_TIMEOUT(!facts(first).exists, within(30000));
    QCOMPARE(icon->geometry(), std::nullopt);

    // The next tray gets a new window.
    xcb_window_t second = 0;
    {
        FakeTray tray;
        second = tray.waitForDockRequest();
        QVERIFY(second != 0);
        QCOMPARE(second, icon->window());
        tray.embed(second, m_screen->root_depth, m_screen->root_visual);
        QTRY_VERIFY_WITH_TIMEOUT(icon->isDocked(), within(30000));
        QTRY_VERIFY_WITH_TIMEOUT(facts(second).viewable, within(30000));
        QTRY_COMPARE_WITH_TIMEOUT(middle(second), QColor(0xe0, 0x20, 0x20), within(30000));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!icon->isDocked(), within(30000));
    QTRY_VERIFY_WITH_TIMEOUT(!facts(second).exists, within(30000));

    // A tray that asks for a visual with an alpha channel gets a window of that depth.
    std::optional<xcb_visualid_t> argb;
    for (auto depths = xcb_screen_allowed_depths_iterator(m_screen); depths.rem && !argb; xcb_depth_next(&depths)) {
        auto visuals = xcb_depth_visuals_iterator(depths.data);
        if (depths.data->depth == 32 && visuals.rem)
            argb = visuals.data->visual_id;
    }
    if (!argb)
        QSKIP("this X server has no 32-bit visual");
    FakeTray tray(argb);
    const xcb_window_t blended = tray.waitForDockRequest();
    QVERIFY(blended != 0);
    QCOMPARE(facts(blended).depth, quint8(32));
    tray.embed(blended, 32, *argb);
    QTRY_VERIFY_WITH_TIMEOUT(icon->isDocked(), within(30000));
    QTRY_COMPARE_WITH_TIMEOUT(middle(blended), QColor(0xe0, 0x20, 0x20), within(30000));
}

ZY_X11_TEST_MAIN(TestX11TrayDocking)
#include "TestX11TrayDocking.moc"
