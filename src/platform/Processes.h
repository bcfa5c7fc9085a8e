#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Looking up a local process and starting a program again. Pids come from other programs'
// windows, so every answer is a hint; programs start from an argument list, never a shell.
struct Processes
{
    std::function<bool(qint32 pid)> exists;
    // The absolute path of the program the process runs; empty when it cannot be read.
    std::function<QString(qint32 pid)> executable;
    // Starts a program from an argument list and lets it go; true when it started.
    std::function<bool(const QString &program, const QStringList &arguments)> startDetached;

    // The real ones, through /proc and QProcess.
    static Processes system();

    // Names a variable Zy put in its own environment at start, for its own libraries alone (where
    // they find a file); the programs Zy starts get their environment without it, as the desktop
    // gave it. Main thread, while Zy is still one thread.
    static void keepFromPrograms(const QString &name);
    // The variables named so far.
    static QStringList keptFromPrograms();
};
