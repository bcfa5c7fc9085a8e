#include "platform/linux/InstanceLock.h"

#include "platform/RegularFile.h"
#include "platform/XdgFolders.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

InstanceLock::InstanceLock(QString path)
    : m_path(std::move(path))
{ }

InstanceLock::~InstanceLock()
{
    release();
}

InstanceLock::Result InstanceLock::acquire()
{
    if (m_fd >= 0)
        return Result::held;
    m_error.clear();
    const QByteArray path = QFile::encodeName(m_path);
    // Not inherited by programs Zy starts, so a child never keeps the lock after Zy is gone.
    // Without blocking and without following a link: only a plain file of our own is a lock.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        // O_NOFOLLOW refuses a link with ELOOP, whose own text would puzzle.
        m_error = errno == ELOOP ? QStringLiteral("it is a symbolic link") : qt_error_string(errno);
        return Result::failed;
    }
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        m_error = QStringLiteral("it is not a regular file");
        return Result::failed;
    }
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return Result::heldElsewhere;
        m_error = qt_error_string(error);
        return Result::failed;
    }
    m_fd = fd;
    // The holder's pid, for a person looking at the file; nothing reads it back.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    const bool noted = ::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.constData(), size_t(pid.size()), 0) == pid.size();
    Q_UNUSED(noted);
    return Result::held;
}

void InstanceLock::release()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);
    m_fd = -1;
}

bool InstanceLock::releaseWithin(int ms)
{
    if (m_fd < 0)
        return true;
    struct Closing
    {
        std::mutex mutex;
        std::condition_variable done;
        bool closed = false;
    };
    const auto closing = std::make_shared<Closing>();
    std::thread([closing, fd = std::exchange(m_fd, -1)] {
        ::close(fd);
        const std::lock_guard lock(closing->mutex);
        closing->closed = true;
        closing->done.notify_all();
    }).detach();
    std::unique_lock lock(closing->mutex);
    return closing->done.wait_for(lock, std::chrono::milliseconds(std::max(0, ms)), [&] { return closing->closed; });
}

QString InstanceLock::defaultPath(const QProcessEnvironment &environment)
{
    // Beside the data it guards: two launches that would write the same files find the same
    // lock, whatever runtime folder or bus each one was given.
    const QString folder = XdgFolders::dataHome(environment) + QStringLiteral("/Zy");
    RegularFile::makePrivateFolder(folder);
    return folder + QStringLiteral("/zy.lock");
}
