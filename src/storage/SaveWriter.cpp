#include "storage/SaveWriter.h"

#include "platform/RegularFile.h"
#include "storage/Storage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

Q_DECLARE_LOGGING_CATEGORY(lcStorage)

namespace {

struct Job
{
    quint64 id = 0;
    QString path;
    std::optional<QByteArray> bytes; // nothing: remove the file
};

// Where the writer's file goes in its place. Once the quit has given up on what is unfinished, no
// file takes its place any more: what the log names as not saved stays not saved. A file already
// in place (its folder's flush still under way) is saved.
struct PlacingGate
{
    std::timed_mutex mutex; // held from the last look until the file is in place
    bool closed = false; // the quit gave up
    std::atomic<bool> placed = false; // the current job's file is in its place
    // The quit's deadline (steady clock, ms), 0 before the quit: past it no file takes its place
    // and no job starts.
    std::atomic<qint64> deadline = 0;

    bool pastDeadline() const
    {
        const qint64 at = deadline.load();
        return at != 0
            && std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
                   .count()
            >= at;
    }
};

// The gate of the writer whose thread this is; none on any other thread.
thread_local PlacingGate *t_gate = nullptr;

// Before a file is put in place (or removed): false, and the gate left alone, once the quit gave
// up; else the gate is held until leave().
bool enter(PlacingGate &gate)
{
    gate.mutex.lock();
    if (!gate.closed && !gate.pastDeadline())
        return true;
    gate.mutex.unlock();
    return false;
}

void leave(PlacingGate &gate, bool placed)
{
    gate.placed = placed;
    gate.mutex.unlock();
}

// How long the quit waits for a file that is being put in place right then.
constexpr auto placingWait = std::chrono::milliseconds(1000);

} // namespace

// What the two threads share. The writer's thread keeps its own reference, so a writer left
// behind at the quit never outlives what it reads.
struct SaveWriter::Shared
{
    WriteFunction write;
    std::mutex mutex;
    std::condition_variable work; // something to write, or stop
    std::condition_variable finished; // the queue ran empty
    std::deque<Job> queue;
    std::optional<Job> current; // being written
    QStringList late; // not written: the quit's deadline had passed
    quint64 nextId = 0;
    bool stop = false;
    QObject *receiver = nullptr; // where answers go; none once the writer is gone
    PlacingGate gate;
    std::thread thread;

    bool idle() const { return queue.empty() && !current; }

    void run()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            work.wait(lock, [this] { return stop || !queue.empty(); });
            if (stop)
                return;
            current = std::move(queue.front());
            queue.pop_front();
            gate.placed = false;
            const Job &job = *current;
            // Past the quit's deadline no disk work begins: a flush started now could hold the
            // process's end long after it (a call in the kernel cannot be abandoned).
            const bool late = gate.pastDeadline();
            lock.unlock();
            t_gate = &gate;
            const Outcome outcome = late ? Outcome { false, qt_error_string(ECANCELED), ECANCELED }
                : job.bytes              ? write(job.path, *job.bytes)
                                         : SaveWriter::removeFile(job.path);
            t_gate = nullptr;
            lock.lock();
            // Kept from the disk by the quit's deadline: not saved, however soon the queue ran
            // empty after it.
            if (!outcome.written && outcome.systemError == ECANCELED && gate.pastDeadline())
                this->late << QFileInfo(job.path).fileName();
            const quint64 id = job.id;
            current.reset();
            // Posted under the lock: the writer cannot go between the check and the post.
            if (receiver) {
                auto *writer = static_cast<SaveWriter *>(receiver);
                QMetaObject::invokeMethod(
                    writer, [writer, id, outcome] { writer->deliver(id, outcome); }, Qt::QueuedConnection);
            }
            if (idle())
                finished.notify_all();
        }
    }
};

SaveWriter::SaveWriter(WriteFunction write, QObject *parent)
    : QObject(parent)
    , m_shared(std::make_shared<Shared>())
{
    m_shared->write = write ? std::move(write) : WriteFunction(&SaveWriter::writeFile);
    m_shared->receiver = this;
    m_shared->thread = std::thread([shared = m_shared] { shared->run(); });
}

SaveWriter::~SaveWriter()
{
    if (Storage::writer() == this)
        Storage::setWriter(nullptr);
    bool idle = false;
    QStringList dropped;
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->receiver = nullptr;
        m_shared->stop = true;
        idle = !m_shared->current;
        for (const Job &waiting : m_shared->queue)
            dropped << QFileInfo(waiting.path).fileName();
        m_shared->queue.clear();
    }
    // The quit has said already what it left behind.
    if (!dropped.isEmpty() && !m_leftBehind) {
        dropped.removeDuplicates();
        qCWarning(lcStorage).noquote() << "not saved:" << dropped.join(QStringLiteral(", "));
    }
    m_shared->work.notify_all();
    // A write stuck on the disk is not waited for: its thread ends on its own, or with the process.
    if (idle)
        m_shared->thread.join();
    else
        m_shared->thread.detach();
}

void SaveWriter::write(const QString &path, const QByteArray &bytes, Done done)
{
    hand(path, bytes, std::move(done));
}

void SaveWriter::remove(const QString &path, Done done)
{
    hand(path, std::nullopt, std::move(done));
}

quint64 SaveWriter::hand(const QString &path, std::optional<QByteArray> bytes, Done done)
{
    if (m_finished) {
        // After the quit's last saves nothing reaches the disk: it could land after the lock
        // was let go, or be cut off by the process's end halfway.
        qCWarning(lcStorage).noquote() << "not saved, handed over after the last saves:" << QFileInfo(path).fileName();
        if (done) {
            QMetaObject::invokeMethod(
                this,
                [done] {
                    done({ false, qt_error_string(ECANCELED), ECANCELED });
                },
                Qt::QueuedConnection);
        }
        return 0;
    }
    quint64 id = 0;
    {
        const std::lock_guard lock(m_shared->mutex);
        for (Job &waiting : m_shared->queue) {
            if (waiting.path == path) {
                waiting.bytes = std::move(bytes);
                id = waiting.id;
                break;
            }
        }
        if (!id) {
            id = ++m_shared->nextId;
            m_shared->queue.push_back({ id, path, std::move(bytes) });
        }
    }
    m_shared->work.notify_one();
    // The newer job answers for the file from now on; the one it replaced is told so.
    const Done replaced = m_done.take(id);
    m_done.insert(id, std::move(done));
    m_outstanding.insert(id);
    m_lastJob = std::max(m_lastJob, id);
    if (replaced) {
        Outcome superseded;
        superseded.superseded = true;
        replaced(superseded);
    }
    return id;
}

SaveWriter::Pending SaveWriter::pending(const QString &path, QByteArray *bytes) const
{
    const std::lock_guard lock(m_shared->mutex);
    const Job *newest = nullptr;
    if (m_shared->current && m_shared->current->path == path)
        newest = &*m_shared->current;
    for (const Job &waiting : m_shared->queue) {
        if (waiting.path == path)
            newest = &waiting;
    }
    if (!newest)
        return Pending::nothing;
    if (!newest->bytes)
        return Pending::removed;
    if (bytes)
        *bytes = *newest->bytes;
    return Pending::bytes;
}

void SaveWriter::whenWritten(std::function<void()> then)
{
    if (m_outstanding.empty()) {
        then();
        return;
    }
    m_waiters.emplace(m_lastJob, std::move(then));
}

void SaveWriter::deliver(quint64 job, const Outcome &outcome)
{
    m_outstanding.erase(job);
    ++m_answered;
    if (const Done done = m_done.take(job))
        done(outcome);
    // Each waiter is told once every job up to its own is finished.
    while (!m_waiters.empty()) {
        const auto first = m_waiters.begin();
        if (!m_outstanding.empty() && *m_outstanding.begin() <= first->first)
            break;
        const std::function<void()> then = std::move(first->second);
        m_waiters.erase(first);
        then();
    }
}

bool SaveWriter::finish(int timeoutMs, QStringList *notSaved)
{
    m_finished = true;
    QStringList unfinished;
    bool waited = false;
    m_shared->gate.deadline
        = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
              .count()
        + std::max(0, timeoutMs);
    {
        std::unique_lock lock(m_shared->mutex);
        waited = m_shared->finished.wait_for(
            lock, std::chrono::milliseconds(timeoutMs), [this] { return m_shared->idle(); });
    }
    if (!waited) {
        // From now on nothing takes its place: a write under way ends without touching the file.
        // One being put in place right now ends first.
        PlacingGate &gate = m_shared->gate;
        const bool closed = gate.mutex.try_lock_for(placingWait);
        if (closed) {
            gate.closed = true;
            gate.mutex.unlock();
        }
        const std::lock_guard lock(m_shared->mutex);
        if (m_shared->current && !(closed && m_shared->gate.placed))
            unfinished << QFileInfo(m_shared->current->path).fileName();
        for (const Job &waiting : m_shared->queue)
            unfinished << QFileInfo(waiting.path).fileName();
    }
    {
        const std::lock_guard lock(m_shared->mutex);
        unfinished << m_shared->late;
    }
    // The answers that came in: a failure is still told.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (unfinished.isEmpty())
        return true;
    unfinished.removeDuplicates();
    if (notSaved)
        *notSaved = unfinished;
    m_leftBehind = true;
    qCWarning(lcStorage).noquote() << "the disk took longer than" << timeoutMs
                                   << "ms; not saved:" << unfinished.join(QStringLiteral(", "));
    return false;
}

SaveWriter::Outcome SaveWriter::writeFile(const QString &path, const QByteArray &bytes)
{
    RegularFile::Placing placing;
    PlacingGate *gate = t_gate;
    if (gate) {
        placing.mayPlace = [gate] { return enter(*gate); };
        placing.placed = [gate](bool placed) { leave(*gate, placed); };
        // Each step of a write begun before the quit's deadline is a new call on the disk: none
        // begins past it.
        placing.mayGoOn = [gate] { return !gate->pastDeadline(); };
        if (gate->pastDeadline())
            return { false, qt_error_string(ECANCELED), ECANCELED };
    }
    Outcome outcome;
    outcome.written
        = RegularFile::makePrivateFolder(QFileInfo(path).absolutePath(), &outcome.error, &outcome.systemError)
        && RegularFile::writeWhole(
            path, bytes, RegularFile::Access::userOnly, &outcome.error, &outcome.systemError, &placing);
    if (outcome.written && !outcome.error.isEmpty()) {
        // In its place and read back as written; only a power cut right now could still lose it.
        qCWarning(lcStorage).noquote() << "saved" << QFileInfo(path).fileName()
                                       << "but the disk did not confirm its folder:" << outcome.error;
        outcome.error.clear();
        outcome.systemError = 0;
    }
    return outcome;
}

SaveWriter::Outcome SaveWriter::removeFile(const QString &path)
{
    PlacingGate *gate = t_gate;
    if (gate && !enter(*gate))
        return { false, qt_error_string(ECANCELED), ECANCELED };
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
    if (gate)
        leave(*gate, true);
    return { true, {}, 0 };
}
