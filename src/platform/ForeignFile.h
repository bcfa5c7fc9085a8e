#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QObject;

// Another program's file read for a thread that must not wait long (the main thread): it may
// stand on a slow file system (a home on NFS or sshfs, a disk under heavy writes), where one
// read can take seconds.
namespace ForeignFile {

// Each kind of work below runs on threads of its own, at most this many at a time, so that calls
// a hung mount holds never pile threads up: the next ones wait their turn (and give up when their
// time is up, as a slow read does). Beyond this many waiting, a call is answered at once as not
// read (or, for run(), as not done).
constexpr int threadsPerKind = 4;
constexpr int waitingPerKind = 64;

// The kinds: reads of files (readWithin, readAll), looks at folders (firstAnsweringFolder), other
// work (run).
enum class Kind { reads, looks, runs };
// How many threads that kind has now (they end after a while with nothing to do).
int threadsAt(Kind kind);

// Reads the file as RegularFile::read does (a regular file of at most `limit` bytes, never
// blocking on a pipe) on the reads' threads, and waits for it at most `ms`. Nothing when it is
// missing, refused or not read by then; a read still held is left to finish on its own.
std::optional<QByteArray> readWithin(const QString &path, qint64 limit, int ms);

// Reads the files as readWithin does, one after another on one of the reads' threads, and hands
// them to `done` once, on `context`'s thread, without waiting there: when the last is read, or
// `ms` after the call with what was read by then. One entry per path, empty where the file is
// missing, refused or not read in time. A file that never answers holds that one thread alone;
// nothing is handed over once `context` is gone.
void readAll(const QStringList &paths, qint64 limit, int ms, QObject *context,
    std::function<void(const QList<std::optional<QByteArray>> &)> done);

// Looks at the folders `folders()` gives (worked out on that thread too: finding them may read
// the user's files) in order, on the looks' threads, and hands `done` once, on `context`'s
// thread, the first one that is a folder Zy may list and open for listing, and whose look (what
// it is, whether it may be listed, opening its listing) took at most `answerMs`:
// somewhere a file dialog can start without the main thread waiting for the disk. Empty when
// none did, or none within `ms` in all.
void firstAnsweringFolder(std::function<QStringList()> folders, int answerMs, int ms, QObject *context,
    std::function<void(const QString &)> done);

// Runs `work`, which may read other programs' files or look along PATH, on the other work's
// threads, and hands its answer to `done` once, on `context`'s thread, whenever it comes;
// nothing is handed over once `context` is gone. A job refused (too many waiting) never runs:
// its answer is empty, never a value the work did not give.
void run(std::function<bool()> work, QObject *context, std::function<void(std::optional<bool>)> done);

} // namespace ForeignFile
