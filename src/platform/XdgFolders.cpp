/*
 * Works out the home, data and config folders from environment variables, read through a callable
 * so that the same templates serve a given QProcessEnvironment and the live environment. Each
 * lookup prefers an absolute value, then a default under the home, which itself falls back to the
 * user database and last to the root. dropRelative applies the same test to the live variables and
 * returns the names that logIgnored can report.
 */
#include "platform/XdgFolders.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include <pwd.h>
#include <unistd.h>

#include <vector>

Q_LOGGING_CATEGORY(lcFolders, "zy.folders", QtWarningMsg)

namespace {

// Only a path from the root names a folder wherever Zy works (Qt would take ":name" for one).
bool xdgAbsolute(const QString &path)
{
    return path.startsWith(QLatin1Char('/'));
}

QString xdgAccountHome()
{
    std::vector<char> buffer(16384);
    passwd entry = {};
    passwd *found = nullptr;
    // A return of 0 with `found` still null means the account has no entry, so both are checked.
    // pw_dir points into `buffer` and must be decoded before that is destroyed.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir) {
        const QString path = QFile::decodeName(found->pw_dir);
        if (xdgAbsolute(path))
            return QDir::cleanPath(path);
    }
    return QDir::rootPath();
}

// A folder variable's value when it is absolute, else `fallback` under the home.
template <class Value> QString xdgFolder(Value value, const QString &name, const QString &home, const QString &fallback)
{
    const QString set = value(name);
    if (xdgAbsolute(set))
        return QDir::cleanPath(set);
    // An unset variable reads as empty, fails the test above and ends here. `fallback` brings its
    // own slash: with the home "/", "//.local/share" is cleaned to "/.local/share".
    return QDir::cleanPath(home + fallback);
}

template <class Value> QString xdgHomeOf(Value value)
{
    const QString home = value(QStringLiteral("HOME"));
    return xdgAbsolute(home) ? QDir::cleanPath(home) : xdgAccountHome();
}

QString xdgValueNow(const QString &name)
{
    return qEnvironmentVariable(name.toLatin1().constData());
}

} // namespace

namespace XdgFolders {

QString home(const QProcessEnvironment &environment)
{
    return xdgHomeOf([&](const QString &name) { return environment.value(name); });
}

QString dataHome(const QProcessEnvironment &environment)
{
    const auto value = [&](const QString &name) { return environment.value(name); };
    return xdgFolder(value, QStringLiteral("XDG_DATA_HOME"), xdgHomeOf(value), QStringLiteral("/.local/share"));
}

QString configHome(const QProcessEnvironment &environment)
{
    const auto value = [&](const QString &name) { return environment.value(name); };
    return xdgFolder(value, QStringLiteral("XDG_CONFIG_HOME"), xdgHomeOf(value), QStringLiteral("/.config"));
}

QString home()
{
    return xdgHomeOf(xdgValueNow);
}

QString dataHome()
{
    return xdgFolder(xdgValueNow, QStringLiteral("XDG_DATA_HOME"), home(), QStringLiteral("/.local/share"));
}

QString configHome()
{
    return xdgFolder(xdgValueNow, QStringLiteral("XDG_CONFIG_HOME"), home(), QStringLiteral("/.config"));
}

QStringList dropRelative()
{
    QStringList changed;
    for (const QString &name : folderVariables) {
        const QByteArray key = name.toLatin1();
        const QByteArray value = qgetenv(key.constData());
        // An empty value stays as it is and is not reported: the lookups treat it like an unset
        // one.
        if (!value.isEmpty() && !value.startsWith('/')) {
            qunsetenv(key.constData());
            changed << name;
        }
    }
    for (const QString &name : listVariables) {
        const QByteArray key = name.toLatin1();
        const QByteArray value = qgetenv(key.constData());
        if (value.isEmpty())
            continue;
        QByteArrayList kept;
        bool dropped = false;
        for (const QByteArray &entry : value.split(':')) {
            // An empty entry alone does not count as a change: "/a::/b" stays untouched, while
            // "/a::b" becomes "/a", losing the empty entry along with the relative one.
            if (entry.startsWith('/'))
                kept << entry;
            else if (!entry.isEmpty())
                dropped = true;
        }
        if (!dropped)
            continue;
        // Unset rather than set to an empty list, so that a list such as "a:b" leaves no variable
        // behind.
        if (kept.isEmpty())
            qunsetenv(key.constData());
        else
            qputenv(key.constData(), kept.join(':'));
        changed << name;
    }
    return changed;
}

void logIgnored(const QStringList &names)
{
    for (const QString &name : names)
        qCWarning(lcFolders).noquote() << name << "holds a relative path, which names no folder: ignored";
}

} // namespace XdgFolders
