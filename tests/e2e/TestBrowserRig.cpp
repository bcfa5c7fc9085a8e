#include "e2e/BrowserRig.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTest>

#include <algorithm>

// The browser rig itself, for each browser: the browser runs cut off from every network but
// loopback, shows both test pages as tabs, is known to the accessibility bus under the process
// its window names, follows a tab switch typed on the keyboard, and goes with every process
// it started when asked to quit. The browser tests built on the rig trust all of that.
class TestBrowserRig : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void onlyLoopbackIsThere();
    void browserRunsOnTheRig_data();
    void browserRunsOnTheRig();
    void pausedBrowserStopsAndComesBack_data();
    void pausedBrowserStopsAndComesBack();

private:
    static void addBrowsers();
    static char processState(qint64 pid);
    static QList<qint64> browserProcesses();
};

void TestBrowserRig::initTestCase()
{
    if (!BrowserTest::skipReason().isEmpty())
        QSKIP(BrowserTest::skipReason().constData());
    QVERIFY(!BrowserTest::pageA().isEmpty() && !BrowserTest::pageB().isEmpty());
}

void TestBrowserRig::addBrowsers()
{
    QTest::addColumn<BrowserRig::Browser>("browser");
    QTest::newRow("chromium") << BrowserRig::Browser::Chromium;
    QTest::newRow("firefox") << BrowserRig::Browser::Firefox;
}

char TestBrowserRig::processState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end >= 0 && end + 2 < line.size() ? line.at(end + 2) : 0;
}

// Every process of either browser here, found by its program rather than through the rig: in
// the rig's namespace only this test starts browsers.
QList<qint64> TestBrowserRig::browserProcesses()
{
    QList<qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        const QString program = QFile::symLinkTarget(QStringLiteral("/proc/") + entry + QStringLiteral("/exe"));
        if (number && processState(pid) != 'Z'
            && (program.startsWith(QStringLiteral("/usr/lib/chromium/"))
                || program.startsWith(QStringLiteral("/usr/lib/firefox-esr/"))))
            found << pid;
    }
    return found;
}

// Whatever a browser tries, there is nowhere to go but this machine.
void TestBrowserRig::onlyLoopbackIsThere()
{
    QFile devices(QStringLiteral("/proc/self/net/dev"));
    QVERIFY(devices.open(QIODevice::ReadOnly));
    QStringList names;
    const QList<QByteArray> lines = devices.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            names << QString::fromLatin1(line.left(colon).trimmed());
    }
    QCOMPARE(names, QStringList { QStringLiteral("lo") });
}

void TestBrowserRig::browserRunsOnTheRig_data()
{
    addBrowsers();
}

void TestBrowserRig::browserRunsOnTheRig()
{
    QFETCH(BrowserRig::Browser, browser);
    if (!BrowserRig::isInstalled(browser))
        QSKIP(qPrintable(BrowserRig::program(browser) + QStringLiteral(" is not installed")));

    BrowserRig rig(browser);
    QVERIFY2(rig.start({ BrowserTest::pageA(), BrowserTest::pageB() }), qPrintable(rig.failure()));

    // The window names the process the rig started: the front-window layer finds the browser so.
    const auto named = BrowserTest::run(QStringLiteral("xprop"),
        { QStringLiteral("-id"), QString::number(rig.window()), QStringLiteral("_NET_WM_PID") });
    QVERIFY(named);
    QCOMPARE(named->trimmed(), QByteArray("_NET_WM_PID(CARDINAL) = ") + QByteArray::number(rig.pid()));

    // Both pages load as tabs, each from its own host; the keyboard shows one, then the other.
    QVERIFY2(rig.showTab(2, BrowserTest::titleB()), qPrintable(rig.failure()));
    QVERIFY2(rig.showTab(1, BrowserTest::titleA()), qPrintable(rig.failure()));
    QVERIFY2(rig.showTab(2, BrowserTest::titleB()), qPrintable(rig.failure()));

    // Accessibility was on before the browser started: it registered as an application.
    QDeadlineTimer deadline(20000);
    while (!BrowserTest::a11yApplicationPids().contains(rig.pid()) && !deadline.hasExpired())
        QTest::qWait(100);
    QVERIFY2(BrowserTest::a11yApplicationPids().contains(rig.pid()),
        qPrintable(QStringLiteral("process %1 is not among the accessible applications").arg(rig.pid())));

    // Asked to quit, it goes with all of its processes and its window.
    const quint64 window = rig.window();
    QVERIFY(rig.processes().size() > 1);
    QVERIFY2(rig.stop(), qPrintable(rig.failure()));
    QVERIFY(!rig.isRunning());
    QVERIFY(rig.processes().isEmpty());
    QCOMPARE(browserProcesses(), QList<qint64>());
    QVERIFY(!BrowserTest::run(QStringLiteral("xdotool"), { QStringLiteral("getwindowname"), QString::number(window) }));
}

void TestBrowserRig::pausedBrowserStopsAndComesBack_data()
{
    addBrowsers();
}

// A paused browser is the hung browser the bridge must not wait for: all of its processes stop,
// and run again when resumed. One that is still paused when its test ends (a failed check
// leaves it so) goes with the rig all the same.
void TestBrowserRig::pausedBrowserStopsAndComesBack()
{
    QFETCH(BrowserRig::Browser, browser);
    if (!BrowserRig::isInstalled(browser))
        QSKIP(qPrintable(BrowserRig::program(browser) + QStringLiteral(" is not installed")));
    QCOMPARE(browserProcesses(), QList<qint64>());
    {
        BrowserRig rig(browser);
        QVERIFY2(rig.start({ BrowserTest::pageA() }), qPrintable(rig.failure()));
        QVERIFY2(rig.waitForTitle(BrowserTest::titleA()), qPrintable(rig.failure()));
        const QList<qint64> processes = browserProcesses();
        QVERIFY(!processes.isEmpty());

        QVERIFY(rig.pause());
        // A process that ended meanwhile has no state left to show.
        QTRY_VERIFY(std::all_of(processes.begin(), processes.end(), [](qint64 pid) {
            const char state = processState(pid);
            return state == 'T' || state == 0;
        }));
        QVERIFY(rig.resume());
        QTRY_VERIFY(
            std::none_of(processes.begin(), processes.end(), [](qint64 pid) { return processState(pid) == 'T'; }));
        QVERIFY(rig.pause());
    }
    QCOMPARE(browserProcesses(), QList<qint64>());
}

ZY_BROWSER_TEST_MAIN(TestBrowserRig)
#include "TestBrowserRig.moc"
