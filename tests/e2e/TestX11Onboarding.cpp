// The built program's first start against a private X server: a fresh home shows the onboarding,
// the keyboard walks it to the end (picking a personality and a way of use on the way), the
// choices and "hasOnboarded" are in the settings file, and the next start shows no onboarding.

#include "BuildDir.h"
#include "e2e/ProgramHome.h"
#include "e2e/X11TestSupport.h"

#include "storage/SettingsStore.h"
#include "storage/UserDefaults.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

namespace {

const QString program = buildDir() + QStringLiteral("/zy");
// The onboarding window's title: the application's name alone.
const QString onboardingTitle = QStringLiteral("^ZU!$");

// A home of its own on the test's display, with a session bus address where no bus listens.
struct Home : ProgramHome
{
    Home()
        : ProgramHome(QString())
    {
        environment.insert(QStringLiteral("DISPLAY"), qEnvironmentVariable("DISPLAY"));
        environment.insert(
            QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + path(QStringLiteral("no-bus")));
    }

    QString settingsFile() const { return path(QStringLiteral("config/Zy/settings.json")); }
};

// One running zy, ended when the test is done with it.
class Running
{
public:
    explicit Running(const Home &home)
    {
        m_process.setProcessEnvironment(home.environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, {});
    }
    ~Running() { stop(); }

    bool started() { return m_process.waitForStarted(); }
    qint64 pid() const { return m_process.processId(); }
    bool stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return true;
        m_process.terminate();
        if (m_process.waitForFinished(30000))
            return m_process.exitStatus() == QProcess::NormalExit;
        m_process.kill();
        m_process.waitForFinished();
        return false;
    }

private:
    QProcess m_process;
};

bool lockNames(const Home &home, qint64 pid)
{
    QFile lock(home.path(QStringLiteral("data/Zy/zy.lock")));
    return lock.open(QIODevice::ReadOnly) && lock.readAll() == QByteArray::number(pid) + '\n';
}

// A true/false member of the settings file as it is on disk; false when missing.
bool storedFlag(const Home &home, const char *key)
{
    QFile file(home.settingsFile());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String(key)).toBool();
}

// Where a window stands on the screen, as the X server has it.
std::optional<QPoint> windowAt(const QString &window)
{
    QProcess query;
    query.start(QStringLiteral("xdotool"), { QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window });
    if (!query.waitForFinished(5000)) {
        query.kill();
        query.waitForFinished();
        return std::nullopt;
    }
    std::optional<int> x;
    std::optional<int> y;
    for (const QString &line : QString::fromLatin1(query.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("X=")))
            x = line.mid(2).toInt();
        else if (line.startsWith(QStringLiteral("Y=")))
            y = line.mid(2).toInt();
    }
    if (!x || !y)
        return std::nullopt;
    return QPoint(*x, *y);
}

// Whether the window stays where it is for a while: nothing it waits for would announce that
// it did not move.
bool staysAt(const QString &window, QPoint at)
{
    QDeadlineTimer still(1500);
    while (!still.hasExpired()) {
        if (windowAt(window) != std::optional(at))
            return false;
        QTest::qWait(100);
    }
    return true;
}

// One key to the focused window, and a moment for the page to change.
bool press(const QString &key)
{
    if (!X11Test::xdotool({ QStringLiteral("key"), key }))
        return false;
    QTest::qWait(400);
    return true;
}

} // namespace

class TestX11Onboarding : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (const QByteArray reason = X11Test::programSkipReason(program); !reason.isEmpty())
            QSKIP(reason.constData());
    }

    void theBackgroundDragsOnlyWhileHeld();

    void firstStartOnboardsThenNeverAgain()
    {
        Home home;
        {
            Running zy(home);
            QVERIFY(zy.started());
            QStringList windows;
            QTRY_VERIFY_WITH_TIMEOUT(!(windows = X11Test::shownWindowsNamed(onboardingTitle)).isEmpty(), 30000);
            QCOMPARE(windows.size(), 1);
            QVERIFY(X11Test::activate(windows.first().toULongLong()));
            QTest::qWait(300);
            // Nothing is recorded by looking.
            QVERIFY(!storedFlag(home, "hasOnboarded"));

            QVERIFY(press(QStringLiteral("Return"))); // intro
            QVERIFY(press(QStringLiteral("Return"))); // windows are readable under openbox
            // Each step starts on its button; Tab goes on to "Back", then to the page's first
            // control. The first chip is "Supportive"; Space picks it, Return goes on.
            QVERIFY(press(QStringLiteral("Tab")));
            QVERIFY(press(QStringLiteral("Tab")));
            QVERIFY(press(QStringLiteral("space")));
            QVERIFY(press(QStringLiteral("Return")));
            // The second card is "Workday".
            QVERIFY(press(QStringLiteral("Tab")));
            QVERIFY(press(QStringLiteral("Tab")));
            QVERIFY(press(QStringLiteral("Tab")));
            QVERIFY(press(QStringLiteral("space")));
            QVERIFY(press(QStringLiteral("Return")));
            QVERIFY(press(QStringLiteral("Return"))); // "PUT ZU! IN MY TRAY"

            QTRY_VERIFY_WITH_TIMEOUT(storedFlag(home, "hasOnboarded"), 30000);
            // The window goes (the popover that opens next has the same name, so by id).
            QTRY_VERIFY_WITH_TIMEOUT(!X11Test::shownWindowsNamed(onboardingTitle).contains(windows.first()), 30000);
            QVERIFY(zy.stop());
        }
        {
            UserDefaults defaults(home.settingsFile());
            SettingsStore settings(defaults);
            QVERIFY(settings.hasOnboarded());
            QVERIFY(settings.personality() == Personality::supportive);
            QVERIFY(settings.preset() == std::optional(UsagePreset::workday));
        }

        // The second start goes straight to the tray.
        Running again(home);
        QVERIFY(again.started());
        QTRY_VERIFY_WITH_TIMEOUT(lockNames(home, again.pid()), 30000);
        QTest::qWait(2000);
        QVERIFY(X11Test::shownWindowsNamed(onboardingTitle).isEmpty());
        QVERIFY(again.stop());
    }
};

// A quick click on the window's background leaves it where it is, whatever the pointer does
// next; a drag with the button held moves it by as much as the pointer went, and only while the
// button is down.
void TestX11Onboarding::theBackgroundDragsOnlyWhileHeld()
{
    Home home;
    Running zy(home);
    QVERIFY(zy.started());
    QStringList windows;
    QTRY_VERIFY_WITH_TIMEOUT(!(windows = X11Test::shownWindowsNamed(onboardingTitle)).isEmpty(), 30000);
    const QString window = windows.first();
    QVERIFY(X11Test::activate(window.toULongLong()));
    std::optional<QPoint> start;
    QTRY_VERIFY_WITH_TIMEOUT((start = windowAt(window)).has_value(), 30000);
    // The left margin, beside the intro's words: the window's own ground.
    const QStringList ground { QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"),
        window, QStringLiteral("12"), QStringLiteral("330") };

    QVERIFY(X11Test::xdotool(ground));
    QVERIFY(X11Test::xdotool({ QStringLiteral("click"), QStringLiteral("1") }));
    QVERIFY(X11Test::xdotool(
        { QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("40"), QStringLiteral("30") }));
    QVERIFY(X11Test::xdotool({ QStringLiteral("mousemove_relative"), QStringLiteral("--sync"), QStringLiteral("90"),
        QStringLiteral("70") }));
    QVERIFY(staysAt(window, *start));

    // A move inside the drag distance is still a click.
    QVERIFY(X11Test::xdotool(ground));
    QVERIFY(X11Test::xdotool({ QStringLiteral("mousedown"), QStringLiteral("1") }));
    QVERIFY(X11Test::xdotool(
        { QStringLiteral("mousemove_relative"), QStringLiteral("--sync"), QStringLiteral("3"), QStringLiteral("2") }));
    QVERIFY(staysAt(window, *start));
    // Past it, the window follows the pointer.
    QVERIFY(X11Test::xdotool({ QStringLiteral("mousemove_relative"), QStringLiteral("--sync"), QStringLiteral("57"),
        QStringLiteral("38") }));
    const QPoint dragged = *start + QPoint(60, 40);
    QTRY_COMPARE_WITH_TIMEOUT(windowAt(window), std::optional(dragged), 30000);
    QVERIFY(X11Test::xdotool({ QStringLiteral("mouseup"), QStringLiteral("1") }));
    QVERIFY(X11Test::xdotool({ QStringLiteral("mousemove_relative"), QStringLiteral("--sync"), QStringLiteral("120"),
        QStringLiteral("80") }));
    QVERIFY(staysAt(window, dragged));
    QVERIFY(zy.stop());
}

ZY_X11_TEST_MAIN(TestX11Onboarding)
#include "TestX11Onboarding.moc"
