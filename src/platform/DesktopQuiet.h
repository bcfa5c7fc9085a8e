#pragma once

#include <QObject>

#include <memory>
#include <optional>

// Whether the desktop's Do Not Disturb is on. Read without waiting: the first answer comes
// some time after the object is made (ready()), and later changes are announced.
class DesktopQuiet : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~DesktopQuiet() override = default;

    // On, off, or none when nothing the desktop offers could be read.
    virtual std::optional<bool> quiet() const = 0;
    // Whether the first reading has come back (its answer may still be none).
    virtual bool isReady() const = 0;

    // Reads GNOME's banner switch through the settings portal (else gsettings) and KDE's
    // notification inhibition through the notification server.
    static std::unique_ptr<DesktopQuiet> create();

signals:
    // The first reading came back; emitted once.
    void ready();
    // quiet() changed after the first reading.
    void quietChanged();
};
