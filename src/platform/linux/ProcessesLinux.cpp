#include "platform/Processes.h"

#include "platform/linux/ProcessInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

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
        return QFileInfo(target).isAbsolute() ? target : QString();
    };
    processes.startDetached = [](const QString &program, const QStringList &arguments) {
        return QProcess::startDetached(program, arguments, QDir::homePath());
    };
    return processes;
}
