#pragma once

#include <QIcon>
#include <QString>

// An application's icon from its desktop entry's Icon= key, through the icon theme (or the
// file, when the key names one). Zy reads the icon files itself and the helper program turns
// their bytes into pictures (IconDecoder), within a budget the lookups of one turn of the event
// loop share. Looked up once per id and kept: the lists redraw often and the theme lookup
// touches the disk.
namespace AppIcon {

// Larger than any application icon; a larger file is not one.
constexpr qint64 maxFileBytes = 4 * 1024 * 1024;

// Null when the application is not installed or names no icon that can be found; the caller
// then draws the dashed placeholder. `putOff` as for fromIconKey: such an icon is not kept.
QIcon forApp(const QString &appId, bool *putOff = nullptr);
// The icon for a desktop entry's Icon= value: the picture file an absolute path names, else the
// theme's icon of that name. A relative path is neither and gives a null icon. `putOff` is set
// when the icon could not be decoded yet (the budget of this turn is spent): a null icon that
// is not to be kept.
QIcon fromIconKey(const QString &key, bool *putOff = nullptr);
// The picture at an absolute path, read whole and decoded by the helper: null for anything but
// a regular file of at most maxFileBytes (a pipe, a device, a folder, a link to one), for bytes
// that are no picture, for a drawing that refers to other files, and for a file whose decoding
// took too long or crashed the helper (until the file changes).
QIcon fromFile(const QString &path, bool *putOff = nullptr);
// Once per run, before the first theme lookup: the hicolor theme and the data folders' icons
// and pixmaps as fallbacks, for desktops without a platform theme.
void ensureThemeFallback();
// Forgets every kept icon (after installing or removing applications, and in tests); the
// files whose decoding failed stay remembered.
void forget();
// The helper program and the budget of a turn in ms; the defaults when empty and 0 (tests).
void setDecoding(const QString &helperProgram, int budgetMs);
// How many files were handed to the helper since setDecoding (tests).
int decodings();

} // namespace AppIcon
