#pragma once

#include <QHash>
#include <QSet>
#include <QString>

// The browsers the companion knows, by app id. Scriptable browsers can be asked for the host of
// their front tab and told to close it; title-only browsers count as browsers but are never
// asked, so their site is guessed from the window title. Each browser is listed under its
// reverse-DNS application id as well as its package and Flatpak ids, so a list shared between
// machines means the same thing.
namespace BrowserTables {

// How the front tab's address is read, per scriptable browser: a one-line script template ("%@"
// stands for the app id) or a description of what the browser bridge reads, kept as data. Only
// the keys matter: the bridge reads every one of them the same way and runs none of the values.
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
