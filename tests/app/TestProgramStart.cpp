// The built program as a user starts it: from a bare environment, without a display, twice.

#include "BuildDir.h"
#include "e2e/ProgramHome.h"
#include "platform/linux/DisplayProbe.h"
#include "snapshots/Shots.h"
#include "snapshots/Snapshotter.h"
#include "snapshots/StagedNames.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

namespace {

const QString program = buildDir() + QStringLiteral("/zy");

// A home of its own for each run, and nothing else of the test's environment: no DISPLAY, no Qt
// platform, and a session bus address where no bus listens.
struct Home : ProgramHome
{
    Home()
        : ProgramHome(QString())
    {
        environment.insert(
            QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + path(QStringLiteral("no-bus")));
    }
};

struct Ended
{
    bool finished = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    QString errors;
    QString output;
};

Ended runToEnd(const QProcessEnvironment &environment, const QStringList &arguments, int timeoutMs = 60000)
{
    QProcess zy;
    zy.setProcessEnvironment(environment);
    zy.start(program, arguments);
    Ended ended;
    ended.finished = zy.waitForFinished(timeoutMs);
    if (!ended.finished) {
        zy.kill();
        zy.waitForFinished();
    }
    ended.status = zy.exitStatus();
    ended.code = zy.exitCode();
    ended.errors = QString::fromLocal8Bit(zy.readAllStandardError());
    ended.output = QString::fromLocal8Bit(zy.readAllStandardOutput());
    return ended;
}

Ended runToEnd(const Home &home, const QStringList &arguments, int timeoutMs = 60000)
{
    return runToEnd(home.environment, arguments, timeoutMs);
}

// One colour all over, or nothing drawn at all.
bool isBlank(const QImage &image)
{
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3) {
            if (image.pixel(x, y) != first)
                return false;
        }
    }
    return true;
}

// Whether the program's stderr has exactly this line (Qt may add warnings of its own).
bool saysLine(const QString &errors, const QString &line)
{
    return errors.split(QLatin1Char('\n')).contains(QStringLiteral("zy: ") + line);
}

// A display number no X server answers on.
QString deadDisplay()
{
    for (int number = 97; number < 200; ++number) {
        const QString display = QStringLiteral(":%1").arg(number);
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)) && !DisplayProbe::canConnect(display))
            return display;
    }
    return {};
}

} // namespace

class TestProgramStart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!QFileInfo(program).isExecutable())
            QSKIP("zy is not built");
    }

    void withoutADisplayItSaysSoAndLeaves_data()
    {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("line");

        QTest::newRow("no DISPLAY") << QString() << QString()
                                    << QStringLiteral("ZU! needs an X11 session, and DISPLAY is not set.");
        QTest::newRow("X11 asked for, no DISPLAY")
            << QString() << QStringLiteral("xcb")
            << QStringLiteral("ZU! needs an X11 session, and DISPLAY is not set.");
        const QString dead = deadDisplay();
        QTest::newRow("DISPLAY where no server is")
            << dead << QString()
            << QStringLiteral("ZU! needs an X11 session, and the X display \"%1\" cannot be opened.").arg(dead);
        // Qt aborts on a platform it has no plugin for.
        QTest::newRow("a platform that is not installed")
            << QString() << QStringLiteral("nosuchplatform")
            << QStringLiteral("ZU! needs an X11 session, and Qt's \"nosuchplatform\" platform is not installed.");
        if (!DisplayProbe::hasPlugin(QStringLiteral("wayland"), {}, QProcessEnvironment()))
            QTest::newRow("Wayland without its plugin")
                << QString() << QStringLiteral("wayland")
                << QStringLiteral("ZU! needs an X11 session, and Qt's \"wayland\" platform is not installed.");
        // Installed, but not a platform Zy runs on: Qt would load it and abort when it cannot start.
        for (const QString &installed :
            { QStringLiteral("eglfs"), QStringLiteral("linuxfb"), QStringLiteral("minimal") }) {
            if (DisplayProbe::hasPlugin(installed, {}, QProcessEnvironment()))
                QTest::addRow("installed but not for Zy: %s", qPrintable(installed))
                    << QString() << installed
                    << QStringLiteral("ZU! needs an X11 session, and cannot run on Qt's \"%1\" platform.")
                           .arg(installed);
        }
        QTest::newRow("none of a list installed, no DISPLAY")
            << QString() << QStringLiteral("nosuchplatform;xcb")
            << QStringLiteral("ZU! needs an X11 session, and DISPLAY is not set.");
    }

    void withoutADisplayItSaysSoAndLeaves()
    {
        QFETCH(QString, display);
        QFETCH(QString, platform);
        QFETCH(QString, line);
        Home home;
        if (!display.isEmpty())
            home.environment.insert(QStringLiteral("DISPLAY"), display);
        if (!platform.isEmpty())
            home.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);

        const Ended ended = runToEnd(home, { QStringLiteral("zy://open") });
        QVERIFY(ended.finished);
        QCOMPARE(ended.status, QProcess::NormalExit);
        QCOMPARE(ended.code, 1);
        QVERIFY2(saysLine(ended.errors, line), qPrintable(ended.errors));
        // Said before Qt started: none of Qt's own complaints about the platform.
        QVERIFY2(!ended.errors.contains(QLatin1String("platform plugin")), qPrintable(ended.errors));
    }

    void platformsAreCheckedBeforeQtStarts_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("platform"); // QT_QPA_PLATFORM
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("named");

        using S = DisplayProbe::Status;
        const QStringList none { QStringLiteral("zy") };
        QTest::newRow("nothing named, no DISPLAY") << none << QString() << int(S::noDisplay) << QString();
        QTest::newRow("an installed platform")
            << none << QStringLiteral("offscreen") << int(S::platformChosen) << QString();
        QTest::newRow("named in capitals")
            << none << QStringLiteral("OffScreen") << int(S::platformChosen) << QString();
        QTest::newRow("with options") << none << QStringLiteral("offscreen:size=300x200") << int(S::platformChosen)
                                      << QString();
        QTest::newRow("not installed") << none << QStringLiteral("nosuchplatform") << int(S::platformMissing)
                                       << QStringLiteral("nosuchplatform");
        QTest::newRow("the second of a list")
            << none << QStringLiteral("nosuchplatform;offscreen") << int(S::platformChosen) << QString();
        QTest::newRow("none of a list") << none << QStringLiteral("nosuchplatform;alsonot") << int(S::platformMissing)
                                        << QStringLiteral("nosuchplatform");
        QTest::newRow("X11 in the list, no DISPLAY")
            << none << QStringLiteral("nosuchplatform;XCB") << int(S::noDisplay) << QString();
        if (DisplayProbe::hasPlugin(QStringLiteral("minimal"), {}, QProcessEnvironment())) {
            QTest::newRow("installed, not for Zy")
                << none << QStringLiteral("minimal") << int(S::platformUnsupported) << QStringLiteral("minimal");
            QTest::newRow("loaded before X11 would be tried")
                << none << QStringLiteral("nosuchplatform;Minimal;xcb") << int(S::platformUnsupported)
                << QStringLiteral("Minimal");
            QTest::newRow("after the off-screen one")
                << none << QStringLiteral("offscreen;minimal") << int(S::platformChosen) << QString();
        }
        QTest::newRow("the argument before the variable")
            << QStringList { QStringLiteral("zy"), QStringLiteral("-platform"), QStringLiteral("nosuchplatform") }
            << QStringLiteral("offscreen") << int(S::platformMissing) << QStringLiteral("nosuchplatform");
    }

    void platformsAreCheckedBeforeQtStarts()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, platform);
        QFETCH(int, status);
        QFETCH(QString, named);
        QProcessEnvironment environment;
        if (!platform.isEmpty())
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        const DisplayProbe::Result result = DisplayProbe::probe(arguments, environment);
        QCOMPARE(int(result.status), status);
        QCOMPARE(result.platform, named);
        QCOMPARE(DisplayProbe::problem(result).isEmpty(), result.usable());
    }

    // The one whole snapshot run of the tests: the built program, without a display, as a user
    // starts it. Everything the run must leave behind is checked on its pictures and files.
    void snapshotsNeedNoDisplay()
    {
        Home home;
        // The user's own settings and stores, to be left alone byte for byte.
        const QMap<QString, QByteArray> own {
            { QStringLiteral("config/Zy/settings.json"), R"({"hasOnboarded": true, "personality": "grandpa"})" },
            { QStringLiteral("data/Zy/history.json"), R"({"days": {}, "recentTasks": ["Mine"]})" },
            { QStringLiteral("data/Zy/jar.json"), R"([])" },
        };
        // Left by an earlier run: the run starts from empty settings all the same.
        const QString runSettings = home.path(QStringLiteral("config/Zy/zy.snapshot.json"));
        for (auto it = own.cbegin(); it != own.cend(); ++it) {
            QDir().mkpath(QFileInfo(home.path(it.key())).path());
            QFile file(home.path(it.key()));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(it.value());
        }
        {
            QFile earlier(runSettings);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write(R"({"personality": "grandpa", "buddiesEnabled": true})");
        }
        // Not there yet: the run makes it.
        const QString folder = home.path(QStringLiteral("shots/new"));
        // Every picture waits a fifth of a second: give a sanitizer build on a small machine time.
        const Ended ended = runToEnd(home, { QStringLiteral("--snapshot"), folder }, 360000);
        QVERIFY(ended.finished);
        QCOMPARE(ended.status, QProcess::NormalExit);
        QVERIFY2(ended.code == 0, qPrintable(ended.errors));
        QCOMPARE(ended.output, QStringLiteral("Snapshots written to ") + folder + QLatin1Char('\n'));
        // The off-screen platform's complaint about size hints is no news to the user.
        QVERIFY2(!ended.errors.contains(QStringLiteral("propagateSizeHints")), qPrintable(ended.errors));

        const QDir written(folder);
        for (const QString &name : stagedNames()) {
            const QImage image(written.filePath(name + QStringLiteral(".png")));
            QVERIFY2(!image.isNull(), qPrintable(name));
            QVERIFY2(image.width() >= 40 && image.height() >= 20 && image.width() <= 2000 && image.height() <= 2000,
                qPrintable(name));
            QVERIFY2(!isBlank(image), qPrintable(name));
        }
        // The staged run comes first, in its order, then each area's pictures it did not draw;
        // nothing is drawn twice, and nothing else is written. Each picture settles for a fifth of
        // a second before it is written, so the files' times give the order they were drawn in
        // (a picture drawn again later would come out of its place).
        QStringList expected = stagedNames();
        for (const QList<Shot> &area : Snapshotter::areas()) {
            for (const Shot &shot : area) {
                if (!stagedNames().contains(shot.name))
                    expected << shot.name;
            }
        }
        for (QString &name : expected)
            name += QStringLiteral(".png");
        QCOMPARE(written.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Time | QDir::Reversed), expected);
        for (const QString &name :
            QStringList { "20-moods", "21-menubar-glyphs", "68-menubar-buddies", "89-accessories" }) {
            const QImage image(written.filePath(name + QStringLiteral(".png")));
            QVERIFY2(!image.isNull(), qPrintable(name));
            // Each drawing is on its own ground: no transparent pixel in the corner.
            QCOMPARE(qAlpha(image.pixel(0, 0)), 255);
        }
        // Cards and bubbles as the panels show them: paper with clear rounded corners.
        for (const QString &name : QStringList { "10-break-reminder", "14-session-done-card", "17-quick-capture",
                 "40-nudge-morning", "67-poke-bubble", "103-guest-christmas", "109-egg-bubble" }) {
            const QImage image(written.filePath(name + QStringLiteral(".png")));
            QVERIFY2(!image.isNull(), qPrintable(name));
            QVERIFY2(qAlpha(image.pixel(0, 0)) == 0, qPrintable(name));
            QVERIFY2(qAlpha(image.pixel(image.width() / 2, image.height() / 2)) == 255, qPrintable(name));
        }
        // Nine moods side by side, each 90 wide with 18 between and 24 of padding.
        const QImage moods(written.filePath("20-moods.png"));
        QVERIFY(moods.width() >= 9 * 90 + 8 * 18 + 48);

        for (auto it = own.cbegin(); it != own.cend(); ++it) {
            QFile file(home.path(it.key()));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), it.value());
        }
        // The run's own settings are kept in a file of their own, which started empty: the staged
        // personality, not the one left there. The buddy pictures go by the demo's name, not the
        // login of whoever runs them.
        QFile settingsFile(runSettings);
        QVERIFY(settingsFile.open(QIODevice::ReadOnly));
        const QByteArray settings = settingsFile.readAll();
        QVERIFY(settings.contains("passiveAggressive"));
        QVERIFY(!settings.contains("grandpa"));
        QVERIFY(settings.contains("\"buddyName\": \"Sam\""));
        QVERIFY(!QFileInfo::exists(home.path(QStringLiteral("data/Zy/plan.json"))));
    }

    void snapshotsIntoAFolderThatCannotBeMade_data()
    {
        QTest::addColumn<QString>("platform");

        QTest::newRow("off screen") << QStringLiteral("offscreen");
        QTest::newRow("no display") << QString();
    }

    void snapshotsIntoAFolderThatCannotBeMade()
    {
        QFETCH(QString, platform);
        Home home;
        if (!platform.isEmpty())
            home.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        QFile file(home.path(QStringLiteral("file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QString folder = home.path(QStringLiteral("file/sub"));

        // Every picture waits a fifth of a second: give a sanitizer build on a small machine time.
        const Ended ended = runToEnd(home, { QStringLiteral("--snapshot"), folder }, 360000);
        QVERIFY(ended.finished);
        QCOMPARE(ended.status, QProcess::NormalExit);
        QCOMPARE(ended.code, 1);
        QVERIFY2(saysLine(ended.errors, QStringLiteral("Cannot make the folder \"%1\" for the pictures.").arg(folder)),
            qPrintable(ended.errors));
    }

    void aSecondZyWithoutABusLeaves_data()
    {
        QTest::addColumn<QString>("runtime"); // the second launch's XDG_RUNTIME_DIR; "-" for none

        QTest::newRow("the same runtime folder") << QStringLiteral("run");
        // cron, ssh -X or sudo -u: the same data folder, reached from another session or none.
        QTest::newRow("no runtime folder") << QStringLiteral("-");
        QTest::newRow("another runtime folder") << QStringLiteral("other-run");
    }

    void aSecondZyWithoutABusLeaves()
    {
        QFETCH(QString, runtime);
        Home home;
        home.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess first;
        first.setProcessEnvironment(home.environment);
        first.start(program, {});
        QVERIFY(first.waitForStarted());
        // Running once its lock, beside the data, names it.
        const QByteArray pid = QByteArray::number(first.processId()) + '\n';
        const auto lockNamesIt = [&] {
            QFile lock(home.path(QStringLiteral("data/Zy/zy.lock")));
            return lock.open(QIODevice::ReadOnly) && lock.readAll() == pid;
        };
        QTRY_VERIFY_WITH_TIMEOUT(lockNamesIt(), 30000);

        QProcessEnvironment later = home.environment;
        if (runtime == QLatin1String("-")) {
            later.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        } else {
            QVERIFY(QDir().mkpath(home.path(runtime)));
            later.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path(runtime));
        }
        const Ended second = runToEnd(later, { QStringLiteral("zy://open") }, 30000);
        const bool firstStillRuns = first.state() == QProcess::Running;
        first.terminate();
        QVERIFY(first.waitForFinished(30000));
        QVERIFY(firstStillRuns);
        QVERIFY2(second.finished, "the second Zy ran beside the first");
        QCOMPARE(second.status, QProcess::NormalExit);
        QCOMPARE(second.code, 1);
        QVERIFY2(saysLine(second.errors, QStringLiteral("ZU! is already running.")), qPrintable(second.errors));
    }

    // Without its lock nothing keeps a second Zy off the same data: it says why and touches
    // nothing, not even the leftovers of a save cut short.
    void withoutItsLockItDoesNotStart()
    {
        Home home;
        home.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QVERIFY(QDir().mkpath(home.path(QStringLiteral("data/Zy/zy.lock"))));
        const QString leftover = home.path(QStringLiteral("data/Zy/.jar.json.saving-Ab12Cd"));
        QFile file(leftover);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        const Ended ended = runToEnd(home, { QStringLiteral("zy://open") }, 30000);
        QVERIFY(ended.finished);
        QCOMPARE(ended.status, QProcess::NormalExit);
        QCOMPARE(ended.code, 1);
        const QString line = QStringLiteral("ZU! cannot take its lock file \"")
            + home.path(QStringLiteral("data/Zy/zy.lock")) + QStringLiteral("\": Is a directory.");
        QVERIFY2(saysLine(ended.errors, line), qPrintable(ended.errors));
        QVERIFY(QFileInfo::exists(leftover));
        QVERIFY(!QFileInfo::exists(home.path(QStringLiteral("config/Zy/settings.json"))));
    }

    // A calendar rule that never occurs keeps libical busy inside one call for minutes; that
    // happens in the helper, and a termination still ends Zy at once, its lock held to the end.
    void quitsAtOnceWhileACalendarFileIsStuck()
    {
        Home home;
        home.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        home.writeSettings(false);
        const QString calendars = home.path(QStringLiteral("calendars"));
        QVERIFY(QDir().mkpath(calendars));
        {
            QFile file(calendars + QStringLiteral("/never.ics"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:never\r\n"
                       "DTSTART:19700101T000000Z\r\nDURATION:PT1S\r\n"
                       "RRULE:FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30\r\nSUMMARY:Never\r\n"
                       "END:VEVENT\r\nEND:VCALENDAR\r\n");
        }
        {
            UserDefaults defaults(home.path(QStringLiteral("config/Zy/settings.json")));
            SettingsStore settings(defaults);
            settings.setStoredCalendarSync(true);
            settings.setCalendarFolder(calendars);
        }

        QProcess zy;
        zy.setProcessEnvironment(home.environment);
        zy.start(program, {});
        QVERIFY(zy.waitForStarted());
        const QByteArray pid = QByteArray::number(zy.processId()) + '\n';
        const auto lockNamesIt = [&] {
            QFile lock(home.path(QStringLiteral("data/Zy/zy.lock")));
            return lock.open(QIODevice::ReadOnly) && lock.readAll() == pid;
        };
        QTRY_VERIFY_WITH_TIMEOUT(lockNamesIt(), 30000);

        // The calendar's helper, found among Zy's children by its name and mode, with the moment
        // it started (so that its number given to a later process is not taken for it).
        struct Helper
        {
            QByteArray pid;
            QByteArray started;
        };
        // A process's state letter, parent and start from /proc/<pid>/stat; the name in brackets
        // may hold spaces, so the fields are counted from its closing bracket.
        const auto statOf = [](const QByteArray &pid) -> QList<QByteArray> {
            QFile stat(QByteArrayLiteral("/proc/") + pid + QByteArrayLiteral("/stat"));
            if (!stat.open(QIODevice::ReadOnly))
                return {};
            const QByteArray line = stat.readAll();
            const qsizetype name = line.lastIndexOf(')');
            const QList<QByteArray> fields = line.mid(name + 2).split(' ');
            if (name < 0 || fields.size() < 20)
                return {};
            return { fields[0], fields[1], fields[19] };
        };
        const auto calendarHelper = [&]() -> std::optional<Helper> {
            const QByteArray parent = QByteArray::number(zy.processId());
            for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
                const QByteArray pid = entry.toLatin1();
                const QList<QByteArray> stat = statOf(pid);
                if (stat.isEmpty() || stat[1] != parent || stat[0] == "Z")
                    continue;
                QFile commandLine(QByteArrayLiteral("/proc/") + pid + QByteArrayLiteral("/cmdline"));
                if (!commandLine.open(QIODevice::ReadOnly))
                    continue;
                const QList<QByteArray> arguments = commandLine.readAll().split('\0');
                if (arguments.size() >= 2 && arguments[0].endsWith("/zy-helper") && arguments[1] == "calendar")
                    return Helper { pid, stat[2] };
            }
            return std::nullopt;
        };
        // The first calendar tick starts a read that sticks in the helper. The test then holds
        // the helper where it is, stopped: it answers nothing until it is gone, so a Zy that
        // waited for it would never end; and it takes no processor from Zy's end meanwhile.
        std::optional<Helper> helper;
        QTRY_VERIFY_WITH_TIMEOUT((helper = calendarHelper()).has_value(), 30000);
        QCOMPARE(::kill(helper->pid.toInt(), SIGSTOP), 0);
        QCOMPARE(zy.state(), QProcess::Running);

        QElapsedTimer quitting;
        quitting.start();
        zy.terminate();
        const bool ended = zy.waitForFinished(5000);
        if (!ended) {
            zy.kill();
            zy.waitForFinished();
        }
        QVERIFY2(ended, "Zy did not end within 5 s of SIGTERM");
        QCOMPARE(zy.exitStatus(), QProcess::NormalExit);
        QCOMPARE(zy.exitCode(), 0);
        QVERIFY(quitting.elapsed() < 5000);
        // The helper went with it, stopped as it was. Once Zy is gone, a helper that died after
        // it is the system's to reap: a dead one waiting for that counts as gone.
        const auto helperGone = [&] {
            const QList<QByteArray> stat = statOf(helper->pid);
            return stat.isEmpty() || stat[2] != helper->started || stat[0] == "Z";
        };
        const bool gone = QTest::qWaitFor(helperGone, 30000);
        if (!gone && statOf(helper->pid).value(2) == helper->started)
            ::kill(helper->pid.toInt(), SIGKILL);
        QVERIFY(gone);
    }
};

QTEST_GUILESS_MAIN(TestProgramStart)
#include "TestProgramStart.moc"
