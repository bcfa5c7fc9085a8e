#pragma once

#include <QString>
#include <QStringList>

// What the live launch does for the user's files before the model reads them: Zy's folders are
// made the user's alone, and a file that cannot be saved is told to the user once.
namespace DataSafety {

// The files Zy keeps in its data folder.
QStringList storeFileNames();

// Makes the config, data and cache folders private (0700, their files 0600), removes the
// temporary copies a killed save left there of Zy's own files, and from now on posts one desktop notification for
// the first failed save of each file. Does nothing while storage is disabled.
void prepare();

// The notification for a file that could not be saved, with the system's reason.
QString noticeTitle(const QString &fileName);
QString noticeBody(const QString &error);

} // namespace DataSafety
