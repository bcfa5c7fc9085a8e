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
    bool startApplication(const QString &desktopFile) override;

    // How long starting an application waits for its desktop file, in ms.
    static constexpr int startReadWaitMs = 1000;

private:
    QString m_desktop;
    Processes m_processes;
    std::function<QString(const QString &)> m_findProgram;
};
