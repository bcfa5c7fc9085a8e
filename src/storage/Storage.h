#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class SaveWriter;

// The support folder and the shared rules of every JSON store file: where the files live,
// one process-wide switch that keeps stores off the disk, one JSON encoding, and atomic,
// private writes. Stores never patch a file; each save rewrites it whole.
class Storage
{
public:
    Storage() = delete;

    // $XDG_DATA_HOME/Zy (~/.local/share/Zy), made private (0700) on first use.
    static QString directory();
    // Points the folder elsewhere (tests give every case its own folder); an empty path
    // forgets the folder so the next read computes it again.
    static void setDirectory(const QString &path);
    static QString filePath(const QString &name);

    // While set, no store reads or writes its file, and deleteFile removes nothing: a
    // screenshot run must never touch the user's data.
    static bool disabled();
    static void setDisabled(bool disabled);

    // The most a store file or the settings may hold, read or written: Zy refuses to write what
    // it would not read back. Only a jar of some 15,000 long thoughts or more grows this large,
    // far beyond what Zy is made for, and each change of it costs the main thread its whole
    // encoding (bench/BenchStores); a save that would pass it fails as a write does, with its
    // own reason.
    static constexpr qint64 maxFileBytes = 4 * 1024 * 1024;

    // Removes the named file or folder from the support folder; a failure is dropped. With a
    // writer it goes in turn with the saves handed to it.
    static void deleteFile(const QString &name);

    // Pretty-printed JSON with sorted keys; nothing for a value that is neither object nor array.
    static std::optional<QByteArray> encode(const QJsonValue &value);

    // Writes through a temporary file that replaces the old one in one step once all of it is on
    // the disk, readable by the user only. The folder is made (0700) when missing. False when
    // anything failed, a full disk included; the old file is then untouched. The first failure
    // of each file is reported (see below).
    static bool writeAtomically(const QString &path, const QByteArray &bytes);

    // The writer that takes saves off the main thread; none (the default) writes each save at
    // once. The live program installs one for its life; it is not owned here.
    static void setWriter(SaveWriter *writer);
    static SaveWriter *writer();

    // Saves as writeAtomically does, counted and reported the same way: at once without a
    // writer, else handed to it. `done` runs on this thread with whether the bytes reached the
    // disk: before this returns without a writer, later with one; bytes that a newer save or a
    // removal of the same file replaced while they waited are answered as not written, and
    // reported as nothing. Answers the outcome when it is known at once, nothing when the writer
    // has the bytes. More than maxFileBytes is never written: that save fails at once.
    using SaveDone = std::function<void(bool written)>;
    static std::optional<bool> save(const QString &path, const QByteArray &bytes, SaveDone done = {});

    // A save that cannot happen for a reason of Zy's own (the file there could not be read nor
    // moved aside): counted and reported as a failed write of the file with this reason, so
    // that the action that asked for it fails. Answers false.
    static bool refuseSave(const QString &path, const QString &reason);

    // Before a file that could not be read nor moved aside is written over: tries once more to
    // move it aside. True when the way is clear (moved aside now, or gone); else the save is
    // refused (refuseSave) and the file stays as it is.
    static bool clearUnreadable(const QString &path);

    // Runs `then` on this thread once every save handed over so far is finished: at once without
    // a writer or when nothing is pending. Blocks nothing.
    static void whenSaved(std::function<void()> then);

    // Told once about a file that could not be written, with the file's name (never its path or
    // content), the system's reason and its errno. Each file is reported again only after it was
    // written once more. Setting a handler forgets what was reported before; an empty one only
    // logs.
    using WriteFailureHandler = std::function<void(const QString &fileName, const QString &error, int systemError)>;
    static void setWriteFailureHandler(WriteFailureHandler handler);

    // A write that failed: the file's name, the system's reason and its errno.
    struct WriteFailure
    {
        QString fileName;
        QString error;
        int systemError = 0;
    };
    // Every write is counted as it is asked for, so that an action can tell whether a save it
    // caused failed: the count before it, then failureSince(count) once its saves are finished
    // (whenSaved): the last failed write asked for since, retries included.
    static quint64 writeCount();
    static std::optional<WriteFailure> failureSince(quint64 count);
    // The same for one file (by its name): its last failed write asked for since.
    static std::optional<WriteFailure> failureSince(quint64 count, const QString &fileName);

    // Only regular files of at most maxFileBytes are read; a pipe, a device or a larger
    // file is unreadable, and so is a link that leads nowhere. A file the system fails to read
    // (an input/output error, no permission) is tried again a few times; when it still fails
    // the answer is `failed`, with the errno in `systemError` and its text in `error`: the file
    // may well be sound. While the writer still holds a save or removal of the file, the read
    // finds that instead of what the disk has now.
    enum class ReadStatus { missing, read, unreadable, failed };
    static ReadStatus readFile(
        const QString &path, QByteArray *bytes, int *systemError = nullptr, QString *error = nullptr);
    // How many times a failing read is tried in all.
    static constexpr int readAttempts = 3;

    // Moves a file that cannot be used to "<name>.unreadable-<UTC time>" beside it, so that
    // nothing overwrites it, and makes the copy private. Answers the new path, or nothing when
    // the move failed (with the system's reason in `error`). A file moved aside is told (below).
    static std::optional<QString> setAside(const QString &path, QString *error = nullptr);

    // What the user is told about a file of Zy's it could not use at the start: moved aside
    // (`keptAs` is its new name beside it), or left where it is because the system failed to
    // read it (`keptAs` empty; the reason and its errno given).
    struct ReadProblem
    {
        QString fileName;
        QString folder;
        QString keptAs;
        QString error;
        int systemError = 0;
    };
    // Told once about each such file. A file left where it is is not saved any more in this run,
    // and its refused saves are not told again as failed writes (they still count as failures
    // for the action that asked for them). An empty handler only logs.
    using ReadProblemHandler = std::function<void(const ReadProblem &)>;
    static void setReadProblemHandler(ReadProblemHandler handler);

    // Makes each folder the user's alone (0700) and the regular files directly inside it 0600.
    // Links are never followed, someone else's things are left alone, and a missing folder is
    // not made. Meant for Zy's own folders at start, after another program or a loose umask.
    static void makePrivate(const QStringList &folders);

    // Removes the temporary copies that a write cut short by a kill left in the folder for the
    // named files (only the names writeAtomically makes for them, only the user's regular files;
    // a folder that is a link is not followed). Meant for the start, once this Zy is the only one.
    static void removeTemporaryFiles(const QString &folder, const QStringList &names);
};

// Keeps a file of Zy's own that could not be used from being written over. A file that cannot be
// read as one of Zy's (not a regular file, too large, not what it should hold) is moved aside, and
// the store starts empty; when even the move fails, every save tries it again first and fails
// with the reason until the move works (or the file is gone). A file the system failed to read
// (an input/output error, no permission) may still hold the user's data: it is left where it is,
// the user is told, and no save of this run writes over it; the store starts empty in memory.
class ReadGuard
{
public:
    // Reads the file: its bytes, or nothing when it is missing or could not be used.
    std::optional<QByteArray> read(const QString &path);
    // The bytes read were not what the file should hold: it goes aside.
    void reject(const QString &path);
    // Before each save: whether the file may be written now. When it may not, the save is
    // refused (Storage::refuseSave) with the reason.
    bool maySave(const QString &path);
    // Whether the file was there but the system failed to read it.
    bool notRead() const { return m_hold == Hold::notRead; }

private:
    enum class Hold { none, notMoved, notRead };
    Hold m_hold = Hold::none;
    QString m_reason; // why a file not read is not saved
};

// One JSON store file in the support folder. It loads and saves whole values, and its ReadGuard
// keeps a file that could not be used from being written over.
//
// It also keeps the store's unsaved mark: a change marks it, and only a written save of the
// newest value handed over, with no change since, clears it. A failed write keeps the mark, so
// the next save tries again.
class StoreFile
{
public:
    explicit StoreFile(QString name)
        : m_name(std::move(name))
    { }

    const QString &name() const { return m_name; }

    // Nothing when storage is disabled, the file is missing, or it could not be used.
    template <class T> std::optional<T> load(const std::function<std::optional<T>(const QJsonValue &)> &decode)
    {
        const auto document = readDocument();
        if (!document)
            return std::nullopt;
        auto value = decode(*document);
        if (!value)
            m_guard.reject(Storage::filePath(m_name));
        return value;
    }

    // The store's value changed.
    void markUnsaved() { ++m_marks->changes; }
    // Nothing is owed to the disk any more (the file is deleted, or the store keeps nothing).
    void forgetUnsaved() { m_marks->saved = m_marks->changes; }
    bool unsaved() const { return m_marks->saved != m_marks->changes; }

    // Hands the value over for saving (Storage::save). True when it reached the disk before this
    // returned, or when storage is disabled (nothing to do then); with a writer the mark clears
    // later, when the write is done.
    bool save(const QJsonValue &value);
    // Saves the value `make` gives when something is unsaved and the newest value is not already
    // on its way to the disk. True when nothing is left unsaved.
    bool saveIfNeeded(const std::function<QJsonValue()> &make);

private:
    std::optional<QJsonValue> readDocument();

    // Shared with the saves under way, which may finish after the store is gone.
    struct Marks
    {
        quint64 changes = 0;
        quint64 saved = 0; // the changes on the disk
        quint64 handed = 0; // the changes of the newest save handed over
        quint64 serial = 0; // the number of that save
        bool writing = false; // that save is not finished
    };

    QString m_name;
    ReadGuard m_guard;
    std::shared_ptr<Marks> m_marks = std::make_shared<Marks>();
};
