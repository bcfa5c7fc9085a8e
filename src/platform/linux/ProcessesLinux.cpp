/*
 * Supplies the Linux versions of the process calls as function objects, and keeps a list of
 * environment variables that started programs must not inherit. Names are added through
 * keepFromPrograms(), and startDetached reads the list at each start, so a name has to be added
 * before the program is started.
 */
#include "platform/Processes.h"

#include "platform/linux/ProcessInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

namespace {

// Written only while Zy is one thread, read after.
QStringList &ownVariables()
{
    static QStringList names;
    return names;
}

} // namespace

void Processes::keepFromPrograms(const QString &name)
{
    if (!ownVariables().contains(name))
        ownVariables().append(name);
}

QStringList Processes::keptFromPrograms()
{
    return ownVariables();
}

Processes Processes::system()
{
    Processes processes;
    processes.exists = [](qint32 pid) { return pid > 0 && ProcessInfo::exists(pid); };
    processes.executable = [](qint32 pid) -> QString {
        if (pid <= 0)
            return {};
        QString target = QFileInfo(QStringLiteral("/proc/") + QString::number(pid) + QStringLiteral("/exe")).symLinkTarget();
        // A program replaced by an update while it ran: the new file at that path is the one
        // to start.
        const QLatin1String deleted(" (deleted)");
        if (target.endsWith(deleted))
            target.chop(deleted.size());
        // An unreadable link gives an empty target, which is not absolute, so the caller gets an
        // empty string.
        return QFileInfo(target).isAbsolute() ? target : QString();
    };
    processes.startDetached = [](const QString &program, const QStringList &arguments) {
        // Works on a copy: the variables stay set for Zy itself, such as the XCURSOR_PATH that
        // PointerThemes::prepare() sets for its own library.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString &name : ownVariables())
            environment.remove(name);
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        process.setWorkingDirectory(QDir::homePath());
        process.setProcessEnvironment(environment);
        return process.startDetached();
    };
    return processes;
}
