#pragma once

#include "storage/Storage.h"

#include <QString>
#include <QStringList>

// What the live launch does for the user's files before the model reads them: Zy's folders are
// made the user's alone, and a file that cannot be saved is told to the user once.
namespace DataSafety {

// The files Zy keeps in its data folder.
QStringList storeFileNames();

// Makes the config and data folders private (0700, their files 0600), removes the
// temporary copies a killed save left there of Zy's own files, and from now on posts one desktop
// notification for the first failed save of each file, and one for each file it sets aside or
// could not read. Does nothing while storage is disabled.
void prepare();

// The notification for a file that could not be saved, naming the cause from the errno (no
// space, a read-only disk, an input/output error, no permission, a file too large; the system's reason else) and
// what the user can do about it.
QString noticeTitle(const QString &fileName);
QString noticeBody(int systemError, const QString &error);
// The notification for the files the quit could not wait for (the disk was too slow): what
// changed in them since their last save is lost.
QString notSavedAtTheEndBody(const QStringList &fileNames);

// Why a save failed, in a few words: "no space left on the disk", "the disk is read-only", "the
// disk reported an input/output error", "ZU! is not allowed to write there", "it would be larger
// than the 4 MB ZU! keeps in one file" (EFBIG, also a save Zy refuses for its size), else the
// system's reason.
QString cause(int systemError, const QString &error);
// The notification for a file Zy could not use at the start: "ZU! set aside jar.json", naming
// where the file is kept now, or "ZU! could not read jar.json", with why and what becomes of what
// changes meanwhile (it is not saved until the next start).
QString readNoticeTitle(const Storage::ReadProblem &problem);
QString readNoticeBody(const Storage::ReadProblem &problem);

// What a file holds for the user ("the jar" for jar.json); the file's name for another file.
QString subject(const QString &fileName);
// The one line an action whose change could not be saved answers with:
// "ZU! could not save the jar: no space left on the disk."
QString saveFailure(const QString &fileName, int systemError, const QString &error);

} // namespace DataSafety
