#pragma once

#include <QHash>
#include <QSet>
#include <QString>

// The browsers the companion knows, by app id. Scriptable browsers can be asked for the host of
// their front tab and told to close it; title-only browsers count as browsers but are never
// asked, so their site is guessed from the window title. Both macOS ids and the Linux app ids
// (package and Flatpak) of the same browsers are listed, so a list shared between machines
// means the same thing.
namespace BrowserTables {

// How the front tab's address is read, per scriptable browser: for the macOS ids the AppleScript
// a Mac runs ("%@" stands for the app id), for the Linux ids what the browser bridge reads. Only
// the keys matter on Linux, where the bridge reads every one of them the same way.
const QHash<QString, QString> &scripts();
// How the front tab is closed, with the same keys.
const QHash<QString, QString> &closeScripts();
const QSet<QString> &titleOnly();

// Has a read template (a browser whose tab may be read and closed once the user allows it).
bool isScriptable(const QString &bundleID);
// Scriptable or title-only.
bool isBrowser(const QString &bundleID);

// The template with the app id put in for every "%@".
QString fill(const QString &script, const QString &bundleID);

} // namespace BrowserTables
