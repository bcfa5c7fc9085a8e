#pragma once

#include "storage/SaveWriter.h"

#include <QFileInfo>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

// A disk for the writer's thread that is as slow as a test wants: each write first takes its
// flush time (a sleep), then waits while the disk is held (a write let through one at a time
// with `let`), and then is written for real or fails with the errno it is told. Shared with the
// writer's thread, which may outlive the test's own reference.
class SlowDisk
{
public:
    static std::shared_ptr<SlowDisk> make() { return std::make_shared<SlowDisk>(); }

    // The writer's write function over this disk.
    static SaveWriter::WriteFunction writer(const std::shared_ptr<SlowDisk> &disk)
    {
        return [disk](const QString &path, const QByteArray &bytes) { return disk->write(path, bytes); };
    }

    void setFlushTime(std::chrono::milliseconds time)
    {
        const std::lock_guard lock(m_mutex);
        m_flush = time;
    }
    // The next writes fail with this errno (0: they succeed).
    void setFailure(int systemError)
    {
        const std::lock_guard lock(m_mutex);
        m_failure = systemError;
    }
    // Writes wait until let through.
    void hold()
    {
        const std::lock_guard lock(m_mutex);
        m_held = true;
        m_passes = 0;
    }
    // Lets `count` writes through while held.
    void let(int count = 1)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_passes += count;
        }
        m_changed.notify_all();
    }
    void release()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_held = false;
        }
        m_changed.notify_all();
    }

    // How many writes have started, and "name=bytes" of each one finished, in order. A write is
    // listed before its answer is posted to the main thread: a test that needs the answer waits
    // on SaveWriter::answered() instead.
    int started() const
    {
        const std::lock_guard lock(m_mutex);
        return m_started;
    }
    QStringList written() const
    {
        const std::lock_guard lock(m_mutex);
        return m_written;
    }

    SaveWriter::Outcome write(const QString &path, const QByteArray &bytes)
    {
        std::unique_lock lock(m_mutex);
        ++m_started;
        const auto flush = m_flush;
        lock.unlock();
        std::this_thread::sleep_for(flush);
        lock.lock();
        // Held at most a minute: a test that forgets to let go still ends.
        m_changed.wait_for(lock, std::chrono::minutes(1), [this] { return !m_held || m_passes > 0; });
        if (m_held && m_passes > 0)
            --m_passes;
        const int failure = m_failure;
        lock.unlock();
        const SaveWriter::Outcome outcome = failure ? SaveWriter::Outcome { false, qt_error_string(failure), failure }
                                                    : SaveWriter::writeFile(path, bytes);
        lock.lock();
        m_written << QFileInfo(path).fileName() + QLatin1Char('=') + QString::fromUtf8(bytes);
        return outcome;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::chrono::milliseconds m_flush { 0 };
    int m_failure = 0;
    bool m_held = false;
    int m_passes = 0;
    int m_started = 0;
    QStringList m_written;
};
