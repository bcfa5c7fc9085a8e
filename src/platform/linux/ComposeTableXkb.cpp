#include "platform/ComposeTable.h"

#include "platform/Processes.h"
#include "platform/XdgFolders.h"
#include "platform/linux/OwnFolder.h"

#include <QFile>

#include <string>
#include <vector>

#include <unistd.h>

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
    //
    // Qt opens the table by its name at the first key press, maybe hours later, when anything may
    // stand at the copy's name (a pipe would hold the main thread for good). So the library is
    // handed the very file looked at now: a descriptor held open for the run, named through
    // /proc, which the thread below points at the user's table once it has one.
    int descriptor = -1;
    const std::optional<OwnFolder::FileId> copy = runtime.file(copyName, localeTable, &descriptor);
    if (!copy)
        return {};
    const std::string held = "/proc/self/fd/" + std::to_string(descriptor);
    if (::access(held.c_str(), R_OK) != 0) {
        // No /proc: nothing names the descriptor, and the library reads the user's table itself.
        ::close(descriptor);
        return {};
    }
    qputenv("XCOMPOSEFILE", QByteArray::fromStdString(held));
    Processes::keepFromPrograms(QStringLiteral("XCOMPOSEFILE"));
    // Where the library looks for the user's own table, in its order.
    const std::vector<std::string> own { bytesOf(XdgFolders::configHome() + QStringLiteral("/XCompose")),
        bytesOf(XdgFolders::home() + QStringLiteral("/.XCompose")) };
    return [runtime, id = *copy, own, descriptor] {
        for (const std::string &path : own) {
            if (const std::optional<std::string> table = readSmallFile(path, tableLimit)) {
                runtime.replace(copyName, id, *table, descriptor);
                return;
            }
        }
        runtime.replace(copyName, id, localeTable, descriptor);
    };
}

} // namespace ComposeTable
