#pragma once

#include <QIcon>
#include <QString>

// An application's icon from its desktop entry's Icon= key, through the icon theme (or the
// file, when the key names one). Looked up once per id and kept: the lists redraw often and the
// theme lookup touches the disk.
namespace AppIcon {

// Null when the application is not installed or names no icon that can be found; the caller
// then draws the dashed placeholder.
QIcon forApp(const QString &appId);
// The icon for a desktop entry's Icon= value.
QIcon fromIconKey(const QString &key);
// Once per run, before the first theme lookup: the hicolor theme and the data folders' icons
// and pixmaps as fallbacks, for desktops without a platform theme.
void ensureThemeFallback();
// Forgets every kept icon (after installing or removing applications, and in tests).
void forget();

} // namespace AppIcon
