/*
 * Shows a picture in an X11 system tray by talking to the server over an xcb connection of its
 * own, apart from Qt's. Docking takes several steps: dock() finds the tray's owner, makes a window
 * and asks for it to be embedded, and the item counts as docked once handle() sees the window
 * leave the root. Pictures are uploaded once, kept on the server per image and window size, and
 * composited in draw(), which does nothing until there is a docked window. When the tray goes,
 * forgetWindow() drops the window's resources, and the next MANAGER message docks a new one if
 * show() was called.
 */
#include "platform/linux/TrayIconX11.h"

#include "platform/linux/TrayIconQt.h"
#include "platform/linux/XConnection.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QtEndian>
#include <QTimer>
#include <QToolTip>

#include <xcb/xcb_icccm.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// The tray protocol's opcode and the XEmbed flag.
constexpr quint32 requestDock = 0;
constexpr quint32 xembedMapped = 1;
// How long the pointer rests on the item before the tool tip shows.
constexpr int toolTipDelayMs = 700;
// Uploaded pictures held on the server at once; a fifth one pushes out the one uploaded first.
constexpr qsizetype picturesKept = 4;
// Side of a window made before any picture was set; if the tray resizes it, a ConfigureNotify
// brings the real size.
constexpr int defaultSide = 24;
// Structure events carry the resize, reparent and destroy notices: without them m_docked would
// never turn true and nothing would be drawn.
constexpr uint32_t windowEvents = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY
    | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW;

xcb_atom_t atomOf(xcb_connection_t *c, xcb_intern_atom_cookie_t cookie)
{
    // Waits for the reply. A failed request gives XCB_NONE, which is 0, so callers can test the
    // atom with `!`.
    XReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr));
    return reply ? reply->atom : XCB_NONE;
}

xcb_intern_atom_cookie_t askAtom(xcb_connection_t *c, const char *name)
{
    // The 0 (not "only if it exists") makes the server create the name when nobody has used it
    // yet, so the atoms are valid before any tray has run.
    return xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name);
}

// The depth of a visual of the screen; 0 when the screen has no such visual.
quint8 depthOf(xcb_screen_t *screen, xcb_visualid_t visual)
{
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem; xcb_depth_next(&depths)) {
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals)) {
            if (visuals.data->visual_id == visual)
                return depths.data->depth;
        }
    }
    return 0;
}

} // namespace

std::unique_ptr<TrayIconX11> TrayIconX11::create(QObject *parent)
{
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    // xcb_connect returns an object even when it fails, and that object still has to be released
    // with xcb_disconnect.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return nullptr;
    }
    // From here the icon owns the connection: if setUp() fails, its destructor closes it.
    std::unique_ptr<TrayIconX11> icon(new TrayIconX11(c, screenNumber, parent));
    if (!icon->setUp())
        return nullptr;
    return icon;
}

TrayIconX11::TrayIconX11(xcb_connection_t *connection, int screenNumber, QObject *parent)
    : StatusIcon(parent)
    , m_c(connection)
    , m_screenNumber(screenNumber)
{
    m_toolTipTimer = new QTimer(this);
    m_toolTipTimer->setSingleShot(true);
    m_toolTipTimer->setInterval(toolTipDelayMs);
    // Started when the pointer enters the window and stopped by hideToolTip(). The flag marks the
    // tool tip as ours, so that later updates and hiding touch it only then.
    connect(m_toolTipTimer, &QTimer::timeout, this, [this] {
        m_toolTipShowing = true;
        showToolTip();
    });
}

TrayIconX11::~TrayIconX11()
{
    // The notifier watches the connection's file descriptor, so it has to go before xcb_disconnect
    // closes that descriptor.
    delete m_notifier;
    // An xcb reply is malloc'd and belongs to the caller. It is still null if setUp() gave up
    // early, which free accepts.
    std::free(m_formats);
    // Closing the connection frees every resource made on it; the tray sees the window go.
    xcb_disconnect(m_c);
}

bool TrayIconX11::setUp()
{
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(m_c));
    // Steps to the screen the display name chose: number 0 takes the first, 1 moves on once.
    // Running off the end leaves rem at 0.
    for (int i = 0; i < m_screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return false;
    m_screen = screens.data;

    // Everything is asked at once, then collected: one wait for the server.
    xcb_prefetch_extension_data(m_c, &xcb_render_id);
    // Each screen has a tray selection of its own: screen 0 gives "_NET_SYSTEM_TRAY_S0".
    const QByteArray selection = "_NET_SYSTEM_TRAY_S" + QByteArray::number(m_screenNumber);
    const auto selectionCookie = askAtom(m_c, selection.constData());
    const auto opcodeCookie = askAtom(m_c, "_NET_SYSTEM_TRAY_OPCODE");
    const auto visualCookie = askAtom(m_c, "_NET_SYSTEM_TRAY_VISUAL");
    const auto xembedCookie = askAtom(m_c, "_XEMBED_INFO");
    const auto managerCookie = askAtom(m_c, "MANAGER");
    const auto nameCookie = askAtom(m_c, "_NET_WM_NAME");
    const auto utf8Cookie = askAtom(m_c, "UTF8_STRING");
    const auto pidCookie = askAtom(m_c, "_NET_WM_PID");
    // Waits for the answer prefetched above. The data belongs to the connection's cache and must
    // not be freed.
    const xcb_query_extension_reply_t *render = xcb_get_extension_data(m_c, &xcb_render_id);
    if (!render || !render->present)
        return false;
    const auto versionCookie = xcb_render_query_version(m_c, 0, 11);
    const auto formatsCookie = xcb_render_query_pict_formats(m_c);
    m_traySelection = atomOf(m_c, selectionCookie);
    m_opcode = atomOf(m_c, opcodeCookie);
    m_trayVisual = atomOf(m_c, visualCookie);
    m_xembedInfo = atomOf(m_c, xembedCookie);
    m_manager = atomOf(m_c, managerCookie);
    m_netWmName = atomOf(m_c, nameCookie);
    m_utf8String = atomOf(m_c, utf8Cookie);
    m_netWmPid = atomOf(m_c, pidCookie);
    // Nothing is read from the version reply; it is collected so that it does not stay queued in
    // the connection.
    std::free(xcb_render_query_version_reply(m_c, versionCookie, nullptr));
    m_formats = xcb_render_query_pict_formats_reply(m_c, formatsCookie, nullptr);
    if (!m_formats || !m_traySelection || !m_opcode || !m_manager)
        return false;
    for (auto formats = xcb_render_query_pict_formats_formats_iterator(m_formats); formats.rem;
         xcb_render_pictforminfo_next(&formats)) {
        const xcb_render_pictforminfo_t &f = *formats.data;
        // The format has to match QImage's 32-bit layout, so that pixels go up without reordering
        // channels: 0xff102030 is opaque with red 0x10, green 0x20 and blue 0x30.
        if (f.type == XCB_RENDER_PICT_TYPE_DIRECT && f.depth == 32 && f.direct.alpha_mask == 0xff
            && f.direct.alpha_shift == 24 && f.direct.red_mask == 0xff && f.direct.red_shift == 16
            && f.direct.green_mask == 0xff && f.direct.green_shift == 8 && f.direct.blue_mask == 0xff
            && f.direct.blue_shift == 0) {
            m_argb32 = f.id;
            break;
        }
    }
    if (!m_argb32)
        return false;

    // A tray that starts (or starts again) announces itself to the root window.
    const uint32_t rootEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // Event masks are kept per client, so this does not disturb what Qt selected on the root over
    // its own connection.
    xcb_change_window_attributes(m_c, m_screen->root, XCB_CW_EVENT_MASK, &rootEvents);
    xcb_flush(m_c);
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_c), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TrayIconX11::readEvents);
    return !xcb_connection_has_error(m_c);
}

// Finds the Render format that belongs to a visual, or 0 when Render knows none; such a visual
// cannot be drawn on here, and callers turn it down.
xcb_render_pictformat_t TrayIconX11::formatOf(xcb_visualid_t visual) const
{
    for (auto screens = xcb_render_query_pict_formats_screens_iterator(m_formats); screens.rem;
         xcb_render_pictscreen_next(&screens)) {
        for (auto depths = xcb_render_pictscreen_depths_iterator(screens.data); depths.rem;
             xcb_render_pictdepth_next(&depths)) {
            for (auto visuals = xcb_render_pictdepth_visuals_iterator(depths.data); visuals.rem;
                 xcb_render_pictvisual_next(&visuals)) {
                if (visuals.data->visual == visual)
                    return visuals.data->format;
            }
        }
    }
    return 0;
}

void TrayIconX11::show()
{
    // Remembered even when no tray is running: the MANAGER handler looks at it to dock later.
    m_wanted = true;
    if (!m_docked)
        dock();
}

bool TrayIconX11::isShown() const
{
    // Tells whether show() was called, not whether a tray has taken the item; geometry() has a
    // value only once docked.
    return m_wanted;
}

// Asks the tray to embed the window and returns without waiting for the outcome; m_docked is set
// later, by the ReparentNotify. Finding the owner and reading its visual each wait for the server.
void TrayIconX11::dock()
{
    if (xcb_connection_has_error(m_c))
        return;
    XReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(m_c, xcb_get_selection_owner(m_c, m_traySelection), nullptr));
    scheduleRead();
    if (!owner || owner->owner == XCB_NONE)
        return; // no tray yet: its MANAGER message brings the item
    // Kept so that a later DestroyNotify can be recognised as the tray's own.
    m_trayOwner = owner->owner;
    // Told when the tray goes away.
    const uint32_t ownerEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_c, m_trayOwner, XCB_CW_EVENT_MASK, &ownerEvents);

    // The visual the tray asks for; one with an alpha channel lets it blend the icon itself.
    xcb_visualid_t visual = m_screen->root_visual;
    quint8 depth = m_screen->root_depth;
    XReply<xcb_get_property_reply_t> hint(xcb_get_property_reply(
        m_c, xcb_get_property(m_c, 0, m_trayOwner, m_trayVisual, XCB_ATOM_VISUALID, 0, 1), nullptr));
    // One 32-bit visual id is expected. Without a proper property the root's visual chosen above
    // stays.
    if (hint && hint->format == 32 && xcb_get_property_value_length(hint.get()) == 4) {
        const xcb_visualid_t asked = *static_cast<const xcb_visualid_t *>(xcb_get_property_value(hint.get()));
        // The tray's wish is followed only for a 32-bit visual that Render can draw on; anything
        // else falls back to the root's visual.
        if (depthOf(m_screen, asked) == 32 && formatOf(asked)) {
            visual = asked;
            depth = 32;
        }
    }
    // An existing window of the right visual is offered again. A window's visual is fixed when it
    // is created, so another visual needs a new window.
    if (!m_window || visual != m_visual)
        makeWindow(visual, depth);
    if (!m_window)
        return;

    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = m_trayOwner;
    message.type = m_opcode;
    message.data.data32[0] = XCB_CURRENT_TIME;
    message.data.data32[1] = requestDock;
    message.data.data32[2] = m_window;
    // With an empty event mask the server delivers the message to the client that created the
    // destination window, which is the tray.
    xcb_send_event(m_c, 0, m_trayOwner, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
    // xcb only buffers requests; without the flush the dock request could sit here while the event
    // loop waits for an answer to it.
    xcb_flush(m_c);
}

void TrayIconX11::makeWindow(xcb_visualid_t visual, quint8 depth)
{
    // Frees what the previous window held before its ids are overwritten. If no format is found
    // below, m_window therefore stays 0, which dock() checks.
    forgetWindow();
    const xcb_render_pictformat_t format = formatOf(visual);
    if (!format)
        return;
    // The window is a square around the picture's logical size: 44×32 pixels at ratio 2 are 22×16,
    // so the side is 22.
    const QSize logical = m_image.isNull() ? QSize(defaultSide, defaultSide) : m_image.deviceIndependentSize().toSize();
    const int side = qMax(1, qMax(logical.width(), logical.height()));
    m_window = xcb_generate_id(m_c);
    if (depth == 32) {
        // Transparent where the picture is: the tray blends the window over its background.
        m_colormap = xcb_generate_id(m_c);
        xcb_create_colormap(m_c, XCB_COLORMAP_ALLOC_NONE, m_colormap, m_screen->root, visual);
        // The values must follow the order of the mask's bits. Border pixel and colormap are given
        // explicitly because a window whose depth differs from its parent's cannot inherit them;
        // the server would refuse it.
        const uint32_t values[] = { 0, 0, windowEvents, m_colormap };
        xcb_create_window(m_c, 32, m_window, m_screen->root, 0, 0, uint16_t(side), uint16_t(side), 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, visual,
            XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP, values);
    } else {
        // The old convention: the tray's background shows through, the picture is blended on it.
        const uint32_t values[] = { XCB_BACK_PIXMAP_PARENT_RELATIVE, windowEvents };
        // A parent-relative background requires the same depth as the parent, so the depth is
        // copied from the root.
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, m_screen->root, 0, 0, uint16_t(side),
            uint16_t(side), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, visual, XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK,
            values);
    }
    m_visual = visual;
    m_windowSize = QSize(side, side);
    // The Render view of the window, which draw() composites onto.
    m_windowPicture = xcb_generate_id(m_c);
    xcb_render_create_picture(m_c, m_windowPicture, m_window, format, 0, nullptr);

    // Mapped by the tray once embedded.
    const uint32_t info[] = { 0, xembedMapped };
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, m_xembedInfo, m_xembedInfo, 32, 2, info);
    static const char name[] = "ZU!";
    // WM_CLASS holds two strings, each ended by a null, so all 6 bytes are sent, the last null
    // included; the name goes without its null, as 3 bytes.
    static const char wmClass[] = "zy\0Zy";
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
        sizeof name - 1, name);
    xcb_change_property(
        m_c, XCB_PROP_MODE_REPLACE, m_window, m_netWmName, m_utf8String, 8, sizeof name - 1, name);
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
        sizeof wmClass, wmClass);
    const uint32_t pid = uint32_t(QCoreApplication::applicationPid());
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, m_netWmPid, XCB_ATOM_CARDINAL, 32, 1, &pid);
}

// Releases the window and what was made for it. Every id is set to 0 once freed, so a second call
// does nothing, and a caller can zero an id beforehand to skip a resource the server has already
// destroyed.
void TrayIconX11::forgetWindow()
{
    freePictures();
    if (m_gc) {
        xcb_free_gc(m_c, m_gc);
        m_gc = 0;
    }
    if (m_windowPicture) {
        xcb_render_free_picture(m_c, m_windowPicture);
        m_windowPicture = 0;
    }
    if (m_window) {
        xcb_destroy_window(m_c, m_window);
        m_window = 0;
    }
    if (m_colormap) {
        xcb_free_colormap(m_c, m_colormap);
        m_colormap = 0;
    }
    m_docked = false;
}

void TrayIconX11::freePictures()
{
    // m_gc is left alone: it depends on the root and the depth, not on a size, so it serves the
    // pictures uploaded after a resize too.
    for (const ServerPicture &kept : std::as_const(m_pictures)) {
        xcb_render_free_picture(m_c, kept.picture);
        xcb_free_pixmap(m_c, kept.pixmap);
    }
    m_pictures.clear();
}

void TrayIconX11::setImage(const QImage &image)
{
    // Comparing keys is cheap but tells images apart, not pixels: an equal picture built anew is
    // uploaded again.
    if (image.cacheKey() == m_image.cacheKey())
        return;
    m_image = image;
    // Does nothing before docking; the stored image is then drawn on the first Expose.
    draw();
}

void TrayIconX11::setToolTip(const QString &title, const QString &description)
{
    // In a session this comes every second; the text is put together only when it is shown.
    m_toolTipTitle = title;
    m_toolTipDescription = description;
    // Qt takes a tool tip down after a while by itself; one still up follows the timer.
    if (m_toolTipShowing && QToolTip::isVisible())
        showToolTip();
}

QString TrayIconX11::toolTip() const
{
    return TrayIconQt::toolTipText(m_toolTipTitle, m_toolTipDescription);
}

void TrayIconX11::showToolTip()
{
    const QString text = toolTip();
    // QToolTip is a widget and needs a QApplication. The text appears where the pointer entered
    // the window, as later moves are not followed.
    if (!text.isEmpty() && qobject_cast<QApplication *>(QCoreApplication::instance()))
        QToolTip::showText(toLogical(m_pointer), text);
}

void TrayIconX11::hideToolTip()
{
    m_toolTipTimer->stop();
    // The application has a single tool tip, so hiding it without this check could take down one
    // that belongs to another widget.
    if (m_toolTipShowing)
        QToolTip::hideText();
    m_toolTipShowing = false;
}

// Returns the server's copy of m_image for the current window size, uploading it if needed. It
// relies on draw() having checked that there is a window, an image and a size that is not empty.
// The cache owns the result.
xcb_render_picture_t TrayIconX11::serverPicture()
{
    for (const ServerPicture &kept : std::as_const(m_pictures)) {
        if (kept.imageKey == m_image.cacheKey() && kept.size == m_windowSize)
            return kept.picture;
    }
    // The picture fitted into the window, never enlarged, centred; transparent around it.
    QImage canvas(m_windowSize, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    // Render's OVER operator expects colours already multiplied by their alpha.
    QImage picture = m_image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (picture.width() > canvas.width() || picture.height() > canvas.height())
        picture = picture.scaled(canvas.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // A 44×32 picture in a 22×22 window was scaled to 22×16, so it lands at left 0 and top (22 -
    // 16) / 2 = 3.
    const int left = (canvas.width() - picture.width()) / 2;
    const int top = (canvas.height() - picture.height()) / 2;
    for (int y = 0; y < picture.height(); ++y)
        std::memcpy(canvas.scanLine(top + y) + left * 4, picture.constScanLine(y), size_t(picture.width()) * 4);
    // The server reads pixels in its own byte order.
    const bool serverLsb = xcb_get_setup(m_c)->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    // The orders differ only when this machine and the server's are of opposite kinds, as can
    // happen over a network.
    if (serverLsb != (QSysInfo::ByteOrder == QSysInfo::LittleEndian)) {
        for (int y = 0; y < canvas.height(); ++y) {
            auto *pixel = reinterpret_cast<quint32 *>(canvas.scanLine(y));
            for (int x = 0; x < canvas.width(); ++x)
                pixel[x] = qbswap(pixel[x]);
        }
    }

    ServerPicture made;
    made.imageKey = m_image.cacheKey();
    made.size = m_windowSize;
    made.pixmap = xcb_generate_id(m_c);
    // The depth is 32 whatever the window's depth, to keep the alpha; the window only tells the
    // server which screen the pixmap is for.
    xcb_create_pixmap(m_c, 32, made.pixmap, m_window, uint16_t(canvas.width()), uint16_t(canvas.height()));
    // Made with the first pixmap and reused for the later ones, which share its root and depth.
    if (!m_gc) {
        m_gc = xcb_generate_id(m_c);
        xcb_create_gc(m_c, m_gc, made.pixmap, 0, nullptr);
    }
    // In strips that fit one request.
    const qsizetype rowBytes = canvas.bytesPerLine();
    // The limit counts 4-byte units, and 64 bytes are set aside for the request's header. A limit
    // of 65535 leaves 262076 bytes: with rows of 192 bytes (48 pixels) that is 1364 rows, so an
    // icon goes up in one request.
    const qsizetype room = qsizetype(xcb_get_maximum_request_length(m_c)) * 4 - 64;
    // At least one row, or the loop below would never advance.
    const int rowsPerRequest = int(qMax<qsizetype>(1, room / rowBytes));
    for (int y = 0; y < canvas.height(); y += rowsPerRequest) {
        const int rows = qMin(rowsPerRequest, canvas.height() - y);
        xcb_put_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, made.pixmap, m_gc, uint16_t(canvas.width()), uint16_t(rows), 0,
            int16_t(y), 0, 32, uint32_t(rowBytes * rows), canvas.constScanLine(y));
    }
    made.picture = xcb_generate_id(m_c);
    xcb_render_create_picture(m_c, made.picture, made.pixmap, m_argb32, 0, nullptr);
    ++m_uploads;
    // The order is that of uploading: a picture found in the cache does not move to the back, so a
    // frequently used one can still be the next to go.
    if (m_pictures.size() >= picturesKept) {
        const ServerPicture oldest = m_pictures.takeFirst();
        xcb_render_free_picture(m_c, oldest.picture);
        xcb_free_pixmap(m_c, oldest.pixmap);
    }
    m_pictures.append(made);
    return made.picture;
}

void TrayIconX11::draw()
{
    if (!m_window || !m_docked || m_image.isNull() || m_windowSize.isEmpty() || xcb_connection_has_error(m_c))
        return;
    const xcb_render_picture_t picture = serverPicture();
    // A width and height of 0 mean up to the window's edges. Without clearing, OVER would pile
    // translucent pixels onto the previous picture. The first 0 asks for no Expose events, which
    // would call draw() again without end.
    xcb_clear_area(m_c, 0, m_window, 0, 0, 0, 0);
    xcb_render_composite(m_c, XCB_RENDER_PICT_OP_OVER, picture, XCB_NONE, m_windowPicture, 0, 0, 0, 0, 0, 0,
        uint16_t(m_windowSize.width()), uint16_t(m_windowSize.height()));
    xcb_flush(m_c);
}

void TrayIconX11::scheduleRead()
{
    // Waiting for a reply may have queued events where the notifier cannot see them.
    if (m_readScheduled)
        return;
    m_readScheduled = true;
    // Queued, not called at once: handling an event can drop the window, which must not happen
    // while dock() is still working with it.
    QMetaObject::invokeMethod(this, &TrayIconX11::readEvents, Qt::QueuedConnection);
}

void TrayIconX11::readEvents()
{
    // Cleared before the loop, because an event handled there may call dock(), which has to be
    // able to schedule another read.
    m_readScheduled = false;
    // Takes what has arrived without waiting. Each event is malloc'd by xcb and freed here.
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_c)) {
        handle(event);
        std::free(event);
    }
    // A closed connection's descriptor stays readable, so the notifier would fire over and over.
    if (xcb_connection_has_error(m_c) && m_notifier)
        m_notifier->setEnabled(false);
}

void TrayIconX11::handle(const xcb_generic_event_t *event)
{
    // The top bit marks events sent by another client, such as the tray's MANAGER message: 161 &
    // 0x7f gives 33, a ClientMessage. Errors arrive as type 0 and end in the default case.
    switch (event->response_type & 0x7f) {
    case XCB_EXPOSE: {
        const auto *expose = reinterpret_cast<const xcb_expose_event_t *>(event);
        // Exposed areas come in series, with count telling how many follow. As draw() repaints the
        // whole window, the last one is enough.
        if (expose->window == m_window && expose->count == 0)
            draw();
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto *configure = reinterpret_cast<const xcb_configure_notify_event_t *>(event);
        if (configure->window != m_window)
            break;
        const QSize size(configure->width, configure->height);
        // A mere move keeps the size and needs nothing. After a resize the kept pictures no longer
        // fit, so they are freed and the current one is made again.
        if (size != m_windowSize) {
            m_windowSize = size;
            freePictures();
            draw();
        }
        break;
    }
    case XCB_REPARENT_NOTIFY: {
        const auto *reparent = reinterpret_cast<const xcb_reparent_notify_event_t *>(event);
        if (reparent->window != m_window)
            break;
        if (reparent->parent != m_screen->root) {
            // Nothing is drawn yet; the Expose that follows the tray's mapping of the window does
            // that.
            m_docked = true;
            break;
        }
        // Back on the root: the tray went away and its save set left the window there, mapped,
        // where the window manager would frame it as a window of its own. It goes; the next
        // tray gets a new one.
        forgetWindow();
        xcb_flush(m_c);
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto *destroy = reinterpret_cast<const xcb_destroy_notify_event_t *>(event);
        if (destroy->window == m_window) {
            // Gone with the tray's embedder, and every resource on it with it.
            m_window = 0;
            // Zeroed first so that forgetWindow() sends no requests for ids that no longer exist,
            // while it still frees the pictures, graphics context and colormap.
            m_windowPicture = 0;
            forgetWindow();
        } else if (destroy->window == m_trayOwner) {
            // m_wanted stays set, so the next tray's MANAGER message docks the item again.
            m_trayOwner = 0;
            forgetWindow();
            xcb_flush(m_c);
        }
        break;
    }
    case XCB_CLIENT_MESSAGE: {
        const auto *message = reinterpret_cast<const xcb_client_message_event_t *>(event);
        // MANAGER messages announce owners of other selections as well; the second value names the
        // selection, and just this screen's tray counts.
        if (message->type == m_manager && message->format == 32 && message->data.data32[1] == m_traySelection
            && m_wanted)
            dock();
        break;
    }
    case XCB_BUTTON_PRESS: {
        const auto *press = reinterpret_cast<const xcb_button_press_event_t *>(event);
        if (press->event != m_window)
            break;
        hideToolTip();
        const QPoint at = toLogical(QPoint(press->root_x, press->root_y));
        // Other buttons, the wheel's among them, only take the tool tip down.
        if (press->detail == XCB_BUTTON_INDEX_1)
            emit activated(at);
        else if (press->detail == XCB_BUTTON_INDEX_3)
            emit contextMenuRequested(at);
        break;
    }
    case XCB_ENTER_NOTIFY: {
        const auto *enter = reinterpret_cast<const xcb_enter_notify_event_t *>(event);
        if (enter->event != m_window)
            break;
        // Stored in X's pixels and converted when the tool tip is shown.
        m_pointer = QPoint(enter->root_x, enter->root_y);
        m_toolTipTimer->start();
        break;
    }
    case XCB_LEAVE_NOTIFY: {
        const auto *leave = reinterpret_cast<const xcb_leave_notify_event_t *>(event);
        if (leave->event != m_window)
            break;
        hideToolTip();
        break;
    }
    default:
        break;
    }
}

QPoint TrayIconX11::toLogical(QPoint native) const
{
    // Qt keeps each screen's corner where X has it and scales the rest by the screen's ratio.
    // Without a GUI application Qt knows no screens: X's pixels are the only coordinates.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        for (QScreen *screen : QGuiApplication::screens()) {
            const QRect logical = screen->geometry();
            const qreal ratio = screen->devicePixelRatio();
            // A screen at (1920, 0) with a logical size of 1280×720 and ratio 1.5 covers 1920×1080
            // X pixels. The point (2220, 150) is (300, 150) into it, which becomes (200, 100), so
            // the result is (2120, 100).
            const QRect nativeRect(logical.topLeft(), logical.size() * ratio);
            if (nativeRect.contains(native)) {
                const QPoint offset = native - logical.topLeft();
                return logical.topLeft() + QPoint(qRound(offset.x() / ratio), qRound(offset.y() / ratio));
            }
        }
    }
    // A point on none of the screens is returned unchanged.
    return native;
}

std::optional<QRect> TrayIconX11::geometry() const
{
    if (!m_window || !m_docked || xcb_connection_has_error(m_c))
        return std::nullopt;
    // Asks the server on every call, since the tray can move its own windows without this one
    // hearing of it.
    XReply<xcb_translate_coordinates_reply_t> place(xcb_translate_coordinates_reply(
        m_c, xcb_translate_coordinates(m_c, m_window, m_screen->root, 0, 0), nullptr));
    const_cast<TrayIconX11 *>(this)->scheduleRead();
    if (!place)
        return std::nullopt;
    const QPoint topLeft = toLogical(QPoint(place->dst_x, place->dst_y));
    // The corner is the last pixel inside, as QRect counts it: a 24-pixel window at x = 100 ends
    // at 123. Both corners are converted, so the size is scaled along with the position.
    const QPoint bottomRight
        = toLogical(QPoint(place->dst_x + m_windowSize.width() - 1, place->dst_y + m_windowSize.height() - 1));
    return QRect(topLeft, bottomRight);
}
