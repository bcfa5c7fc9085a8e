#pragma once

#include "platform/StatusIcon.h"

#include <QImage>
#include <QList>
#include <QSize>

#include <xcb/render.h>
#include <xcb/xcb.h>

class QSocketNotifier;
class QTimer;

// The tray item for X11 desktops without a StatusNotifierItem host: a small window docked into
// the panel's system tray (the freedesktop system tray protocol, over XEmbed), on an X connection
// of its own. Each picture goes to the server once and stays there, so showing another one (the
// eyes shutting in a blink and opening again) is two small requests: no painting on our side and
// no waiting for the server. The tray gives the window a square; the picture keeps its
// proportions inside it, centred, and is never made larger than it is. A tray that goes away
// and comes back (a panel restarted) gets the item again.
class TrayIconX11 : public StatusIcon
{
    Q_OBJECT

public:
    // Null without an X display, or when the server lacks the RENDER extension.
    static std::unique_ptr<TrayIconX11> create(QObject *parent = nullptr);
    ~TrayIconX11() override;

    void setImage(const QImage &image) override;
    // The tray has no room for text.
    void setLabel(const QString &) override { }
    bool supportsLabel() const override { return false; }
    void setToolTip(const QString &title, const QString &description) override;
    void show() override;
    bool isShown() const override;
    std::optional<QRect> geometry() const override;

    // The item's window (0 before show()) and whether a tray holds it now.
    quint32 window() const { return m_window; }
    bool isDocked() const { return m_docked; }
    // How many pictures were sent to the server so far.
    int uploads() const { return m_uploads; }
    // The tool tip as shown: rich text, empty for none.
    QString toolTip() const;

private:
    TrayIconX11(xcb_connection_t *connection, int screenNumber, QObject *parent);
    bool setUp();
    void dock();
    void makeWindow(xcb_visualid_t visual, quint8 depth);
    void forgetWindow();
    void scheduleRead();
    void readEvents();
    void handle(const xcb_generic_event_t *event);
    void draw();
    void freePictures();
    // The picture at the window's size on the server, sent there first if need be.
    xcb_render_picture_t serverPicture();
    xcb_render_pictformat_t formatOf(xcb_visualid_t visual) const;
    QPoint toLogical(QPoint native) const;

    struct ServerPicture
    {
        qint64 imageKey = 0;
        QSize size;
        xcb_pixmap_t pixmap = 0;
        xcb_render_picture_t picture = 0;
    };

    xcb_connection_t *m_c = nullptr;
    int m_screenNumber = 0;
    xcb_screen_t *m_screen = nullptr;
    QSocketNotifier *m_notifier = nullptr;
    bool m_readScheduled = false;

    xcb_atom_t m_traySelection = 0;
    xcb_atom_t m_opcode = 0;
    xcb_atom_t m_trayVisual = 0;
    xcb_atom_t m_xembedInfo = 0;
    xcb_atom_t m_manager = 0;
    xcb_atom_t m_netWmName = 0;
    xcb_atom_t m_utf8String = 0;
    xcb_atom_t m_netWmPid = 0;
    xcb_render_query_pict_formats_reply_t *m_formats = nullptr;
    xcb_render_pictformat_t m_argb32 = 0;

    bool m_wanted = false;
    bool m_docked = false;
    xcb_window_t m_trayOwner = 0;
    xcb_window_t m_window = 0;
    xcb_visualid_t m_visual = 0;
    xcb_colormap_t m_colormap = 0;
    xcb_render_picture_t m_windowPicture = 0;
    xcb_gcontext_t m_gc = 0; // for depth-32 pixmaps, made with the first one
    QSize m_windowSize;

    QImage m_image;
    QList<ServerPicture> m_pictures; // newest last
    int m_uploads = 0;

    void showToolTip();
    void hideToolTip();

    QString m_toolTipTitle;
    QString m_toolTipDescription;
    QTimer *m_toolTipTimer = nullptr;
    // Shown under the pointer now: a new text replaces it at once, so the timer in it runs.
    bool m_toolTipShowing = false;
    QPoint m_pointer; // native, where the pointer came in
};
