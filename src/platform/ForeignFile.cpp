#include "platform/ForeignFile.h"

#include "platform/RegularFile.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace ForeignFile {

std::optional<QByteArray> readWithin(const QString &path, qint64 limit, int ms)
{
    // Shared with the reading thread, which may outlive the wait.
    struct Shared
    {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::optional<QByteArray> bytes;
    };
    const auto shared = std::make_shared<Shared>();
    std::thread([shared, path, limit] {
        QByteArray bytes;
        const bool read = RegularFile::read(path, &bytes, limit) == RegularFile::Read::read;
        const std::lock_guard lock(shared->mutex);
        if (read)
            shared->bytes = std::move(bytes);
        shared->finished = true;
        shared->done.notify_all();
    }).detach();
    std::unique_lock lock(shared->mutex);
    if (!shared->done.wait_for(lock, std::chrono::milliseconds(std::max(0, ms)), [&] { return shared->finished; }))
        return std::nullopt;
    return std::move(shared->bytes);
}

} // namespace ForeignFile
