// What the zy command makes of its arguments, and the desktop file's actions that run it.

#include "app/Automation.h"
#include "app/CommandLine.h"
#include "MetaTypes.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

// Lets the kind be a column of the data table: QTest keeps each value in a QVariant and QFETCH
// takes it out by type.
Q_DECLARE_METATYPE(CommandLine::Kind)

namespace {

// The macro must be a string literal, since the compiler joins it with the relative path: the file
// is found from the source folder, not from the folder the test runs in.
const QString desktopFile = QStringLiteral(ZY_TEST_SOURCE_DIR "/../packaging/zy.desktop");

// The desktop file's groups, each a map of its keys.
QMap<QString, QMap<QString, QString>> readDesktopFile(const QString &path)
{
    QMap<QString, QMap<QString, QString>> groups;
    QFile file(path);
    // A file that cannot be opened gives an empty map, which the test then reports as a missing
    // "Desktop Entry" group.
    if (!file.open(QIODevice::ReadOnly))
        return groups;
    // Carries the current group from line to line. Keys before the first header would land under
    // the empty name.
    QString group;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        // "[Desktop Entry]" gives "Desktop Entry": the size less the two brackets, from the second
        // character on. Other lines are cut at their first equals sign, so a value may hold more
        // of them. Blank lines, comments and lines with an empty key are dropped, and a repeated
        // key keeps its last value.
        if (line.startsWith(u'[') && line.endsWith(u']'))
            group = line.mid(1, line.size() - 2);
        else if (const qsizetype equals = line.indexOf(u'='); equals > 0 && !line.startsWith(u'#'))
            groups[group][line.left(equals)] = line.mid(equals + 1);
    }
    return groups;
}

} // namespace

// parse() runs once for each row of parse_data(), which Qt Test finds by its name. The other two
// tests hold the help text and the desktop file to the same commands.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void helpNamesEveryCommand();
    void desktopFileRunsTheCommands();
};

void TestCommandLine::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CommandLine::Kind>("kind");
    QTest::addColumn<ExternalCommand>("command");
    QTest::addColumn<QString>("error");

    using Kind = CommandLine::Kind;
    // Puts the program's name in front, since parse() takes the whole argument list, as a process
    // gets it. Rows that send nothing leave the command at its default, and rows without a
    // complaint expect an empty error.
    const auto row = [](const char *name, const QStringList &arguments, Kind kind,
                         const ExternalCommand &command = ExternalCommand(), const QString &error = QString()) {
        QTest::addRow("%s", name) << (QStringList { QStringLiteral("zy") } + arguments) << kind << command << error;
    };
    const QString write = QStringLiteral("Write intro");
    const QString range = QStringLiteral("Minutes must be from 0 to 600.");
    const QString notWhole = QStringLiteral("Minutes must be a whole number from 0 to 600.");
    const QString startUsage = QStringLiteral("Usage: zy start \"task\" [minutes]");

    // The ordinary launch: nothing, links, options.
    row("nothing", {}, Kind::launch);
    row("a link", { QStringLiteral("zy://start?task=x") }, Kind::launch);
    // The scheme counts in either case, and the two slashes are not needed for a link.
    row("a link in capitals", { QStringLiteral("ZY:open") }, Kind::launch);
    row("two links", { QStringLiteral("zy://go"), QStringLiteral("zy://jar/x") }, Kind::launch);
    // Options are left to the launch along with their values: "/tmp/shots" must not be taken for
    // an unknown command.
    row("snapshot", { QStringLiteral("--snapshot"), QStringLiteral("/tmp/shots") }, Kind::launch);
    row("onboarding", { QStringLiteral("--onboarding") }, Kind::launch);
    row("a Qt option", { QStringLiteral("-platform"), QStringLiteral("offscreen") }, Kind::launch);
    // A task that looks like a subcommand is still the launch's business after a link.
    row("a subcommand word after a link", { QStringLiteral("zy://open"), QStringLiteral("go") }, Kind::launch);

    row("help", { QStringLiteral("--help") }, Kind::help);
    row("-h", { QStringLiteral("-h") }, Kind::help);
    row("help word", { QStringLiteral("help") }, Kind::help);

    row("start with minutes", { QStringLiteral("start"), write, QStringLiteral("45") }, Kind::send,
        ExternalCommand::start(write, 45));
    row("start takes 25 by default", { QStringLiteral("start"), write }, Kind::send, ExternalCommand::start(write, 25));
    // 0 and 600 are both allowed; the rows around them hold the ends of the range.
    row("start with 0 minutes", { QStringLiteral("start"), write, QStringLiteral("0") }, Kind::send,
        ExternalCommand::start(write, 0));
    row("start with 600 minutes", { QStringLiteral("start"), write, QStringLiteral("600") }, Kind::send,
        ExternalCommand::start(write, 600));
    // The task goes as typed: the running Zy cleans it.
    row("start keeps the task as given", { QStringLiteral("start"), QStringLiteral(" a\nb ") }, Kind::send,
        ExternalCommand::start(QStringLiteral(" a\nb "), 25));
    row("start with -5 minutes", { QStringLiteral("start"), write, QStringLiteral("-5") }, Kind::usage,
        ExternalCommand(), range);
    // A billion still fits a 32-bit int (up to 2147483647), so it is read as a number and refused
    // for its range. The next row's 99999999999 does not fit, so it counts as no whole number at
    // all.
    row("start with a billion minutes", { QStringLiteral("start"), write, QStringLiteral("1000000000") }, Kind::usage,
        ExternalCommand(), range);
    row("start with more minutes than a number holds",
        { QStringLiteral("start"), write, QStringLiteral("99999999999") }, Kind::usage, ExternalCommand(), notWhole);
    row("start with minutes in words", { QStringLiteral("start"), write, QStringLiteral("ten") }, Kind::usage,
        ExternalCommand(), notWhole);
    row("start with fractional minutes", { QStringLiteral("start"), write, QStringLiteral("2.5") }, Kind::usage,
        ExternalCommand(), notWhole);
    row("start without a task", { QStringLiteral("start") }, Kind::usage, ExternalCommand(), startUsage);
    // Blanks alone are refused here, though a task with text keeps the blanks around it. A jar
    // thought of blanks is sent all the same.
    row("start with a blank task", { QStringLiteral("start"), QStringLiteral(" \t") }, Kind::usage, ExternalCommand(),
        QStringLiteral("The task is empty."));
    row("start with too much", { QStringLiteral("start"), write, QStringLiteral("25"), QStringLiteral("more") },
        Kind::usage, ExternalCommand(), startUsage);
    // One character past the limit of 1000.
    row("start with too long a task", { QStringLiteral("start"), QString(1001, u'x') }, Kind::usage, ExternalCommand(),
        QStringLiteral("The task is longer than 1000 characters."));

    row("go", { QStringLiteral("go") }, Kind::send, ExternalCommand::go());
    row("break", { QStringLiteral("break") }, Kind::send, ExternalCommand::takeBreak());
    row("stop", { QStringLiteral("stop") }, Kind::send, ExternalCommand::stop());
    // The commands without arguments refuse extra words instead of ignoring them, and each names
    // its own usage.
    row("go with more", { QStringLiteral("go"), QStringLiteral("now") }, Kind::usage, ExternalCommand(),
        QStringLiteral("Usage: zy go"));
    row("stop with more", { QStringLiteral("stop"), QStringLiteral("now") }, Kind::usage, ExternalCommand(),
        QStringLiteral("Usage: zy stop"));

    row("jar", { QStringLiteral("jar"), QStringLiteral("idea") }, Kind::send,
        ExternalCommand::jar(QStringLiteral("idea")));
    row("jar of blanks still goes", { QStringLiteral("jar"), QStringLiteral("  ") }, Kind::send,
        ExternalCommand::jar(QStringLiteral("  ")));
    row("jar without a thought", { QStringLiteral("jar") }, Kind::usage, ExternalCommand(),
        QStringLiteral("Usage: zy jar \"thought\""));
    row("jar with two", { QStringLiteral("jar"), QStringLiteral("a"), QStringLiteral("b") }, Kind::usage,
        ExternalCommand(), QStringLiteral("Usage: zy jar \"thought\""));

    // Subcommands are written in lower case, like the desktop file runs them.
    row("a subcommand in capitals", { QStringLiteral("GO") }, Kind::usage, ExternalCommand(),
        QStringLiteral("Unknown command “GO”. See zy --help."));
    row("unknown", { QStringLiteral("strat") }, Kind::usage, ExternalCommand(),
        QStringLiteral("Unknown command “strat”. See zy --help."));
    // The name is tidied before it is quoted back: the line break becomes a space and the escape
    // character goes, so the message stays on one line.
    row("unknown with a line break", { QStringLiteral("a\nb\x1b") }, Kind::usage, ExternalCommand(),
        QStringLiteral("Unknown command “a b”. See zy --help."));
}

void TestCommandLine::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(CommandLine::Kind, kind);
    QFETCH(ExternalCommand, command);
    QFETCH(QString, error);

    const CommandLine line = CommandLine::parse(arguments);
    QCOMPARE(line.kind, kind);
    // The command means something for the send kind alone; other rows carry a default one that is
    // not compared. The error is compared for every row, so a good command must leave it empty.
    if (kind == CommandLine::Kind::send)
        QVERIFY(line.command == command);
    QCOMPARE(line.error, error);
}

void TestCommandLine::helpNamesEveryCommand()
{
    const QString help = CommandLine::help();
    // The text ends its own last line, so a shell prompt does not land behind it.
    QVERIFY(help.endsWith(u'\n'));
    // Each piece is looked for by itself, so the order and spacing of the help may change but not
    // these words. A failure prints the piece that is missing.
    for (const QString &line : { QStringLiteral("zy start \"task\" [minutes]"), QStringLiteral("zy go"),
             QStringLiteral("zy break"), QStringLiteral("zy stop"), QStringLiteral("zy jar \"thought\""),
             QStringLiteral("Start a focus session (0 to 600 minutes, 25 when not given; 0 runs with no end)"),
             QStringLiteral("Throw it in the jar"), QStringLiteral("“Shortcuts and zy:// links”"),
             QStringLiteral("zy --snapshot FOLDER"), QStringLiteral("The commands go to the ZU! running") })
        QVERIFY2(help.contains(line), qPrintable(line));
}

void TestCommandLine::desktopFileRunsTheCommands()
{
    const auto groups = readDesktopFile(desktopFile);
    // Also catches a file that could not be read, and prints its path.
    QVERIFY2(groups.contains(QStringLiteral("Desktop Entry")), qPrintable(desktopFile));
    const auto entry = groups.value(QStringLiteral("Desktop Entry"));
    // One link per start: the hand-over takes the links in order, one launch each.
    QCOMPARE(entry.value(QStringLiteral("Exec")), QStringLiteral("zy %u"));
    // Launchers list it under the name its windows, tray and menus carry.
    QCOMPARE(entry.value(QStringLiteral("Name")), QStringLiteral("ZU!"));
    // Split into its entries first, so that a longer type that merely contains this name does not
    // pass.
    QVERIFY(entry.value(QStringLiteral("MimeType")).split(u';').contains(QStringLiteral("x-scheme-handler/zy")));

    // Each action the launchers offer runs the subcommand of the same action, under its short title.
    QStringList offered;
    // A list that ends in a semicolon yields an empty last part, which would look up a group with
    // no id; it is skipped.
    for (const QString &id : entry.value(QStringLiteral("Actions")).split(u';', Qt::SkipEmptyParts)) {
        const auto action = groups.value(QStringLiteral("Desktop Action ") + id);
        // A plain split at spaces knows no quotes. It is enough here because an action must be
        // exactly "zy" and one subcommand.
        const QStringList exec = action.value(QStringLiteral("Exec")).split(u' ');
        QCOMPARE(exec.size(), 2);
        QCOMPARE(exec.at(0), QStringLiteral("zy"));
        // The Exec words have the same shape as a process's arguments, program name first, so they
        // go to the real parser as they are.
        const CommandLine line = CommandLine::parse(exec);
        QCOMPARE(line.kind, CommandLine::Kind::send);
        // Looks the parsed command up among the automation actions by its kind. Without this flag,
        // a command that matches none of them would skip the title check and pass.
        bool found = false;
        for (const Automation::Action &known : Automation::actions()) {
            if (known.kind == line.command.kind) {
                QCOMPARE(action.value(QStringLiteral("Name")), known.shortTitle);
                found = true;
            }
        }
        QVERIFY(found);
        offered << action.value(QStringLiteral("Name"));
    }
    // Compares the order as well: the names were gathered in the order of the Actions key.
    QCOMPARE(offered,
        (QStringList { QStringLiteral("Just go"), QStringLiteral("Take a break"), QStringLiteral("End session") }));

    const QString validate = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    // Skipping leaves the test at this point, so the checks above have already run on a machine
    // without the tool.
    if (validate.isEmpty())
        QSKIP("needs desktop-file-validate (desktop-file-utils)");
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(validate, { desktopFile });
    // Also false when the program could not be started, not just when the 30 seconds run out.
    QVERIFY(check.waitForFinished(30000));
    QVERIFY2(check.exitCode() == 0, check.readAll().constData());
    QVERIFY2(check.readAll().trimmed().isEmpty(), "desktop-file-validate has hints");
}

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "TestCommandLine.moc"
