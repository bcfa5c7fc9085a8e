#pragma once

#include "platform/DesktopEntries.h"
#include "storage/Storage.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

// Gives one test case its own support and config folders, so no test ever touches the user's
// real files. Build one per test function (or in init()) and let it go in cleanup(). Qt's own
// settings (a file dialog's) go nowhere, as Zy's main has them: Qt would take the configuration
// folder of the first case that asks, and write there after that case's folder is gone.
class ScopedStorage
{
public:
    ScopedStorage()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
        qputenv("XDG_DATA_HOME", (m_dir.path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_dir.path() + QStringLiteral("/config")).toUtf8());
        Storage::setDisabled(false);
        Storage::setDirectory(supportFolder());
    }
    ~ScopedStorage() { Storage::setDisabled(false); }

    QString root() const { return m_dir.path(); }
    QString supportFolder() const { return m_dir.path() + QStringLiteral("/data/Zy"); }
    QString configFolder() const { return m_dir.path() + QStringLiteral("/config/Zy"); }
    QString path(const QString &name) const { return supportFolder() + QLatin1Char('/') + name; }

    void write(const QString &name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
    }
    QByteArray read(const QString &name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    bool exists(const QString &name) const { return QFile::exists(path(name)); }
    // The files kept aside after a failed read, such as "history.json.unreadable-…".
    QStringList setAside(const QString &name) const
    {
        return QDir(supportFolder()).entryList({ name + QStringLiteral(".unreadable-*") }, QDir::Files);
    }

    // The Unix permission bits of a file or folder, such as 0600.
    static int mode(const QString &path)
    {
        struct stat info
        {
        };
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    }

private:
    QTemporaryDir m_dir;
};

// The names made in a folder since `watch` (an inotify descriptor opened with IN_NONBLOCK and
// watching IN_CREATE) began, in the order they were made.
inline QStringList namesMade(int watch)
{
    QStringList made;
    alignas(inotify_event) char buffer[8192];
    const ssize_t length = ::read(watch, buffer, sizeof buffer);
    for (ssize_t at = 0; at < length;) {
        const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
        made << QFile::decodeName(event->name);
        at += ssize_t(sizeof(inotify_event) + event->len);
    }
    return made;
}

// Has the applications folders read again and waits for it, so that the desktop entries a test
// has just written are known (the reader thread would only see them a moment later).
inline bool readEntriesAgain()
{
    DesktopEntries entries;
    entries.rescan();
    return entries.waitUntilRead(20000);
}
