#pragma once

#include <QString>

// What /proc tells about a local process. Pids come from other programs' windows, so each
// answer is only a hint; nothing here acts on a process.
namespace ProcessInfo {

// The file name of the program the process runs ("firefox-esr"); empty when it cannot be read.
// A program whose file was replaced or deleted while running still gives its name.
QString executableName(qint32 pid);

// Whether a process with this pid exists now.
bool exists(qint32 pid);

// This machine's host name, for telling local windows from those of remote clients.
QString hostName();

} // namespace ProcessInfo
