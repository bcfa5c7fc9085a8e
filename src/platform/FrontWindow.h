#pragma once

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>

#include <optional>

// What is known about the active window at one moment. Every text here comes from another
// program: it is plain, untrusted text for display and matching, never a command.
struct FrontWindowInfo
{
    quint64 windowId = 0; // 0: no active window
    QString appId; // the desktop-file id ("org.gnome.Terminal", "firefox"); empty when unknown
    QString appName; // the application's display name; empty when unknown
    qint32 pid = 0; // 0 when unknown
    std::optional<QString> title; // absent when not read or empty
    std::optional<QString> documentPath; // absent unless the window names its document
    // The window's outer rectangle, decorations included, in screen coordinates with the
    // origin at the top left of the screen (y grows downwards). The X11 poll leaves it out, as
    // it would cost two requests every second that nothing reads; appFrame() reads one on demand.
    std::optional<QRect> frame;

    bool operator==(const FrontWindowInfo &) const = default;
};

// The window in front, the application it belongs to, and moving between windows.
class FrontWindow : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~FrontWindow() override = default;

    // Reads the active window now; never blocks for long. No active window, or one that is
    // gone by the time it is read, gives windowId 0; a field that cannot be read stays empty.
    virtual FrontWindowInfo current() = 0;

    // The frame of the front application's first window, from the top of the stack down, that
    // is shown, is an ordinary window (not a dock, panel, menu or desktop) and is wider than
    // 80 and taller than 60. Top-left origin, as in FrontWindowInfo::frame.
    virtual std::optional<QRect> appFrame() = 0;

    // The managed top-level windows in stacking order, bottom first.
    virtual QList<quint64> clientList() = 0;

    // Brings one window to the front. With a pid other than 0 the window must still belong to
    // that process. Returns whether the request was made.
    virtual bool raise(quint64 windowId, qint32 pid = 0) = 0;

    // Brings the topmost window of an application to the front. Returns whether it found one.
    virtual bool activateApp(const QString &appId, qint32 pid) = 0;

signals:
    // Another window became active (never for "no window").
    void activeWindowChanged(quint64 windowId, const QString &appId, qint32 pid);
    // A window of another application than the last one became active: one application switch.
    void applicationActivated(const QString &appId, qint32 pid);
};
