#pragma once

#include "platform/DesktopLauncher.h"
#include "platform/Processes.h"

#include <functional>

// The desktop named by XDG_CURRENT_DESKTOP. A page counts as there only while its program is
// installed; programs start detached through Processes.
class DesktopLauncherLinux : public DesktopLauncher
{
public:
    // `findProgram` gives a program's path, or empty when it is not installed.
    DesktopLauncherLinux(
        QString currentDesktop, Processes processes, std::function<QString(const QString &)> findProgram);

    bool canOpen(Page page) override;
    bool open(Page page) override;
    // The entry is read, and the program looked for, on a thread of their own: the entry is
    // another program's file and PATH may lead into a home on a slow file system.
    void startApplication(
        const QString &desktopFile, QObject *context, std::function<void(bool started)> done = {}) override;

private:
    QString m_desktop;
    Processes m_processes;
    std::function<QString(const QString &)> m_findProgram;
};
