#pragma once

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>

class QMenu;

// The program's item in the desktop's tray or panel: a StatusNotifierItem on the session bus
// when the desktop has a host for one, and an XEmbed tray icon otherwise.
class StatusIcon : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~StatusIcon() override = default;

    // The picture, with its devicePixelRatio set; not square in general.
    virtual void setImage(const QImage &image) = 0;
    // Text beside the picture (the timer); empty for none. Only some hosts show it.
    virtual void setLabel(const QString &label) = 0;
    virtual bool supportsLabel() const = 0;
    // The title and the longer description the host shows on hover or reads out.
    virtual void setToolTip(const QString &title, const QString &description) = 0;
    // Puts the item on the panel.
    virtual void show() = 0;
    virtual bool isShown() const = 0;
    // The item's place on screen when the host tells it.
    virtual std::optional<QRect> geometry() const = 0;
    // The context menu, for hosts that draw it themselves; the others ask for it with
    // contextMenuRequested. Kept by its owner, who fills it in on aboutToShow; given before show().
    virtual void setContextMenu(QMenu *menu) { Q_UNUSED(menu); }

    // The real item of this desktop: a StatusNotifierItem when a watcher with a host is on the
    // session bus, else a tray icon.
    static std::unique_ptr<StatusIcon> create();

signals:
    // A primary click. The point is where the host says it happened, in screen coordinates; a
    // null point when it did not say.
    void activated(QPoint at);
    // A secondary click: the host asks for the context menu at that point (null when unknown).
    void contextMenuRequested(QPoint at);
};
