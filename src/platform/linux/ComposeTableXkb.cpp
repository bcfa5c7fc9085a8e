#include "platform/ComposeTable.h"

#include "platform/Processes.h"
#include "platform/linux/OwnFolder.h"

#include <QDir>
#include <QFile>

#include <string>
#include <vector>

namespace {

constexpr char copyName[] = "zy-XCompose";
// The system's table for the locale, as the library would have read it with no table of the
// user's.
constexpr char localeTable[] = "include \"%L\"\n";
// Larger than any table a person writes; the system's own are about 600 KiB.
constexpr long long tableLimit = 4 * 1024 * 1024;

std::string bytesOf(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

} // namespace

namespace ComposeTable {

QString copyPath(const QString &runtime)
{
    return runtime + QLatin1Char('/') + QLatin1String(copyName);
}

std::function<void()> prepare()
{
    if (!qEnvironmentVariableIsEmpty("XCOMPOSEFILE"))
        return {};
    const OwnFolder runtime = OwnFolder::runtime();
    // The locale's table until the user's is read: a key pressed meanwhile finds a table. A copy
    // made before (by a running Zy, or a command line's Zy beside it) is left as it is until the
    // user's table has been read again. Anything else at the name leaves the library to read the
    // user's table itself.
    const std::optional<OwnFolder::FileId> copy = runtime.file(copyName, localeTable);
    if (!copy)
        return {};
    qputenv("XCOMPOSEFILE", QByteArray::fromStdString(runtime.path() + '/' + copyName));
    Processes::keepFromPrograms(QStringLiteral("XCOMPOSEFILE"));
    // Where the library looks for the user's own table, in its order.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString home = QDir::homePath();
    if (config.isEmpty())
        config = home + QStringLiteral("/.config");
    const std::vector<std::string> own { bytesOf(config + QStringLiteral("/XCompose")),
        bytesOf(home + QStringLiteral("/.XCompose")) };
    return [runtime, id = *copy, own] {
        for (const std::string &path : own) {
            if (const std::optional<std::string> table = readSmallFile(path, tableLimit)) {
                runtime.replace(copyName, id, *table);
                return;
            }
        }
        runtime.replace(copyName, id, localeTable);
    };
}

} // namespace ComposeTable
