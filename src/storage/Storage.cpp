#include "storage/Storage.h"

#include "platform/RegularFile.h"
#include "platform/XdgFolders.h"
#include "storage/SaveWriter.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMutex>
#include <QSet>
#include <QThread>

#include <cerrno>
#include <cstdio>

Q_LOGGING_CATEGORY(lcStorage, "zy.storage", QtWarningMsg)

namespace {

struct StorageState
{
    QString directory;
    bool disabled = false;
    SaveWriter *writer = nullptr;
    QMutex mutex; // guards the members below: a write may come from any thread
    Storage::WriteFailureHandler writeFailureHandler;
    Storage::ReadProblemHandler readProblemHandler;
    QSet<QString> failingPaths; // reported and not written since
    quint64 writes = 0;
    quint64 lastFailedWrite = 0; // the number of the last write that failed, 0 for none
    Storage::WriteFailure lastFailure;
    // The same, per file name.
    QHash<QString, quint64> lastFailedWriteOf;
    QHash<QString, Storage::WriteFailure> lastFailureOf;
};

// Never destroyed: the writer's answers may still come in while the process ends.
StorageState &state()
{
    static auto *s = new StorageState;
    return *s;
}

bool makePrivateFolder(const QString &path, QString *error = nullptr)
{
    return RegularFile::makePrivateFolder(path, error);
}

// The number of a write being asked for.
quint64 countWrite()
{
    StorageState &s = state();
    const QMutexLocker lock(&s.mutex);
    return ++s.writes;
}

// A failed write repeats at every save; the user hears of it once per file until it works again.
void reportWriteFailure(const QString &path, quint64 write, const QString &error, int systemError)
{
    StorageState &s = state();
    const QString fileName = QFileInfo(path).fileName();
    Storage::WriteFailureHandler handler;
    {
        const QMutexLocker lock(&s.mutex);
        if (write > s.lastFailedWrite) {
            s.lastFailedWrite = write;
            s.lastFailure = { fileName, error, systemError };
        }
        if (write > s.lastFailedWriteOf.value(fileName)) {
            s.lastFailedWriteOf.insert(fileName, write);
            s.lastFailureOf.insert(fileName, { fileName, error, systemError });
        }
        if (s.failingPaths.contains(path))
            return;
        s.failingPaths.insert(path);
        handler = s.writeFailureHandler;
    }
    qCWarning(lcStorage).noquote() << "could not save" << fileName + QLatin1Char(':') << error;
    if (handler)
        handler(fileName, error, systemError);
}

void noteWriteSuccess(const QString &path)
{
    StorageState &s = state();
    const QMutexLocker lock(&s.mutex);
    s.failingPaths.remove(path);
}

void tellReadProblem(const Storage::ReadProblem &problem)
{
    Storage::ReadProblemHandler handler;
    {
        StorageState &s = state();
        const QMutexLocker lock(&s.mutex);
        handler = s.readProblemHandler;
    }
    if (handler)
        handler(problem);
}

// A file the system failed to read is left where it is and not saved in this run: the user hears
// of it once, here, and its refused saves are not told again as failed writes.
void noteReadFailure(const QString &path, const QString &error, int systemError)
{
    const QFileInfo info(path);
    qCWarning(lcStorage).noquote() << "could not read" << info.fileName() + QLatin1Char(':') << error
                                   << "- left as it is, and not saved until the next start";
    {
        StorageState &s = state();
        const QMutexLocker lock(&s.mutex);
        s.failingPaths.insert(path);
    }
    tellReadProblem({ info.fileName(), info.path(), QString(), error, systemError });
}

bool noteOutcome(const QString &path, quint64 write, const SaveWriter::Outcome &outcome)
{
    if (outcome.written)
        noteWriteSuccess(path);
    else
        reportWriteFailure(path, write, outcome.error, outcome.systemError);
    return outcome.written;
}

} // namespace

QString Storage::directory()
{
    StorageState &s = state();
    if (s.directory.isEmpty()) {
        // By the rules alone, never relative to the working folder, which Zy leaves at start.
        s.directory = XdgFolders::dataHome() + QStringLiteral("/Zy");
        makePrivateFolder(s.directory);
    }
    return s.directory;
}

void Storage::setDirectory(const QString &path)
{
    state().directory = path;
    if (!path.isEmpty())
        makePrivateFolder(path);
}

QString Storage::filePath(const QString &name)
{
    return directory() + QLatin1Char('/') + name;
}

bool Storage::disabled()
{
    return state().disabled;
}

void Storage::setDisabled(bool disabled)
{
    state().disabled = disabled;
}

void Storage::deleteFile(const QString &name)
{
    if (disabled() || name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String("..")
        || name == QLatin1String("."))
        return;
    const QString path = filePath(name);
    if (SaveWriter *writer = state().writer)
        writer->remove(path, {});
    else
        SaveWriter::removeFile(path);
}

std::optional<QByteArray> Storage::encode(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Indented);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Indented);
    return std::nullopt;
}

bool Storage::writeAtomically(const QString &path, const QByteArray &bytes)
{
    const quint64 write = countWrite();
    return noteOutcome(path, write, SaveWriter::writeFile(path, bytes));
}

void Storage::setWriter(SaveWriter *writer)
{
    state().writer = writer;
}

SaveWriter *Storage::writer()
{
    return state().writer;
}

std::optional<bool> Storage::save(const QString &path, const QByteArray &bytes, SaveDone done)
{
    if (bytes.size() > maxFileBytes) {
        // Never written: the next start would not read it back.
        const quint64 write = countWrite();
        reportWriteFailure(path, write, QStringLiteral("File too large"), EFBIG);
        if (done)
            done(false);
        return false;
    }
    SaveWriter *writer = state().writer;
    if (!writer) {
        const bool written = writeAtomically(path, bytes);
        if (done)
            done(written);
        return written;
    }
    const quint64 write = countWrite();
    writer->write(path, bytes, [path, write, done = std::move(done)](const SaveWriter::Outcome &outcome) {
        // Bytes that a newer save or a removal replaced were not written, and that is no failure.
        const bool written = !outcome.superseded && noteOutcome(path, write, outcome);
        if (done)
            done(written);
    });
    return std::nullopt;
}

bool Storage::refuseSave(const QString &path, const QString &reason)
{
    reportWriteFailure(path, countWrite(), reason, 0);
    return false;
}

bool Storage::clearUnreadable(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    QString error;
    if (setAside(path, &error))
        return true;
    return refuseSave(path,
        QStringLiteral("the file on the disk cannot be read, and ZU! could not move it aside (") + error
            + QLatin1Char(')'));
}

void Storage::whenSaved(std::function<void()> then)
{
    if (SaveWriter *writer = state().writer)
        writer->whenWritten(std::move(then));
    else
        then();
}

quint64 Storage::writeCount()
{
    StorageState &s = state();
    const QMutexLocker lock(&s.mutex);
    return s.writes;
}

std::optional<Storage::WriteFailure> Storage::failureSince(quint64 count)
{
    StorageState &s = state();
    const QMutexLocker lock(&s.mutex);
    if (s.lastFailedWrite > count)
        return s.lastFailure;
    return std::nullopt;
}

std::optional<Storage::WriteFailure> Storage::failureSince(quint64 count, const QString &fileName)
{
    StorageState &s = state();
    const QMutexLocker lock(&s.mutex);
    if (s.lastFailedWriteOf.value(fileName) > count)
        return s.lastFailureOf.value(fileName);
    return std::nullopt;
}

void Storage::setWriteFailureHandler(WriteFailureHandler handler)
{
    StorageState &s = state();
    const QMutexLocker lock(&s.mutex);
    s.writeFailureHandler = std::move(handler);
    s.failingPaths.clear();
}

Storage::ReadStatus Storage::readFile(const QString &path, QByteArray *bytes, int *systemError, QString *error)
{
    if (const SaveWriter *writer = state().writer) {
        switch (writer->pending(path, bytes)) {
        case SaveWriter::Pending::bytes:
            return ReadStatus::read;
        case SaveWriter::Pending::removed:
            return ReadStatus::missing;
        case SaveWriter::Pending::nothing:
            break;
        }
    }
    // A disk that fails once may read the next time; a file is not given up on for one error.
    int failure = 0;
    for (int attempt = 1; attempt <= readAttempts; ++attempt) {
        if (attempt > 1)
            QThread::msleep(50);
        switch (RegularFile::read(path, bytes, maxFileBytes, nullptr, &failure)) {
        case RegularFile::Read::missing:
            return ReadStatus::missing;
        case RegularFile::Read::read:
            return ReadStatus::read;
        case RegularFile::Read::refused:
            break;
        }
        if (!failure)
            return ReadStatus::unreadable;
    }
    if (systemError)
        *systemError = failure;
    if (error)
        *error = qt_error_string(failure);
    return ReadStatus::failed;
}

void Storage::setReadProblemHandler(ReadProblemHandler handler)
{
    StorageState &s = state();
    const QMutexLocker lock(&s.mutex);
    s.readProblemHandler = std::move(handler);
}

std::optional<QString> Storage::setAside(const QString &path, QString *error)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString target = path + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(n);
    // The system's rename alone: a copy in its place would open the file, which may be a pipe.
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) != 0) {
        const QString reason = qt_error_string(errno);
        qCWarning(lcStorage).noquote() << "could not set aside an unreadable file:" << QFileInfo(path).fileName()
                                       << QLatin1Char('(') + reason + QLatin1Char(')');
        if (error)
            *error = reason;
        return std::nullopt;
    }
    RegularFile::makePrivate(target);
    const QFileInfo kept(target);
    qCWarning(lcStorage) << "set aside an unreadable file as" << kept.fileName();
    tellReadProblem({ QFileInfo(path).fileName(), kept.path(), kept.fileName(), QString(), 0 });
    return target;
}

void Storage::makePrivate(const QStringList &folders)
{
    for (const QString &folder : folders)
        RegularFile::makePrivateWithFiles(folder);
}

void Storage::removeTemporaryFiles(const QString &folder, const QStringList &names)
{
    RegularFile::removeTemporaryFiles(folder, names);
}

std::optional<QByteArray> ReadGuard::read(const QString &path)
{
    QByteArray bytes;
    int systemError = 0;
    QString error;
    switch (Storage::readFile(path, &bytes, &systemError, &error)) {
    case Storage::ReadStatus::missing:
        return std::nullopt;
    case Storage::ReadStatus::unreadable:
        reject(path);
        return std::nullopt;
    case Storage::ReadStatus::failed:
        m_hold = Hold::notRead;
        m_reason = QStringLiteral("the file on the disk could not be read (") + error
            + QStringLiteral("), and ZU! leaves it as it is");
        noteReadFailure(path, error, systemError);
        return std::nullopt;
    case Storage::ReadStatus::read:
        break;
    }
    return bytes;
}

void ReadGuard::reject(const QString &path)
{
    if (!Storage::setAside(path))
        m_hold = Hold::notMoved;
}

bool ReadGuard::maySave(const QString &path)
{
    switch (m_hold) {
    case Hold::none:
        return true;
    case Hold::notRead:
        return Storage::refuseSave(path, m_reason);
    case Hold::notMoved:
        if (!Storage::clearUnreadable(path))
            return false;
        m_hold = Hold::none;
        return true;
    }
    return false;
}

std::optional<QJsonValue> StoreFile::readDocument()
{
    if (Storage::disabled())
        return std::nullopt;
    const QString path = Storage::filePath(m_name);
    const std::optional<QByteArray> bytes = m_guard.read(path);
    if (!bytes)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    if (error.error == QJsonParseError::NoError && document.isObject())
        return QJsonValue(document.object());
    if (error.error == QJsonParseError::NoError && document.isArray())
        return QJsonValue(document.array());
    m_guard.reject(path);
    return std::nullopt;
}

bool StoreFile::save(const QJsonValue &value)
{
    if (Storage::disabled()) {
        forgetUnsaved();
        return true;
    }
    if (!m_guard.maySave(Storage::filePath(m_name)))
        return false;
    const auto bytes = Storage::encode(value);
    if (!bytes)
        return false;
    const quint64 changes = m_marks->changes;
    const quint64 serial = ++m_marks->serial;
    m_marks->handed = changes;
    m_marks->writing = true;
    const std::weak_ptr<Marks> weak = m_marks;
    const auto written = Storage::save(Storage::filePath(m_name), *bytes, [weak, changes, serial](bool written) {
        const auto marks = weak.lock();
        if (!marks)
            return;
        if (serial == marks->serial)
            marks->writing = false;
        // Saves of one file finish in the order they were handed over.
        if (written)
            marks->saved = std::max(marks->saved, changes);
    });
    return written.value_or(false);
}

bool StoreFile::saveIfNeeded(const std::function<QJsonValue()> &make)
{
    if (unsaved() && !(m_marks->writing && m_marks->handed == m_marks->changes))
        save(make());
    return !unsaved();
}
