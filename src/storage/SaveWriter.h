#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

// The one thread that writes Zy's files, so that a slow disk never holds up the main thread.
// The main thread hands over what a file is to hold (or that it goes) and carries on; the writer
// carries each out in the order handed over and answers back on the main thread. A newer save of
// a file replaces one of the same file that is still waiting: only the newest bytes are written.
//
// Nothing waits for the writer but the quit (finish(), bounded) and the answers to scripts
// (whenWritten(), which waits without blocking).
class SaveWriter : public QObject
{
    Q_OBJECT

public:
    struct Outcome
    {
        bool written = false;
        QString error; // the system's reason, when not written
        int systemError = 0; // its errno
        // Never started: a newer save or a removal of the same file took its place while it waited.
        bool superseded = false;
    };
    // Replaces the file with the bytes; runs on the writer's thread.
    using WriteFunction = std::function<Outcome(const QString &path, const QByteArray &bytes)>;
    using Done = std::function<void(const Outcome &)>;

    // How long the quit waits for what is still to be written.
    static constexpr int quitBoundMs = 5000;

    // Writes with writeFile unless told another way (tests slow the disk down).
    explicit SaveWriter(WriteFunction write = {}, QObject *parent = nullptr);
    // What is still waiting is dropped (and logged); a write under way is left to end on its own.
    ~SaveWriter() override;

    // Hands the bytes over for the file. `done` runs on this thread once they are written or
    // failed; when a newer save or a removal of the file replaces them before they were started,
    // it runs at once, told that they were superseded.
    void write(const QString &path, const QByteArray &bytes, Done done);
    // The same for removing the file (a folder with all it holds; a link itself); it supersedes a
    // save of the file that is still waiting.
    void remove(const QString &path, Done done);

    // What a read of the file must find while the writer still holds something for it: the
    // newest bytes handed over, or that it is being removed.
    enum class Pending { nothing, bytes, removed };
    Pending pending(const QString &path, QByteArray *bytes = nullptr) const;

    // Runs `then` on this thread once everything handed over so far is finished; at once when
    // nothing is outstanding.
    void whenWritten(std::function<void()> then);
    // Nothing handed over is unfinished.
    bool idle() const { return m_outstanding.empty(); }
    // How many outcomes came back to this thread so far (superseded ones not counted).
    quint64 answered() const { return m_answered; }

    // For the quit alone: blocks until everything handed over is finished or the time is up, then
    // takes in the answers that arrived. When the time is up, no file takes its place any more (a
    // write under way ends without touching it), no write begins (each waiting one is answered as
    // not written, ECANCELED), and the log names what was left unfinished. Whatever is handed
    // over after it, in time or not, is never written: it is answered as not written (ECANCELED)
    // and named in the log.
    // True when everything finished, or when all that is left is the flush of a folder whose
    // file is in its place already; else `notSaved` gets the names of the files left unsaved.
    bool finish(int timeoutMs = quitBoundMs, QStringList *notSaved = nullptr);

    // The write of Zy's own files: the folder made private when missing, then
    // RegularFile::writeWhole (readable by the user alone).
    static Outcome writeFile(const QString &path, const QByteArray &bytes);
    // Removes a file or a link, or a folder with everything in it; a missing one is no fault.
    static Outcome removeFile(const QString &path);

private:
    struct Shared;
    quint64 hand(const QString &path, std::optional<QByteArray> bytes, Done done);
    void deliver(quint64 job, const Outcome &outcome);

    std::shared_ptr<Shared> m_shared;
    // Only on this thread: the answers to give and what is not finished yet.
    QHash<quint64, Done> m_done;
    std::set<quint64> m_outstanding;
    quint64 m_lastJob = 0; // the newest job handed over
    std::multimap<quint64, std::function<void()>> m_waiters; // by the last job each waits for
    quint64 m_answered = 0;
    bool m_leftBehind = false; // finish() gave up on some
    bool m_finished = false; // finish() was called: nothing more is taken
};
