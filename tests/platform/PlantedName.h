#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QString>
#include <QTest>

#include <sys/stat.h>

// What another program may have put at a name Zy uses in the runtime folder: something Zy must
// neither follow, change, re-mode nor remove. Its target is the user's data, recorded whole so a
// test can show it untouched.
namespace PlantedName {

// Each file at or under `path` (the path itself as ""), without following links: its mode, and
// the bytes of a regular file.
inline QMap<QString, QByteArray> record(const QString &path)
{
    QMap<QString, QByteArray> found;
    const auto add = [&found](const QString &name, const QString &file) {
        struct stat info = {};
        if (::lstat(QFile::encodeName(file).constData(), &info) != 0)
            return;
        QByteArray entry = QByteArray::number(uint(info.st_mode), 8);
        if (S_ISREG(info.st_mode)) {
            QFile read(file);
            entry += ' ' + (read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray("unreadable"));
        }
        found.insert(name, entry);
    };
    add(QString(), path);
    const QDir folder(path);
    for (const QString &name : folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        add(name, folder.filePath(name));
    return found;
}

// The user's folder of notes: mode 0755, three files.
inline bool makeFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        return false;
    for (const char *name : { "notes.txt", "thesis.tex", ".bashrc" }) {
        QFile file(path + QLatin1Char('/') + QLatin1String(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray("the user's ") + name + '\n') < 0)
            return false;
    }
    return ::chmod(QFile::encodeName(path).constData(), 0755) == 0;
}

// The user's file: mode 0644, some bytes.
inline bool makeFile(const QString &path, mode_t mode = 0644)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("the user's own file\n") > 0 && file.flush()
        && ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

} // namespace PlantedName
