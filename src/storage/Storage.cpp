#include "storage/Storage.h"

#include "platform/RegularFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcStorage, "zy.storage", QtWarningMsg)

namespace {

struct StorageState
{
    QString directory;
    bool disabled = false;
    QMutex mutex; // guards the members below: a write may come from any thread
    Storage::WriteFailureHandler writeFailureHandler;
    QSet<QString> failingPaths; // reported and not written since
    quint64 writes = 0;
    quint64 lastFailedWrite = 0; // the number of the last write that failed, 0 for none
    Storage::WriteFailure lastFailure;
};

StorageState &state()
{
    static StorageState s;
    return s;
}

bool makePrivateFolder(const QString &path, QString *error = nullptr)
{
    return RegularFile::makePrivateFolder(path, error);
}

// A failed write repeats at every save; the user hears of it once per file until it works again.
void reportWriteFailure(const QString &path, const QString &error, int systemError)
{
    StorageState &s = state();
    const QString fileName = QFileInfo(path).fileName();
    Storage::WriteFailureHandler handler;
    {
        const QMutexLocker lock(&s.mutex);
        s.lastFailedWrite = ++s.writes;
        s.lastFailure = { fileName, error, systemError };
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
    ++s.writes;
    s.failingPaths.remove(path);
}

} // namespace

QString Storage::directory()
{
    StorageState &s = state();
    if (s.directory.isEmpty()) {
        QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (base.isEmpty())
            base = QDir::homePath() + QStringLiteral("/.local/share");
        s.directory = base + QStringLiteral("/Zy");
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
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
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
    QString error;
    int systemError = 0;
    if (!RegularFile::makePrivateFolder(QFileInfo(path).absolutePath(), &error, &systemError)
        || !RegularFile::writeWhole(path, bytes, RegularFile::Access::userOnly, &error, &systemError)) {
        reportWriteFailure(path, error, systemError);
        return false;
    }
    noteWriteSuccess(path);
    return true;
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

void Storage::setWriteFailureHandler(WriteFailureHandler handler)
{
    StorageState &s = state();
    const QMutexLocker lock(&s.mutex);
    s.writeFailureHandler = std::move(handler);
    s.failingPaths.clear();
}

Storage::ReadStatus Storage::readFile(const QString &path, QByteArray *bytes)
{
    switch (RegularFile::read(path, bytes)) {
    case RegularFile::Read::missing:
        return ReadStatus::missing;
    case RegularFile::Read::read:
        return ReadStatus::read;
    case RegularFile::Read::refused:
        break;
    }
    return ReadStatus::unreadable;
}

std::optional<QString> Storage::setAside(const QString &path)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString target = path + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(n);
    if (!QFile::rename(path, target)) {
        qCWarning(lcStorage) << "could not set aside an unreadable file:" << QFileInfo(path).fileName();
        return std::nullopt;
    }
    RegularFile::makePrivate(target);
    qCWarning(lcStorage) << "set aside an unreadable file as" << QFileInfo(target).fileName();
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

std::optional<QJsonValue> StoreFile::readDocument()
{
    if (Storage::disabled())
        return std::nullopt;
    QByteArray bytes;
    switch (Storage::readFile(Storage::filePath(m_name), &bytes)) {
    case Storage::ReadStatus::missing:
        return std::nullopt;
    case Storage::ReadStatus::unreadable:
        keepAside();
        return std::nullopt;
    case Storage::ReadStatus::read:
        break;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        keepAside();
        return std::nullopt;
    }
    if (document.isObject())
        return QJsonValue(document.object());
    if (document.isArray())
        return QJsonValue(document.array());
    keepAside();
    return std::nullopt;
}

void StoreFile::keepAside()
{
    if (!Storage::setAside(Storage::filePath(m_name)))
        m_blocked = true;
}

bool StoreFile::save(const QJsonValue &value)
{
    if (Storage::disabled())
        return true;
    if (m_blocked)
        return false;
    const auto bytes = Storage::encode(value);
    if (!bytes)
        return false;
    return Storage::writeAtomically(Storage::filePath(m_name), *bytes);
}
