#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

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

// Like finishesWithoutWriter, but `work` runs on the calling thread, as pictures and widgets
// must; the watchdog is the other thread, and it opens every one of `pipes` for writing. No
// pipes is for work that has no pipe to wait on: the answer still says whether it finished in
// time.
inline bool finishesHere(const QStringList &pipes, const std::function<void()> &work, int ms = 5000)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    std::atomic<bool> late = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return done; }))
            return;
        late = true;
        QList<QByteArray> names;
        for (const QString &pipe : pipes)
            names << QFile::encodeName(pipe);
        while (!changed.wait_for(lock, std::chrono::milliseconds(10), [&] { return done; })) {
            if (names.isEmpty())
                continue;
            lock.unlock();
            for (const QByteArray &name : names) {
                const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0)
                    ::close(fd);
            }
            lock.lock();
        }
    });
    work();
    {
        const std::lock_guard lock(mutex);
        done = true;
    }
    changed.notify_all();
    watchdog.join();
    return !late;
}

// The same for one pipe; an empty `pipe` for none.
inline bool finishesHere(const QString &pipe, const std::function<void()> &work, int ms = 5000)
{
    return finishesHere(pipe.isEmpty() ? QStringList() : QStringList { pipe }, work, ms);
}

// Watches named pipes while it lives: whether anything opened one for reading. A reader of a
// pipe waits for a writer, so a helper that opens it and is killed at its budget's end looks
// like a refusal from outside; the watch tells them apart. It tries a non-blocking writer on each
// every millisecond or so, which only opens while a reader is there (and lets that reader go on,
// with an empty file to read).
class PipeWatch
{
public:
    explicit PipeWatch(const QStringList &pipes)
    {
        for (const QString &pipe : pipes)
            m_names << QFile::encodeName(pipe);
        m_thread = std::thread([this] {
            while (!m_stop) {
                for (const QByteArray &name : std::as_const(m_names)) {
                    const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                    if (fd >= 0) {
                        m_opened = true;
                        ::close(fd);
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    explicit PipeWatch(const QString &pipe)
        : PipeWatch(QStringList { pipe })
    { }
    ~PipeWatch()
    {
        m_stop = true;
        m_thread.join();
    }
    PipeWatch(const PipeWatch &) = delete;
    PipeWatch &operator=(const PipeWatch &) = delete;

    bool opened() const { return m_opened; }

private:
    QList<QByteArray> m_names;
    std::atomic<bool> m_stop = false;
    std::atomic<bool> m_opened = false;
    std::thread m_thread;
};

// Makes `path` a sparse file one byte larger than `limit`: too large, at no cost on the disk.
inline bool makeOversized(const QString &path, qint64 limit, const QByteArray &start = {})
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(start) != start.size())
        return false;
    return file.resize(limit + 1);
}

// What another program may leave where Zy expects a file it reads.
enum class Kind { pipe, linkToPipe, device, folder, oversized };

// Every kind with the name of its table row.
inline QList<QPair<QByteArray, Kind>> kinds()
{
    return { { "named pipe", Kind::pipe }, { "link to a named pipe", Kind::linkToPipe },
        { "link to /dev/zero", Kind::device }, { "folder", Kind::folder }, { "one byte too large", Kind::oversized } };
}

// One row per kind, in a column "kind" of the current table.
inline void addKindRows()
{
    QTest::addColumn<Kind>("kind");
    for (const auto &[name, kind] : kinds())
        QTest::newRow(name.constData()) << kind;
}

// Puts a thing of that kind at `path`. `*pipe` is the pipe a reader could wait on (for
// finishesHere), empty for the other kinds; an oversized file starts with `start`.
inline bool place(Kind kind, const QString &path, qint64 limit, QString *pipe, const QByteArray &start = {})
{
    pipe->clear();
    switch (kind) {
    case Kind::pipe:
        *pipe = path;
        return makePipe(path);
    case Kind::linkToPipe:
        *pipe = path + QStringLiteral(".pipe");
        return makePipe(*pipe) && QFile::link(*pipe, path);
    case Kind::device:
        return QFile::link(QStringLiteral("/dev/zero"), path);
    case Kind::folder:
        return QDir().mkpath(path);
    case Kind::oversized:
        return makeOversized(path, limit, start);
    }
    return false;
}

} // namespace SpecialFiles

Q_DECLARE_METATYPE(SpecialFiles::Kind)
