#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

// One application with an ordinary window on screen now. Both texts come from the window's
// owner or its desktop entry: plain text for display, never a command.
struct OpenApplication
{
    QString appId; // the desktop-file id, as the activity sensing names the application
    QString name; // its display name; empty when nothing names it

    bool operator==(const OpenApplication &) const = default;
};

// The applications whose ordinary windows are open now, for offering them in a list.
class OpenApplications : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~OpenApplications() override = default;

    // In the window manager's order, one entry per window (duplicates left to the caller);
    // desktops, docks and panels left out. Empty where windows cannot be read.
    virtual QList<OpenApplication> list() = 0;

    // The X11 client list, resolved the way the front window is.
    static std::unique_ptr<OpenApplications> create(QObject *parent = nullptr);
};
