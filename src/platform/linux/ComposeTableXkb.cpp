#include "platform/ComposeTable.h"

#include "platform/Processes.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <thread>

namespace {

// The system's table for the locale, as the library would have read it with no table of the
// user's.
constexpr char localeTable[] = "include \"%L\"\n";
// Larger than any table a person writes; the system's own are about 600 KiB.
constexpr qint64 tableLimit = 4 * 1024 * 1024;

} // namespace

namespace ComposeTable {

QString copyPath(const QString &runtime)
{
    return runtime + QStringLiteral("/zy-XCompose");
}

void prepare()
{
    if (!qEnvironmentVariableIsEmpty("XCOMPOSEFILE"))
        return;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !QDir::isAbsolutePath(runtime))
        return;
    const QString copy = copyPath(runtime);
    // The locale's table until the user's is read: a key pressed meanwhile finds a table. A copy
    // made before (by a running Zy, or a command line's Zy beside it) is left as it is until the
    // thread has read the user's table again.
    if (!QFileInfo(copy).isFile() && !RegularFile::writeWhole(copy, localeTable))
        return;
    qputenv("XCOMPOSEFILE", QFile::encodeName(copy));
    Processes::keepFromPrograms(QStringLiteral("XCOMPOSEFILE"));
    // Where the library looks for the user's own table, in its order.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString home = QDir::homePath();
    if (config.isEmpty())
        config = home + QStringLiteral("/.config");
    const QStringList own { config + QStringLiteral("/XCompose"), home + QStringLiteral("/.XCompose") };
    // A disk that never answers holds this thread alone; nothing waits for it.
    std::thread([own, copy] {
        for (const QString &path : own) {
            QByteArray table;
            if (RegularFile::read(path, &table, tableLimit) != RegularFile::Read::read)
                continue;
            RegularFile::writeWhole(copy, table);
            return;
        }
        RegularFile::writeWhole(copy, localeTable);
    }).detach();
}

} // namespace ComposeTable
