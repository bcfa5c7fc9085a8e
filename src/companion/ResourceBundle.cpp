/*
 * Finds the program's resource files on disk. resourceFolders() builds an ordered list of
 * candidate folders, voiceFolders() narrows it to the override when one is set, and voice()
 * returns a bundle for the first folder that holds the script. path() then looks up single files
 * inside that bundle.
 */
#include "companion/ResourceBundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// A static inside the function is built on first use, so it is ready even for a caller that runs
// during static initialisation.
QString &voiceOverride()
{
    static QString folder;
    return folder;
}

} // namespace

// Made absolute once, so a later change of the working directory does not move the bundle. An
// empty folder stays empty, because isEmpty() and path() rely on that.
ResourceBundle::ResourceBundle(const QString &folder)
    : m_folder(folder.isEmpty() ? QString() : QFileInfo(folder).absoluteFilePath())
{ }

bool ResourceBundle::isUsableFile(const QString &path, qint64 limit)
{
    const QFileInfo info(path);
    return info.isFile() && info.isReadable() && info.size() <= limit;
}

// The name is checked before any path is built: a "/" could lead out of the folder, and a NUL
// character would end the path early in system calls.
QString ResourceBundle::path(const QString &name, const QString &extension, qint64 limit) const
{
    if (m_folder.isEmpty() || name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(u'/') || name.contains(QChar(0)) || extension.contains(u'/') || extension.contains(QChar(0)))
        return {};
    const QString file = m_folder + u'/' + name + u'.' + extension;
    return isUsableFile(file, limit) ? file : QString();
}

// The script decides: a folder with recordings but no script.json is passed over. Script and
// recordings thus come from one folder and are not mixed between packs.
ResourceBundle ResourceBundle::voice()
{
    for (const QString &folder : voiceFolders()) {
        const ResourceBundle bundle(folder);
        if (!bundle.path(QStringLiteral("script"), QStringLiteral("json")).isEmpty())
            return bundle;
    }
    return {};
}

QStringList ResourceBundle::resourceFolders(const QString &subfolder)
{
    const QString tail = subfolder.isEmpty() ? QString() : QLatin1Char('/') + subfolder;
    QStringList folders;
    // An installed program lives in <prefix>/bin; its data sits in <prefix>/share/zy.
    if (QCoreApplication::instance())
        folders << QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/zy") + tail);
    // Packages that add resources (a voice pack) put them under one of the system's data folders.
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    // Relative entries are skipped, as their meaning would change with the working directory.
    for (const QString &dir : dataDirs.split(u':', Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(dir))
            folders << QDir::cleanPath(dir + QStringLiteral("/zy") + tail);
    }
    // A build run from its build folder finds the resources of the tree it was built from.
    folders << QDir::cleanPath(
        QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../../resources") + tail);
    // Works because cleanPath() gave equal folders equal spelling: "/usr/bin/../share/zy" has
    // become "/usr/share/zy". The first of two equals stays, which keeps the search order.
    folders.removeDuplicates();
    return folders;
}

// An override without a script does not fall back to the other folders; voice() is then empty.
QStringList ResourceBundle::voiceFolders()
{
    if (!voiceOverride().isEmpty())
        return { voiceOverride() };
    return resourceFolders(QStringLiteral("voice"));
}

void ResourceBundle::setVoiceFolderOverride(const QString &folder)
{
    voiceOverride() = folder;
}
