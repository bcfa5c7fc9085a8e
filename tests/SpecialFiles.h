#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <chrono>
#include <functional>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Helpers for tests that put something other than a regular file where Zy expects one.
namespace SpecialFiles {

inline bool makePipe(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// Runs `work` on a thread of its own and answers whether it finished within the time while
// nobody writes to the pipe. When it still waits, the pipe is opened for writing and closed
// again until `work` lets go, so a failing test fails instead of hanging the suite.
inline bool finishesWithoutWriter(const QString &pipe, const std::function<void()> &work, int ms = 5000)
{
    auto done = std::async(std::launch::async, work);
    if (done.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready) {
        done.get();
        return true;
    }
    const QByteArray name = QFile::encodeName(pipe);
    while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
    }
    done.get();
    return false;
}

} // namespace SpecialFiles
