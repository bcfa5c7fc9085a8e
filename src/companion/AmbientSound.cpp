/*
 * Looks up the café recording on disk and tells which sounds can be played, checking the files
 * afresh on each call.
 */
#include "companion/AmbientSound.h"

#include "companion/ResourceBundle.h"

#include <QDir>
#include <QFileInfo>

QStringList ambientResourceFolders()
{
    return ResourceBundle::resourceFolders();
}

QString cafeLoopFile(const QStringList &folders)
{
    for (const QString &folder : folders) {
        const QFileInfo file(QDir(folder).filePath(QStringLiteral("ambient-cafe.mp3")));
        // An unusable file does not end the search; a later folder can still supply the loop.
        if (ResourceBundle::isUsableFile(file.filePath(), maxCafeLoopBytes))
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
    // Reached only by a value outside the enumeration.
    return false;
}
