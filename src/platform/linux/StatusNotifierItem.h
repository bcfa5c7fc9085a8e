#pragma once

#include "platform/StatusIcon.h"

#include <QByteArray>
#include <QList>
#include <QPointer>

#include <memory>

class DBusMenuExporter;
class QDBusServiceWatcher;
class QMenu;
class StatusNotifierItemAdaptor;

// The tray item as a StatusNotifierItem on the session bus: the service
// "org.kde.StatusNotifierItem-<pid>-<n>" serves "/StatusNotifierItem", and the desktop's
// org.kde.StatusNotifierWatcher is told about it (again whenever a new watcher appears). The
// context menu given to it is served at "/MenuBar" over dbusmenu, so the host draws it like its
// other items' menus; a host that calls ContextMenu(x, y) instead gets Zy's own pop-up. The label
// goes out as the Ayatana extension that GNOME's and Ubuntu's hosts show.
class StatusNotifierItem : public StatusIcon
{
    Q_OBJECT

public:
    // On the session bus, or on the bus at `busAddress` on a connection of its own.
    explicit StatusNotifierItem(const QString &busAddress = {}, QObject *parent = nullptr);
    ~StatusNotifierItem() override;

    void setImage(const QImage &image) override;
    void setLabel(const QString &label) override;
    bool supportsLabel() const override { return true; }
    void setToolTip(const QString &title, const QString &description) override;
    void show() override;
    bool isShown() const override { return m_shown; }
    // The protocol never tells where the item is; the clicks carry the place instead.
    std::optional<QRect> geometry() const override { return std::nullopt; }
    void setContextMenu(QMenu *menu) override;

    QString serviceName() const { return m_serviceName; }

    // One picture as the protocol carries it: ARGB32, each pixel in network byte order.
    struct Pixmap
    {
        int width = 0;
        int height = 0;
        QByteArray argb;
        friend bool operator==(const Pixmap &, const Pixmap &) = default;
    };
    // The image at its own pixel size and, when it was drawn for a denser screen, a copy at 1×,
    // so that every host finds a size to pick.
    static QList<Pixmap> pixmapsFor(const QImage &image);
    // The text that reserves the label's width: every digit written as "0", so that a running
    // timer never makes the item wider or narrower.
    static QString labelGuide(const QString &label);

    // Whether the bus has a watcher with a host that shows items. Waits at most
    // hostCheckTimeoutMs for the answer.
    static bool hostAvailable(const QString &busAddress = {});
    static constexpr int hostCheckTimeoutMs = 300;

    static const QString watcherService;
    static const QString objectPath;
    static const QString menuPath;

private:
    friend class StatusNotifierItemAdaptor;

    void registerWithWatcher();
    void exportMenu();

    QString m_connectionName;
    QString m_serviceName;
    StatusNotifierItemAdaptor *m_adaptor = nullptr;
    // Tells of a new watcher (a panel that restarted).
    QPointer<QDBusServiceWatcher> m_watcherWatch;
    bool m_shown = false;
    bool m_exported = false;
    QPointer<QMenu> m_menu;
    std::unique_ptr<DBusMenuExporter> m_menuExporter;
    QImage m_image;
    QList<Pixmap> m_pixmaps;
    QString m_label;
    QString m_toolTipTitle;
    QString m_toolTipDescription;
    // NewToolTip went out and no host has read the tool tip since.
    bool m_toolTipAnnounced = false;
};
