#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The files Zy keeps for itself, handled without trusting what stands at a path: a named pipe,
// a device or a huge file is refused instead of read, and tightening permissions never follows
// a symbolic link nor touches what belongs to someone else.
namespace RegularFile {

// Well above anything Zy writes; a larger file is not one of Zy's.
constexpr qint64 maxBytes = 64 * 1024 * 1024;

enum class Read {
    missing, // nothing at the path (a dangling symbolic link is something: refused)
    read,
    refused // not a regular file, larger than the limit, or it could not be read
};

// Which version of a file was read: the file itself (device and inode), its size and the time of
// its last change, as its open descriptor shows them.
struct Stamp
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;

    bool operator==(const Stamp &) const = default;
    // The file at `name` in this version, as one string: what a list of files that failed keeps.
    QString keyFor(const QString &name) const;
};

// Reads the whole file when it is a regular file (a symbolic link to one is followed) of at most
// `limit` bytes. Never blocks on a pipe. `bytes` (and `stamp`, when given) are only set when the
// answer is `read`. A refusal because opening or reading failed (an input/output error, no
// permission: the file itself may be sound) sets `systemError` to the errno; a refusal for what
// stands there (not a regular file, too large, a link that leads nowhere) sets it to 0.
Read read(const QString &path, QByteArray *bytes, qint64 limit = maxBytes, Stamp *stamp = nullptr,
    int *systemError = nullptr);

// The stamp of what the path leads to (following symbolic links), as stat finds it without
// opening anything; nothing when there is nothing there. `regular`, when given, tells whether it
// is a regular file.
std::optional<Stamp> stampOf(const QString &path, bool *regular = nullptr);

// True when the path leads to a regular file (following symbolic links).
bool isRegular(const QString &path);

// Makes the folder, and its missing parents, readable by the user only (0700); an existing
// folder of the user's is made 0700 too. False with the system's error text (and its errno in
// `systemError`) when it is not a folder or cannot be made.
bool makePrivateFolder(const QString &path, QString *error = nullptr, int *systemError = nullptr);

// Makes one thing private when it is the user's own: a folder 0700, a regular file 0600.
// A symbolic link, a special file or someone else's is left as it is.
void makePrivate(const QString &path);

// makePrivate on a folder and on every regular file directly inside it. A missing folder is
// not made.
void makePrivateWithFiles(const QString &folder);

// Who may read a file written whole: the user alone (0600, Zy's own files), or as an ordinary
// new file (the old file's mode, else 0666 less the umask) for what the user saves elsewhere.
enum class Access { userOnly, ordinary };

// The moment a whole write puts its file in place, for a writer that must know it: `mayPlace` is
// asked just before (false leaves the old file and fails the write with ECANCELED), and
// `placed` is told right after, with whether the file took its place; once asked, always told.
struct Placing
{
    std::function<bool()> mayPlace;
    std::function<void(bool placed)> placed;
    // Asked before the temporary file is made and before its flush: false ends the write there
    // (ECANCELED), the old file as it was.
    std::function<bool()> mayGoOn;
};

// Replaces the file with exactly these bytes, or leaves the old one as it was. The bytes go to a
// temporary file beside it, and only once every write, the flush to the disk and the close have
// succeeded does it take the file's place; the folder is then flushed to the disk too, so that
// the new name survives a power cut. A symbolic link at the path is followed, so the file it
// leads to is replaced. False with the system's error text (and its errno in `systemError`)
// otherwise; no temporary file is left behind then. Once the file is in its place the write
// counts as done: a failed flush of the folder after that answers true, with its error in
// `error` and `systemError`.
bool writeWhole(const QString &path, const QByteArray &bytes, Access access = Access::userOnly,
    QString *error = nullptr, int *systemError = nullptr, const Placing *placing = nullptr);

// Whether a file name is one writeWhole gives the temporary files of the file named `name`
// (".<name>.saving-XXXXXX", six letters or digits; a very long name is shortened as writeWhole
// shortens it).
bool isTemporaryNameOf(const QString &fileName, const QString &name);

// Removes the temporary files a killed writeWhole left directly in the folder for the named
// files: only those names, only regular files of the user's own; a link, a folder or anything
// else stays, and so does a user's file of a like name. A folder that is itself a symbolic link
// is not followed.
void removeTemporaryFiles(const QString &folder, const QStringList &names);

} // namespace RegularFile
