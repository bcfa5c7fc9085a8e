#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The user's folders as the XDG base directory rules name them: a variable's value when it is an
// absolute path, else the folder's default under the home. A relative path in these variables is
// invalid and ignored: Zy leaves the folder it was started in for the root, and a relative value
// would name one folder at the start and another after, where the saves would go.
namespace XdgFolders {

// The variables naming one folder each, and those naming a list of them (colon-separated).
inline const QStringList folderVariables { QStringLiteral("XDG_DATA_HOME"), QStringLiteral("XDG_CONFIG_HOME"),
    QStringLiteral("XDG_CACHE_HOME"), QStringLiteral("XDG_STATE_HOME"), QStringLiteral("XDG_RUNTIME_DIR") };
inline const QStringList listVariables { QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("XDG_CONFIG_DIRS") };

// The home: $HOME when it is an absolute path, else the account's home from the user database
// (the root when there is none).
QString home(const QProcessEnvironment &environment);
// $XDG_DATA_HOME, else ~/.local/share.
QString dataHome(const QProcessEnvironment &environment);
// $XDG_CONFIG_HOME, else ~/.config.
QString configHome(const QProcessEnvironment &environment);

// The same for Zy's own environment now.
QString home();
QString dataHome();
QString configHome();

// Takes every value the rules ignore out of Zy's own environment: a folder variable holding a
// relative path is unset, and a list keeps its absolute entries (unset when none is left). Qt,
// the libraries in the process and every program Zy starts then find the same folders Zy uses,
// never one named relative to the working folder. Answers the variables changed. Main thread,
// while Zy is still one thread: it changes the environment.
QStringList dropRelative();
// One line in the log ("zy.folders") for each variable dropRelative() changed.
void logIgnored(const QStringList &names);

} // namespace XdgFolders
