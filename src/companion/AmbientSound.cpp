#include "companion/AmbientSound.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QStringList ambientResourceFolders()
{
    QStringList folders;
    // An installed program lives in <prefix>/bin; its data sits in <prefix>/share/zy.
    if (QCoreApplication::instance())
        folders << QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/zy"));
    // A build run from its build folder finds the resources of the tree it was built from.
    folders << QDir::cleanPath(QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../../resources"));
    return folders;
}

QString cafeLoopFile(const QStringList &folders)
{
    for (const QString &folder : folders) {
        const QFileInfo file(QDir(folder).filePath(QStringLiteral("ambient-cafe.mp3")));
        if (file.isFile() && file.isReadable())
            return file.absoluteFilePath();
    }
    return {};
}

bool isAvailable(AmbientSound sound, const QStringList &folders)
{
    switch (sound) {
    case AmbientSound::off:
    case AmbientSound::brown:
    case AmbientSound::pink:
        return true;
    case AmbientSound::cafe:
        return !cafeLoopFile(folders).isEmpty();
    }
    return false;
}
