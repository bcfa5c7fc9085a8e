/*
 * Opens desktop pages and starts applications by finding a program's path and launching it
 * detached. A page's command is chosen by the desktop's name and run directly from the call. An
 * application's entry is read, parsed and launched in a closure handed to ForeignFile::run, whose
 * outcome reaches `done`.
 */
#include "platform/linux/DesktopLauncherLinux.h"

#include "platform/DesktopEntries.h"
#include "platform/ForeignFile.h"
#include "platform/RegularFile.h"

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
    // Looks the program up afresh, so open does not depend on an earlier canOpen.
    const auto command = DesktopLauncher::command(page, m_desktop);
    if (!command)
        return false;
    const QString program = m_findProgram(command->program);
    return !program.isEmpty() && m_processes.startDetached(program, command->arguments);
}

void DesktopLauncherLinux::startApplication(
    const QString &desktopFile, QObject *context, std::function<void(bool started)> done)
{
    const QString locale = DesktopEntries::messagesLocale();
    // Captures copies and not `this`, so the work does not need the launcher to outlive it.
    // `findProgram` is called on the other thread and must allow that.
    auto start = [desktopFile, locale, processes = m_processes, findProgram = m_findProgram] {
        if (!QFileInfo(desktopFile).isAbsolute())
            return false;
        QByteArray bytes;
        if (RegularFile::read(desktopFile, &bytes, DesktopEntries::maxFileBytes) != RegularFile::Read::read)
            return false;
        // Parsed even when gio will do the launching, so a file that is no valid entry is refused
        // first.
        const auto entry = DesktopEntries::parse(bytes, QFileInfo(desktopFile).completeBaseName(), locale);
        if (!entry)
            return false;
        // GLib's launcher runs the entry's Exec line by the desktop-entry rules (a Flatpak's
        // "flatpak run …" included); without it, the entry's program by itself, since its field
        // codes (%U and the like) only ask for files to open and there are none.
        const QString gio = findProgram(QStringLiteral("gio"));
        // The result tells whether gio was started, not what became of the application.
        if (!gio.isEmpty())
            return processes.startDetached(gio, { QStringLiteral("launch"), desktopFile });
        const QString program = entry->program.isEmpty() ? QString() : findProgram(entry->program);
        return !program.isEmpty() && processes.startDetached(program, {});
    };
    // Refused (too many waiting), the application did not start.
    ForeignFile::run(std::move(start), context, [done = std::move(done)](std::optional<bool> started) {
        if (done)
            done(started.value_or(false));
    });
}

std::unique_ptr<DesktopLauncher> DesktopLauncher::create()
{
    // The lambda is needed because findExecutable has a second, defaulted parameter, which a plain
    // function pointer would not fill in.
    return std::make_unique<DesktopLauncherLinux>(
        QProcessEnvironment::systemEnvironment().value(QStringLiteral("XDG_CURRENT_DESKTOP")), Processes::system(),
        [](const QString &program) { return QStandardPaths::findExecutable(program); });
}
