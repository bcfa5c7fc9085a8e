#pragma once

#include <QString>
#include <QStringList>

// A folder of the program's own resources, looked up by name and extension the way the voice
// script and its recordings are ("script" + "json", "<line id>" + "mp3"). An empty bundle has
// nothing in it.
class ResourceBundle
{
public:
    ResourceBundle() = default;
    explicit ResourceBundle(const QString &folder);

    QString folder() const { return m_folder; }
    bool isEmpty() const { return m_folder.isEmpty(); }

    // Well above any of the program's own resources; a larger file is not one of them.
    static constexpr qint64 maxFileBytes = 64 * 1024 * 1024;

    // The absolute path of "<name>.<extension>" in the folder when that is a readable regular
    // file of at most `limit` bytes; empty otherwise. A name that would leave the folder ("..",
    // a "/") is never looked up.
    QString path(const QString &name, const QString &extension, qint64 limit = maxFileBytes) const;

    // Whether the path leads (through links too) to a readable regular file of at most `limit`
    // bytes. Packages and users put these files; a pipe or a device there would stop whatever
    // opens it, and is never handed on. Looks without opening.
    static bool isUsableFile(const QString &path, qint64 limit = maxFileBytes);

    // Where the program's own resources are looked for, in order: "share/zy" beside the
    // program's "bin" folder, "zy" in each of $XDG_DATA_DIRS, then "resources" of the source tree
    // a development build came from; `subfolder` is appended to each.
    static QStringList resourceFolders(const QString &subfolder = QString());

    // The voice bundle of this installation: the first of voiceFolders() that holds the script.
    // Empty when none does.
    static ResourceBundle voice();
    // Where voice packs are looked for: the folder set by setVoiceFolderOverride() alone when
    // there is one, otherwise resourceFolders("voice").
    static QStringList voiceFolders();
    // For tests and development: look in this folder only. An empty text goes back to the rest.
    static void setVoiceFolderOverride(const QString &folder);

private:
    QString m_folder;
};
