#pragma once

#include <QIcon>
#include <QString>

// An application's icon from its desktop entry's Icon= key, through the icon theme (or the
// file, when the key names one). The theme lookup, the reading of the files and the helper
// program that turns their bytes into pictures all run on a thread of their own (IconDecoder):
// icon files are other programs' and may stand on a slow file system. The lookups of one turn of
// the event loop share a short wait for that thread, and an icon that takes longer is put off to
// a later turn while the thread goes on with it. Looked up once per id and kept (until the
// applications installed change): the lists redraw often.
namespace AppIcon {

// Larger than any application icon; a larger file is not one.
constexpr qint64 maxFileBytes = 4 * 1024 * 1024;
// How long a list waits at least before it asks again for the icons put off, in ms: the event
// loop runs meanwhile.
constexpr int putOffRetryMs = 50;

// Null when the application is not installed or names no icon that can be found; the caller
// then draws the dashed placeholder. `putOff` as for fromIconKey: such an icon is not kept.
QIcon forApp(const QString &appId, bool *putOff = nullptr);
// The icon for a desktop entry's Icon= value: the picture file an absolute path names, else the
// theme's icon of that name. A relative path is neither and gives a null icon. `putOff` is set
// when the icon is not decoded yet (the helper is still at it, or busy with another file): a
// null icon that is not to be kept, and asked for again a little later.
QIcon fromIconKey(const QString &key, bool *putOff = nullptr);
// The picture at an absolute path, read whole and decoded by the helper: null for anything but
// a regular file of at most maxFileBytes (a pipe, a device, a folder, a link to one), for bytes
// that are no picture, for a drawing that refers to other files, and for a file whose decoding
// took too long or crashed the helper (until the file changes).
QIcon fromFile(const QString &path, bool *putOff = nullptr);
// The icon of the desktop file at an absolute path: its Icon= value, as fromIconKey. The file is
// read on the decoder's thread too.
QIcon fromDesktopFile(const QString &path, bool *putOff = nullptr);
// A desktop file's Icon= value in its main group; empty when it has none.
QString desktopIconKey(const QByteArray &desktopFile);
// Once, at start, before any window: Qt's own icon loader gets Zy's resources alone, so that
// no picture Qt draws itself (a style's, a message box's, a file dialog's) comes from a file of
// the user's icon themes, which Qt would open on the main thread and wait on. The desktop's
// theme name is kept for Zy's own lookup.
void keepQtToOwnIcons();
// The theme Zy looks application icons up in (the desktop's when empty), its theme folders and
// the loose pictures' folders (IconTheme's defaults when empty). Tests.
void setThemeFolders(const QString &theme, const QStringList &roots, const QStringList &pixmapRoots);
// Forgets every kept icon (after installing or removing applications, and in tests); the
// files whose decoding failed stay remembered.
void forget();
// The helper program, its budget for one file and the waiting of one turn, in ms; the defaults
// when empty and 0 (tests).
void setDecoding(const QString &helperProgram, int budgetMs, int turnWaitMs = 0);
// The helper's budget for one file and the waiting of one turn, keeping what is known of files
// (tests): a file already with the helper keeps the budget it was given.
void setBudget(int budgetMs, int turnWaitMs = 0);
// How long a list waits before it asks again for the icons put off, in ms: putOffRetryMs, or
// until the lookups may wait for the helper again.
int retryAfterMs();
// How many files were handed to the helper since setDecoding (tests).
int decodings();
// The longest the main thread waited for the helper in one turn since setDecoding, in ms
// (tests).
qint64 longestWaitMs();

} // namespace AppIcon
