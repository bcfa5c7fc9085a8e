#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Whether Zy starts when the user logs in. The system holds this, not the settings: a change
// made here survives Zy quitting, and the state is read afresh each time it is asked for.
class LoginItem : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~LoginItem() override = default;

    // On when Zy is set to start at login now.
    virtual bool isEnabled() const = 0;
    // Turns starting at login on or off. Absent on success, else what went wrong, in words for
    // the user.
    virtual std::optional<QString> setEnabled(bool enabled) = 0;

    // The same two for a thread that must not wait on the disk (the main thread): the state is
    // in a file of the user's, on a disk that may be slow (a home on NFS or sshfs). Each asks on
    // another thread and hands the answer to `done` on `context`'s thread, whenever it comes;
    // nothing is handed over once `context` is gone. Two changes asked at once may be made in
    // either order: ask the next when the last has answered. A reading that could not be made
    // (too much work waiting for the disk) answers nothing, a change that could not be made a
    // failure.
    virtual void readEnabled(QObject *context, std::function<void(std::optional<bool> enabled)> done) = 0;
    virtual void changeEnabled(
        bool enabled, QObject *context, std::function<void(const std::optional<QString> &failure)> done)
        = 0;

    // The desktop's autostart entry for this program.
    static std::unique_ptr<LoginItem> create(QObject *parent = nullptr);
};
