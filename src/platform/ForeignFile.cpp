#include "platform/ForeignFile.h"

#include "platform/RegularFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFuture>
#include <QFutureWatcher>
#include <QPromise>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ForeignFile {

namespace {

// How the threads below tell `context`'s thread that they have news: each poke queues a look
// there, through Qt's own thread-safe futures, and nothing reaches a context that is gone.
struct Pokes
{
    std::mutex mutex;
    QPromise<int> promise;

    void poke()
    {
        const std::lock_guard lock(mutex);
        promise.addResult(0);
    }
};

// Calls `check` on `context`'s thread after each poke, and once more `ms` after the call with
// `late` set; once it answers true (as it must when late), nothing more is called.
std::shared_ptr<Pokes> watchPokes(QObject *context, int ms, std::function<bool(bool late)> check)
{
    auto pokes = std::make_shared<Pokes>();
    auto *watcher = new QFutureWatcher<int>(context);
    const auto over = std::make_shared<bool>(false);
    const auto run = [watcher, over, check = std::move(check)](bool late) {
        if (*over || !check(late))
            return;
        *over = true;
        watcher->deleteLater();
    };
    QObject::connect(watcher, &QFutureWatcher<int>::resultsReadyAt, watcher, [run] { run(false); });
    QObject::connect(watcher, &QFutureWatcher<int>::finished, watcher, [run] { run(false); });
    QTimer::singleShot(std::max(0, ms), watcher, [run] { run(true); });
    pokes->promise.start();
    watcher->setFuture(pokes->promise.future());
    return pokes;
}

// One kind of work, on a few threads of its own. A call a hung mount holds keeps its thread,
// so no more than `threadsPerKind` start however many calls come: the rest wait their turn, and
// beyond `waitingPerKind` of them a job is refused (told so, so that its answer still comes). A
// thread with nothing to do for a while ends. Never destroyed: its threads may outlive any
// owner, and the end of the process needs nothing of them.
class Worker
{
public:
    // Runs `job` when a thread is free; false when too many wait already (it never runs then).
    bool post(std::function<void()> job)
    {
        const std::lock_guard lock(m_mutex);
        if (m_queue.size() >= size_t(waitingPerKind))
            return false;
        m_queue.push_back(std::move(job));
        if (m_idle > 0)
            m_wake.notify_one();
        else if (m_threads < threadsPerKind) {
            ++m_threads;
            std::thread([this] { serve(); }).detach();
        }
        return true;
    }

    int threads()
    {
        const std::lock_guard lock(m_mutex);
        return m_threads;
    }

private:
    void serve()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (m_queue.empty()) {
                ++m_idle;
                const bool woken
                    = m_wake.wait_for(lock, std::chrono::milliseconds(idleEndMs), [this] { return !m_queue.empty(); });
                --m_idle;
                if (!woken) {
                    --m_threads;
                    return;
                }
            }
            std::function<void()> job = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            job();
            job = nullptr;
            lock.lock();
        }
    }

    // How long a thread with nothing to do waits for more before it ends.
    static constexpr int idleEndMs = 10000;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_queue;
    int m_threads = 0;
    int m_idle = 0;
};

// The kinds of work, each with its own threads: a hung read never holds up a look at a folder
// or a program's start, nor the other way round.
Worker &worker(Kind kind)
{
    static Worker *const workers = new Worker[3];
    return workers[int(kind)];
}

} // namespace

int threadsAt(Kind kind)
{
    return worker(kind).threads();
}

std::optional<QByteArray> readWithin(const QString &path, qint64 limit, int ms)
{
    // Shared with the reading thread, which may outlive the wait.
    struct Shared
    {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        bool abandoned = false;
        std::optional<QByteArray> bytes;
    };
    const auto shared = std::make_shared<Shared>();
    const bool posted = worker(Kind::reads).post([shared, path, limit] {
        {
            // Not read at all once nobody waits for it any more.
            const std::lock_guard lock(shared->mutex);
            if (shared->abandoned)
                return;
        }
        QByteArray bytes;
        const bool read = RegularFile::read(path, &bytes, limit) == RegularFile::Read::read;
        const std::lock_guard lock(shared->mutex);
        if (read)
            shared->bytes = std::move(bytes);
        shared->finished = true;
        shared->done.notify_all();
    });
    if (!posted)
        return std::nullopt;
    std::unique_lock lock(shared->mutex);
    if (!shared->done.wait_for(lock, std::chrono::milliseconds(std::max(0, ms)), [&] { return shared->finished; })) {
        shared->abandoned = true;
        return std::nullopt;
    }
    return std::move(shared->bytes);
}

void readAll(const QStringList &paths, qint64 limit, int ms, QObject *context,
    std::function<void(const QList<std::optional<QByteArray>> &)> done)
{
    // Shared with the reading thread, which may outlive the wait, and the context.
    struct Shared
    {
        std::mutex mutex;
        QList<std::optional<QByteArray>> files;
        bool finished = false;
        bool handedOver = false;
    };
    const auto shared = std::make_shared<Shared>();
    shared->files.resize(paths.size());
    const auto pokes = watchPokes(context, ms, [shared, done = std::move(done)](bool late) {
        QList<std::optional<QByteArray>> files;
        {
            const std::lock_guard lock(shared->mutex);
            if (!shared->finished && !late)
                return false;
            shared->handedOver = true;
            files = std::exchange(shared->files, {});
        }
        done(files);
        return true;
    });
    // Refused, the answer still comes when the time is up, with nothing read.
    worker(Kind::reads).post([shared, pokes, paths, limit] {
        for (qsizetype i = 0; i < paths.size(); ++i) {
            {
                const std::lock_guard lock(shared->mutex);
                if (shared->handedOver)
                    return;
            }
            QByteArray bytes;
            if (RegularFile::read(paths.at(i), &bytes, limit) != RegularFile::Read::read)
                continue;
            const std::lock_guard lock(shared->mutex);
            if (shared->handedOver)
                return;
            shared->files[i] = std::move(bytes);
        }
        {
            const std::lock_guard lock(shared->mutex);
            shared->finished = true;
        }
        pokes->poke();
    });
}

void firstAnsweringFolder(std::function<QStringList()> folders, int answerMs, int ms, QObject *context,
    std::function<void(const QString &)> done)
{
    enum class Look { pending, answered, unanswered };
    struct Shared
    {
        std::mutex mutex;
        bool listed = false;
        bool answered = false; // nothing looked at from then on matters
        QStringList folders;
        QList<Look> looks;
    };
    const auto shared = std::make_shared<Shared>();
    const auto pokes = watchPokes(context, ms, [shared, done = std::move(done)](bool late) {
        QString found;
        {
            const std::lock_guard lock(shared->mutex);
            if (!shared->listed && !late)
                return false;
            shared->answered = late;
            // The first in order that answered; one still being looked at holds the answer
            // until the time is up.
            for (qsizetype i = 0; i < shared->looks.size() && found.isEmpty(); ++i) {
                if (shared->looks.at(i) == Look::pending && !late)
                    return false;
                if (shared->looks.at(i) == Look::answered)
                    found = shared->folders.at(i);
            }
        }
        done(found);
        return true;
    });
    // Each folder is a job of its own: one the disk holds does not hold the others while the
    // worker has threads to spare. Refused, the answer still comes when the time is up.
    worker(Kind::looks).post([shared, pokes, folders = std::move(folders), answerMs] {
        QStringList list = folders();
        list.removeAll(QString());
        {
            const std::lock_guard lock(shared->mutex);
            shared->folders = list;
            shared->looks = QList<Look>(list.size(), Look::pending);
            shared->listed = true;
        }
        pokes->poke();
        for (qsizetype i = 0; i < list.size(); ++i) {
            worker(Kind::looks).post([shared, pokes, i, folder = list.at(i), answerMs] {
                {
                    const std::lock_guard lock(shared->mutex);
                    if (shared->answered)
                        return;
                }
                // What a dialog asks of its folder first: what it is, whether it may be listed,
                // and its listing.
                QElapsedTimer look;
                look.start();
                const QByteArray name = QFile::encodeName(folder);
                struct stat info = {};
                bool listable = ::stat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode)
                    && ::access(name.constData(), R_OK | X_OK) == 0;
                if (listable) {
                    DIR *listing = ::opendir(name.constData());
                    listable = listing != nullptr;
                    if (listing)
                        ::closedir(listing);
                }
                {
                    const std::lock_guard lock(shared->mutex);
                    shared->looks[i] = listable && look.elapsed() <= answerMs ? Look::answered : Look::unanswered;
                }
                pokes->poke();
            });
        }
    });
}

void run(std::function<bool()> work, QObject *context, std::function<void(std::optional<bool>)> done)
{
    const auto promise = std::make_shared<QPromise<bool>>();
    auto *watcher = new QFutureWatcher<bool>(context);
    QObject::connect(watcher, &QFutureWatcher<bool>::finished, watcher, [watcher, done = std::move(done)] {
        const QFuture<bool> future = watcher->future();
        const std::optional<bool> answer = future.resultCount() > 0 ? std::optional(future.result()) : std::nullopt;
        watcher->deleteLater();
        if (done)
            done(answer);
    });
    promise->start();
    watcher->setFuture(promise->future());
    const bool posted = worker(Kind::runs).post([promise, work = std::move(work)] {
        promise->addResult(work());
        promise->finish();
    });
    // Too many waiting already: answered at once, with nothing, as work that never ran.
    if (!posted)
        promise->finish();
}

} // namespace ForeignFile
