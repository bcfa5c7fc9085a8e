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
#include <functional>
#include <future>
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

// Watches named pipes while it lives: whether a reader waited on one. Opening a named pipe for
// reading, unless without blocking, waits for a writer, and the kernel says so of the waiting
// thread (its wait channel is wait_for_partner). Every few milliseconds the watch looks at every
// thread of this process and of the processes it started; when one waits so, it was a reader
// that took a pipe for a file, and the pipes are opened for writing and closed again to let it
// go on (with an empty file to read), so that a failing test fails instead of hanging the suite.
// A reader that opens the pipe without blocking and lets it go waits for nothing, and how long
// the work takes tells nothing: a slow machine is no reader at the pipe.
class ReaderWatch
{
public:
    explicit ReaderWatch(const QStringList &pipes)
    {
        for (const QString &pipe : pipes)
            m_pipes << QFile::encodeName(pipe);
        if (!m_pipes.isEmpty())
            m_thread = std::thread([this] { watch(); });
    }
    ~ReaderWatch() { stop(); }
    ReaderWatch(const ReaderWatch &) = delete;
    ReaderWatch &operator=(const ReaderWatch &) = delete;

    // Ends the watch and answers whether a reader waited.
    bool stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_waited;
    }

    // Whether a thread of this process, or of a process it started (and so on), waits in opening
    // a named pipe for a writer.
    static bool readerWaiting()
    {
        QList<QByteArray> processes { QByteArray::number(::getpid()) };
        for (qsizetype i = 0; i < processes.size(); ++i) {
            const QByteArray tasks = "/proc/" + processes.at(i) + "/task";
            const QStringList threads = QDir(QString::fromLatin1(tasks)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            for (const QString &thread : threads) {
                const QByteArray task = tasks + '/' + thread.toLatin1();
                if (read(task + "/wchan") == "wait_for_partner")
                    return true;
                for (const QByteArray &child : read(task + "/children").split(' ')) {
                    if (!child.isEmpty())
                        processes << child;
                }
            }
        }
        return false;
    }

private:
    static QByteArray read(const QByteArray &path)
    {
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return {};
        char text[4096];
        const ssize_t n = ::read(fd, text, sizeof text);
        ::close(fd);
        return n > 0 ? QByteArray(text, n).trimmed() : QByteArray();
    }

    void watch()
    {
        while (!m_stop) {
            if (readerWaiting()) {
                m_waited = true;
                letGo();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // A writer opened and closed again lets every reader waiting on the pipe go on. Only a pipe is
    // opened: the path may be any other kind of file, which a writer would change or seem to.
    void letGo() const
    {
        for (const QByteArray &name : m_pipes) {
            struct stat info = {};
            if (::stat(name.constData(), &info) != 0 || !S_ISFIFO(info.st_mode))
                continue;
            const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        }
    }

    QList<QByteArray> m_pipes;
    std::atomic<bool> m_stop = false;
    bool m_waited = false;
    std::thread m_thread;
};

// Runs `work` on a thread of its own and answers whether it finished without waiting on the pipe
// (see ReaderWatch): a reader at the pipe is let go at once, so a failing test fails instead of
// hanging the suite.
inline bool finishesWithoutWriter(const QString &pipe, const std::function<void()> &work)
{
    ReaderWatch watch({ pipe });
    std::async(std::launch::async, work).get();
    return !watch.stop();
}

// Like finishesWithoutWriter, but `work` runs on the calling thread, as pictures and widgets
// must, while the watch looks at every one of `pipes`.
inline bool finishesHere(const QStringList &pipes, const std::function<void()> &work)
{
    ReaderWatch watch(pipes);
    work();
    return !watch.stop();
}

// The same for one pipe; an empty `pipe` for none, where only the work's own checks count.
inline bool finishesHere(const QString &pipe, const std::function<void()> &work)
{
    return finishesHere(pipe.isEmpty() ? QStringList() : QStringList { pipe }, work);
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
