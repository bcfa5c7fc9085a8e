#include "CaseDeadline.h"
#include "SlowFolder.h"
#include "SpecialFiles.h"
#include "platform/DesktopEntries.h"
#include "platform/DesktopLauncher.h"
#include "platform/Processes.h"
#include "platform/linux/DesktopLauncherLinux.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <optional>

// Test data columns carry their values through Qt's metatype system, which is how addColumn and
// QFETCH below handle this type. The macro specialises a template, so it must stay outside any
// namespace and ahead of the first use.
Q_DECLARE_METATYPE(std::optional<DesktopLauncher::Command>)

namespace {

// One recorded start. processes() fills it by position, so the order of the fields matters.
struct Started
{
    QString program;
    QStringList arguments;
};

} // namespace

// Which program shows the desktop's accessibility page, and how programs are started.
class TestDesktopLauncher : public QObject
{
    Q_OBJECT

private slots:
    void commandPerDesktop_data()
    {
        using Command = DesktopLauncher::Command;
        QTest::addColumn<QString>("currentDesktop");
        QTest::addColumn<std::optional<Command>>("command");
        const std::optional<Command> gnome = Command { "gnome-control-center", { "universal-access" } };
        const std::optional<Command> kde = Command { "systemsettings", { "kcm_access" } };
        const std::optional<Command> xfce = Command { "xfce4-accessibility-settings", {} };
        const std::optional<Command> none;
        QTest::newRow("GNOME") << "GNOME" << gnome;
        QTest::newRow("Ubuntu's GNOME") << "ubuntu:GNOME" << gnome;
        QTest::newRow("GNOME Classic") << "GNOME-Classic:GNOME" << gnome;
        QTest::newRow("Plasma") << "KDE" << kde;
        QTest::newRow("Xfce") << "XFCE" << xfce;
        QTest::newRow("any case") << "xfce" << xfce;
        // The value is a list split at colons and read from the left: KDE is met first and GNOME
        // is not reached. In "GNOME-Classic:GNOME" above, the first part is unknown and the second
        // one decides.
        QTest::newRow("first known wins") << "KDE:GNOME" << kde;
        QTest::newRow("empty parts") << "::GNOME:" << gnome;
        QTest::newRow("unknown") << "LXQt" << none;
        QTest::newRow("a window manager alone") << "i3" << none;
        // Parts are compared whole, so a name that merely begins with GNOME gives no command.
        QTest::newRow("a known name inside another") << "GNOMEISH" << none;
        QTest::newRow("unset") << "" << none;
    }

    void commandPerDesktop()
    {
        QFETCH(QString, currentDesktop);
        QFETCH(std::optional<DesktopLauncher::Command>, command);
        QVERIFY(DesktopLauncher::command(DesktopLauncher::Page::accessibility, currentDesktop) == command);

        // The page's button shows only where there is a page and its program is installed.
        QList<Started> started;
        // This lookup finds every program, so the answers of canOpen() and open() depend on the
        // desktop alone.
        DesktopLauncherLinux installed(currentDesktop, processes(started),
            [](const QString &program) { return QStringLiteral("/usr/bin/") + program; });
        QCOMPARE(installed.canOpen(DesktopLauncher::Page::accessibility), command.has_value());
        QCOMPARE(installed.open(DesktopLauncher::Page::accessibility), command.has_value());
        if (command) {
            QCOMPARE(started.size(), 1);
            // What is started is the path the lookup gave, not the bare name from the command.
            QCOMPARE(started.first().program, QStringLiteral("/usr/bin/") + command->program);
            QCOMPARE(started.first().arguments, command->arguments);
        } else {
            QVERIFY(started.isEmpty());
        }

        DesktopLauncherLinux missing(currentDesktop, processes(started), [](const QString &) { return QString(); });
        QVERIFY(!missing.canOpen(DesktopLauncher::Page::accessibility));
        QVERIFY(!missing.open(DesktopLauncher::Page::accessibility));
        // Both launchers write to the same list, so the count has to stay where the first one left
        // it: 1 with a command, 0 without.
        QCOMPARE(started.size(), command ? 1 : 0);
    }

    // A browser's desktop entry is started by GLib's launcher where it is installed, else by
    // the entry's program alone; nothing is run through a shell, and an unusable entry starts
    // nothing.
    void startingAnApplication()
    {
        const CaseDeadline within;
        QTemporaryDir dir;
        const QString entry = dir.filePath(QStringLiteral("chromium.desktop"));
        // In a shell, the semicolon would end the first command and run touch as a second. The
        // fallback below is expected to start /usr/bin/chromium with no arguments, so both %U and
        // everything after it are dropped.
        QVERIFY(write(
            entry, "[Desktop Entry]\nType=Application\nName=Chromium\nExec=/usr/bin/chromium %U; touch /tmp/no\n"));
        const QString broken = dir.filePath(QStringLiteral("broken.desktop"));
        QVERIFY(write(broken, "not an entry"));

        QList<Started> started;
        DesktopLauncherLinux withGio(QStringLiteral("GNOME"), processes(started),
            [](const QString &program) { return QStringLiteral("/usr/bin/") + program; });
        QCOMPARE(start(withGio, entry, within), true);
        QCOMPARE(started.size(), 1);
        QCOMPARE(started.first().program, QStringLiteral("/usr/bin/gio"));
        QCOMPARE(started.first().arguments, (QStringList { "launch", entry }));

        started.clear();
        // Only gio is missing here. The lookup would turn the whole Exec path into
        // /usr/bin//usr/bin/chromium, so the path expected below also shows that an absolute
        // program is not looked up as it stands.
        DesktopLauncherLinux withoutGio(QStringLiteral("GNOME"), processes(started), [](const QString &program) {
            return program == QLatin1String("gio") ? QString() : QStringLiteral("/usr/bin/") + program;
        });
        QCOMPARE(start(withoutGio, entry, within), true);
        QCOMPARE(started.size(), 1);
        QCOMPARE(started.first().program, QStringLiteral("/usr/bin/chromium"));
        QVERIFY(started.first().arguments.isEmpty());

        started.clear();
        // gio is installed for these three, so the refusal has to come before anything is started:
        // a file without an entry's group, a path with no file, and a bare name instead of a full
        // path.
        QCOMPARE(start(withGio, broken, within), false);
        QCOMPARE(start(withGio, dir.filePath(QStringLiteral("missing.desktop")), within), false);
        QCOMPARE(start(withGio, QStringLiteral("chromium.desktop"), within), false);
        QVERIFY(started.isEmpty());
    }

    // A variable Zy set for its own libraries at start stays Zy's: a program it starts gets the
    // rest of the environment, without it.
    void startedProgramsGetTheDesktopsEnvironment()
    {
        QTemporaryDir dir;
        // Handed to the shell as the first word after the script, which sh -c makes $0, so the
        // path needs no quoting inside the script.
        const QString seen = dir.filePath(QStringLiteral("environment"));
        qputenv("ZY_TEST_OWN_VARIABLE", "Zy's alone");
        qputenv("ZY_TEST_DESKTOPS_VARIABLE", "the desktop's");
        // A failed check returns from the function at once; the guard still takes the variables
        // out of the test's own environment.
        const auto restore = qScopeGuard([] {
            qunsetenv("ZY_TEST_OWN_VARIABLE");
            qunsetenv("ZY_TEST_DESKTOPS_VARIABLE");
        });
        Processes::keepFromPrograms(QStringLiteral("ZY_TEST_OWN_VARIABLE"));
        QVERIFY(Processes::keptFromPrograms().contains(QStringLiteral("ZY_TEST_OWN_VARIABLE")));
        // The program writes its environment to a file named in its arguments, whole once it is
        // there under its name.
        QVERIFY(Processes::system().startDetached(QStringLiteral("/bin/sh"),
            { QStringLiteral("-c"), QStringLiteral("env > \"$0.part\" && mv \"$0.part\" \"$0\""), seen }));
        // A detached start does not wait for the program to end, so the file is polled for.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(seen), 30000);
        QFile file(seen);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray environment = file.readAll();
        QVERIFY2(environment.contains("ZY_TEST_DESKTOPS_VARIABLE=the desktop's"), environment.constData());
        // Looks for the name alone, so a variable passed on with an empty value would fail as
        // well.
        QVERIFY2(!environment.contains("ZY_TEST_OWN_VARIABLE"), environment.constData());
    }

    // The entry stands on a disk that stopped answering, and PATH leads there too: the click
    // that starts the application returns at once and the main thread never touches the disk;
    // once the disk answers, the application starts.
    void startingNeverWaitsForTheDisk()
    {
        const CaseDeadline within;
        QTemporaryDir dir;
        const QString entry = dir.filePath(QStringLiteral("chromium.desktop"));
        QVERIFY(write(entry, "[Desktop Entry]\nType=Application\nName=Chromium\nExec=chromium\n"));

        QList<Started> started;
        // Atomic because the lookup may set it on another thread while the main thread reads it.
        std::atomic<bool> lookedOnTheMainThread = false;
        QThread *const mainThread = QThread::currentThread();
        DesktopLauncherLinux launcher(
            QStringLiteral("GNOME"), processes(started), [&, bin = dir.path()](const QString &program) {
                if (QThread::currentThread() == mainThread)
                    lookedOnTheMainThread = true;
                // A folder of PATH on the same disk.
                QFileInfo(bin + QLatin1Char('/') + program).exists();
                // The result of the look above is not used: it is there to touch the held folder,
                // and the program counts as found either way.
                return QStringLiteral("/usr/bin/") + program;
            });

        // The entry is written before the watch begins, so the test's own writing is not counted
        // as a look from the main thread.
        SlowFolder::watch(dir.path());
        // Declared after the folder and the launcher, so it runs before either is destroyed, also
        // when a check fails early.
        const auto stop = qScopeGuard([] { SlowFolder::stopWatching(); });
        SlowFolder::hold(true);
        std::optional<bool> answer;
        launcher.startApplication(entry, this, [&](bool ok) { answer = ok; });
        QVERIFY2(SlowFolder::mainThreadLooks() == 0, SlowFolder::lastMainThreadCall().constData());
        QVERIFY(!lookedOnTheMainThread);
        // Waits until a look is really stuck on the disk. Without this, the missing answer checked
        // next could just mean that the work had not got that far.
        QVERIFY(within.until([] { return SlowFolder::heldLooks() > 0; }));
        QVERIFY(!answer);

        SlowFolder::hold(false);
        QVERIFY(within.until([&] { return answer.has_value(); }));
        QVERIFY(*answer);
        QCOMPARE(started.size(), 1);
        // Asked again because the work done after the disk answers could also have touched it from
        // the main thread.
        QVERIFY(!lookedOnTheMainThread);
        QVERIFY2(SlowFolder::mainThreadLooks() == 0, SlowFolder::lastMainThreadCall().constData());
    }

    void startingWhatIsNoEntry_data() { SpecialFiles::addKindRows(); }
    // A desktop file that is not a regular file of a sensible size starts nothing, at once.
    void startingWhatIsNoEntry()
    {
        QFETCH(SpecialFiles::Kind, kind);
        QTemporaryDir dir;
        const QString entry = dir.filePath(QStringLiteral("chromium.desktop"));
        QString pipe;
        // The text is a valid entry, the same as in the case above, so it gives no reason of its
        // own for a refusal.
        QVERIFY(SpecialFiles::place(kind, entry, DesktopEntries::maxFileBytes, &pipe,
            "[Desktop Entry]\nType=Application\nName=Chromium\nExec=chromium\n"));
        QList<Started> started;
        DesktopLauncherLinux launcher(QStringLiteral("GNOME"), processes(started),
            [](const QString &program) { return QStringLiteral("/usr/bin/") + program; });
        std::optional<bool> answer;
        QVERIFY2(SpecialFiles::finishesHere(pipe,
                     [&] {
                         launcher.startApplication(entry, this, [&](bool ok) { answer = ok; });
                         QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 30000);
                     }),
            "starting the application waited on its desktop file");
        // A timeout inside the lambda returns only from the lambda. The answer is then still
        // empty, which does not equal false, so a start that never answered fails here.
        QCOMPARE(answer, std::optional<bool>(false));
        QVERIFY(started.isEmpty());
    }

private:
    static bool write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        // A failed or short write gives false. The file is closed on return, so its bytes are out
        // of the buffer before anyone reads it.
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    // Starts the entry and waits for the answer, within what is left of the case's time.
    std::optional<bool> start(DesktopLauncher &launcher, const QString &entry, const CaseDeadline &within)
    {
        std::optional<bool> answer;
        launcher.startApplication(entry, this, [&](bool ok) { answer = ok; });
        if (!within.until([&] { return answer.has_value(); }))
            qWarning("no answer on starting %s", qPrintable(entry));
        // Empty when no answer came in time, which matches neither true nor false in the callers'
        // comparisons.
        return answer;
    }

    // Each start is reported as successful without running anything. The list is held by reference
    // and must outlive the launcher, so the cases declare it first.
    static Processes processes(QList<Started> &started)
    {
        Processes processes;
        processes.startDetached = [&started](const QString &program, const QStringList &arguments) {
            started.append({ program, arguments });
            return true;
        };
        return processes;
    }
};

// Gives the tests an event loop without needing a display.
QTEST_GUILESS_MAIN(TestDesktopLauncher)
#include "TestDesktopLauncher.moc"
