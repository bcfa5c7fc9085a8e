#pragma once

#include "sensing/ExternalCommand.h"

#include <QString>
#include <QStringList>

// What the zy command asks for: run Zy (with zy:// links to hand over, or none), send one of the
// five actions to the Zy that runs, or show the help. Decided before anything needs a display.
struct CommandLine
{
    enum class Kind {
        launch, // start Zy, or hand the links and a reopen to the one that runs
        send, // `command` goes to the running Zy
        help,
        usage // the arguments make no command; `error` says why, in one line
    };

    Kind kind = Kind::launch;
    ExternalCommand command;
    QString error;

    // The whole argument list, the program's name first.
    static CommandLine parse(const QStringList &arguments);
    // What zy --help prints.
    static QString help();

    // Exit codes of the command line: a refused or undelivered action, bad arguments.
    static constexpr int failed = 1;
    static constexpr int badUsage = 2;
};
