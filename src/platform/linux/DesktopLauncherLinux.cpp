#include "platform/linux/DesktopLauncherLinux.h"

#include "platform/DesktopEntries.h"

#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>

DesktopLauncherLinux::DesktopLauncherLinux(
    QString currentDesktop, Processes processes, std::function<QString(const QString &)> findProgram)
    : m_desktop(std::move(currentDesktop))
    , m_processes(std::move(processes))
    , m_findProgram(std::move(findProgram))
{ }

bool DesktopLauncherLinux::canOpen(Page page)
{
    const auto command = DesktopLauncher::command(page, m_desktop);
    return command && !m_findProgram(command->program).isEmpty();
}

bool DesktopLauncherLinux::open(Page page)
{
    const auto command = DesktopLauncher::command(page, m_desktop);
    if (!command)
        return false;
    const QString program = m_findProgram(command->program);
    return !program.isEmpty() && m_processes.startDetached(program, command->arguments);
}

bool DesktopLauncherLinux::startApplication(const QString &desktopFile)
{
    if (!QFileInfo(desktopFile).isAbsolute())
        return false;
    // Another program's file, on what may be a slow file system: waited for a moment at most.
    const std::optional<QByteArray> bytes = DesktopEntries::readFileWithin(desktopFile, startReadWaitMs);
    if (!bytes)
        return false;
    const auto entry
        = DesktopEntries::parse(*bytes, QFileInfo(desktopFile).completeBaseName(), DesktopEntries::messagesLocale());
    if (!entry)
        return false;
    // GLib's launcher runs the entry's Exec line by the desktop-entry rules (a Flatpak's
    // "flatpak run …" included); without it, the entry's program by itself, since its field
    // codes (%U and the like) only ask for files to open and there are none.
    const QString gio = m_findProgram(QStringLiteral("gio"));
    if (!gio.isEmpty())
        return m_processes.startDetached(gio, { QStringLiteral("launch"), desktopFile });
    const QString program = entry->program.isEmpty() ? QString() : m_findProgram(entry->program);
    return !program.isEmpty() && m_processes.startDetached(program, {});
}

std::unique_ptr<DesktopLauncher> DesktopLauncher::create()
{
    return std::make_unique<DesktopLauncherLinux>(
        QProcessEnvironment::systemEnvironment().value(QStringLiteral("XDG_CURRENT_DESKTOP")), Processes::system(),
        [](const QString &program) { return QStandardPaths::findExecutable(program); });
}
