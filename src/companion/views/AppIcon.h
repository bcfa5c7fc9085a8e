#pragma once

#include <QIcon>
#include <QString>

// An application's icon from its desktop entry's Icon= key, through the icon theme (or the
// file, when the key names one). Looked up once per id and kept: the lists redraw often and the
// theme lookup touches the disk.
namespace AppIcon {

// Larger than any application icon; a larger file is not one.
constexpr qint64 maxFileBytes = 4 * 1024 * 1024;

// Null when the application is not installed or names no icon that can be found; the caller
// then draws the dashed placeholder.
QIcon forApp(const QString &appId);
// The icon for a desktop entry's Icon= value: the picture file an absolute path names, else the
// theme's icon of that name. A relative path is neither and gives a null icon.
QIcon fromIconKey(const QString &key);
// The picture at an absolute path, read whole and decoded from memory: null for anything but a
// regular file of at most maxFileBytes (a pipe, a device, a folder, a link to one), for bytes
// that are no picture, and for a drawing that refers to other files.
QIcon fromFile(const QString &path);
// Once per run, before the first theme lookup: the hicolor theme and the data folders' icons
// and pixmaps as fallbacks, for desktops without a platform theme.
void ensureThemeFallback();
// Forgets every kept icon (after installing or removing applications, and in tests).
void forget();

} // namespace AppIcon
