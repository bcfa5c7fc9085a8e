#pragma once

#include <QProcessEnvironment>
#include <QString>

// One Zy per data folder, whatever the session bus can say: a lock file held with flock for the
// life of the object. The kernel lets go of it when the process ends, however it ends, so a crash
// never leaves a stale lock behind.
class InstanceLock
{
public:
    enum class Result {
        held, // this object holds the lock
        heldElsewhere, // another process (or another InstanceLock) holds it
        failed // the file cannot be made or locked (error() says why): nothing can be told
    };

    explicit InstanceLock(QString path);
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    const QString &path() const { return m_path; }
    // Takes the lock without waiting. Holding it already answers held.
    Result acquire();
    bool isHeld() const { return m_fd >= 0; }
    void release();
    // The same, waiting at most `ms` for it: the close is a call on the disk (a network disk
    // flushes the file), so it is made on a thread of its own, which finishes it alone when the
    // wait is over. True when the lock is gone.
    bool releaseWithin(int ms);
    // Why the last acquire() failed, in a few words ("Is a directory"); empty otherwise.
    const QString &error() const { return m_error; }

    // "zy.lock" in the data folder ($XDG_DATA_HOME/Zy, else ~/.local/share/Zy), which is made
    // (0700) when missing.
    static QString defaultPath(const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

private:
    QString m_path;
    QString m_error;
    int m_fd = -1;
};
