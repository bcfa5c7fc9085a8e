#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Another program's file read for a thread that must not wait long (the main thread): it may
// stand on a slow file system (a home on NFS or sshfs, a disk under heavy writes), where one
// read can take seconds.
namespace ForeignFile {

// Reads the file as RegularFile::read does (a regular file of at most `limit` bytes, never
// blocking on a pipe) on a thread of its own, and waits for it at most `ms`. Nothing when it is
// missing, refused or not read by then; a read still held is left to finish on its own.
std::optional<QByteArray> readWithin(const QString &path, qint64 limit, int ms);

} // namespace ForeignFile
