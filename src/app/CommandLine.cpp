/*
 * Turns the argument list into one decision: launch, send a command, show the help or report a
 * usage error. The parser and the help both walk Automation::actions(), so a subcommand's word,
 * the order of the list and the minutes shown in the help come from one table. The parser picks
 * the action by its word, builds the command in the branch for its kind, and lets
 * AppInstance::problem judge it before returning it as one to send.
 */
#include "app/CommandLine.h"

#include "app/Automation.h"
#include "platform/AppInstance.h"
#include "platform/UntrustedText.h"

namespace {

// How each subcommand is written out in the help and in its usage error.
QString synopsis(ExternalCommand::Kind kind, const QString &word)
{
    // Kinds without arguments share the default, as they do in parse(). A new kind that takes
    // arguments needs a case in both switches.
    switch (kind) {
    case ExternalCommand::Kind::start:
        return QStringLiteral("zy ") + word + QStringLiteral(" \"task\" [minutes]");
    case ExternalCommand::Kind::jar:
        return QStringLiteral("zy ") + word + QStringLiteral(" \"thought\"");
    default:
        return QStringLiteral("zy ") + word;
    }
}

CommandLine usage(const QString &error)
{
    CommandLine line;
    line.kind = CommandLine::Kind::usage;
    line.error = error;
    return line;
}

} // namespace

CommandLine CommandLine::parse(const QStringList &arguments)
{
    // Index 0 is the program's name, so fewer than two entries ask for nothing; a
    // default-constructed CommandLine has kind launch.
    if (arguments.size() < 2)
        return {};
    const QString &first = arguments.at(1);
    if (first == u"--help" || first == u"-h" || first == u"help") {
        CommandLine line;
        line.kind = Kind::help;
        return line;
    }
    // Links, the launch options and Qt's own options all go to the ordinary launch.
    if (first.startsWith(u'-') || first.startsWith(QLatin1String("zy:"), Qt::CaseInsensitive))
        return {};

    const QStringList rest = arguments.mid(2);
    for (const Automation::Action &action : Automation::actions()) {
        if (first != action.word)
            continue;
        const QString usageLine = QStringLiteral("Usage: ") + synopsis(action.kind, action.word);
        ExternalCommand command;
        switch (action.kind) {
        case ExternalCommand::Kind::start: {
            // The task has to be one argument: zy start Write the essay leaves three in rest and
            // gets the usage line, while quoting the task leaves one.
            if (rest.isEmpty() || rest.size() > 2)
                return usage(usageLine);
            std::optional<int> minutes = AppInstance::defaultMinutes;
            if (rest.size() == 2) {
                // toInt clears the flag for text such as "25.5" or "ten" and for numbers too big
                // for an int. One like -5 parses, so this check alone does not enforce the range.
                bool whole = false;
                minutes = rest.at(1).toInt(&whole);
                if (!whole)
                    return usage(QStringLiteral("Minutes must be a whole number from 0 to 600."));
            }
            command = ExternalCommand { ExternalCommand::Kind::start, rest.at(0), minutes, {} };
            break;
        }
        case ExternalCommand::Kind::jar:
            if (rest.size() != 1)
                return usage(usageLine);
            command = ExternalCommand { ExternalCommand::Kind::jar, {}, {}, rest.at(0) };
            break;
        default:
            if (!rest.isEmpty())
                return usage(usageLine);
            // Only the kind is set; the other fields keep their defaults.
            command.kind = action.kind;
            break;
        }
        // Told here, so the answer is the same whether or not a Zy runs.
        if (const QString problem = AppInstance::problem(command); !problem.isEmpty())
            return usage(problem);
        CommandLine line;
        line.kind = Kind::send;
        line.command = command;
        return line;
    }
    return usage(
        QStringLiteral("Unknown command “") + UntrustedText::clean(first, 40) + QStringLiteral("”. See zy --help."));
}

QString CommandLine::help()
{
    QStringList lines { QStringLiteral("Usage: zy [zy://link]") };
    constexpr qsizetype column = 28;
    for (const Automation::Action &action : Automation::actions()) {
        QString title = action.title;
        if (action.kind == ExternalCommand::Kind::start) {
            // Relies on the start action listing its minutes second, after the task; reordering
            // its parameters in actions() would break this.
            const Automation::Parameter &minutes = action.parameters.at(1);
            title += QStringLiteral(" (") + QString::number(minutes.low) + QStringLiteral(" to ")
                + QString::number(minutes.high) + QStringLiteral(" minutes, ") + QString::number(minutes.defaultValue)
                + QStringLiteral(" when not given; 0 runs with no end)");
        }
        // The seven spaces match the width of "Usage: ". leftJustified pads but does not cut: the
        // start synopsis has 25 characters and gets 3 spaces, and one of 28 or more would run into
        // its title.
        lines << QStringLiteral("       ") + synopsis(action.kind, action.word).leftJustified(column) + title;
    }
    lines << QStringLiteral("       ") + QStringLiteral("zy --snapshot FOLDER").leftJustified(column)
            + QStringLiteral("Draw every screen, staged with a demo day, as PNG files in FOLDER");
    lines << QStringLiteral("       ") + QStringLiteral("zy --help").leftJustified(column)
            + QStringLiteral("Show this");
    lines << QString();
    lines << QStringLiteral("The commands go to the ZU! running in this session, which carries them out while");
    lines << QStringLiteral("“Shortcuts and zy:// links” is on in ZU! Settings → Starting.");
    return lines.join(u'\n') + u'\n';
}
