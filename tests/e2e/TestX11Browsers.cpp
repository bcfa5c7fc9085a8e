#include "e2e/BrowserRig.h"

#include "platform/linux/BrowserBridgeLinux.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

#include <limits>

// The browser bridge against real browsers on the rig: the front tab's host is read, a tab
// switch shows on a later read (the bridge keeps no host of its own), closing takes exactly the
// front tab, and a browser that stops answering costs one short budget and then nothing while it
// is left alone.
class TestX11Browsers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void switchesReadingOnAndLeavesTheScreenReaderAlone();
    void readsSwitchesAndClosesTheFrontTab_data();
    void readsSwitchesAndClosesTheFrontTab();
    void stoppedBrowserDoesNotStallTheTick_data();
    void stoppedBrowserDoesNotStallTheTick();

private:
    static void addBrowsers();
    // Reads until the host is `host` or the time is up; the last host read.
    static std::optional<QString> readUntil(
        BrowserBridgeLinux &bridge, const QString &appId, qint32 pid, const QString &host, int timeoutMs);
    static std::optional<QByteArray> status(const QString &property);
    static bool setStatus(const QString &property, bool on);
    static QString hostA() { return QStringLiteral("127.0.0.1"); }
    static QString hostB() { return QStringLiteral("localhost"); }
};

void TestX11Browsers::initTestCase()
{
    if (!BrowserTest::skipReason().isEmpty())
        QSKIP(BrowserTest::skipReason().constData());
}

std::optional<QByteArray> TestX11Browsers::status(const QString &property)
{
    return BrowserTest::run(QStringLiteral("dbus-send"),
        { QStringLiteral("--session"), QStringLiteral("--print-reply=literal"), QStringLiteral("--dest=org.a11y.Bus"),
            QStringLiteral("/org/a11y/bus"), QStringLiteral("org.freedesktop.DBus.Properties.Get"),
            QStringLiteral("string:org.a11y.Status"), QStringLiteral("string:") + property });
}

bool TestX11Browsers::setStatus(const QString &property, bool on)
{
    return BrowserTest::run(QStringLiteral("dbus-send"),
        { QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.a11y.Bus"),
            QStringLiteral("/org/a11y/bus"), QStringLiteral("org.freedesktop.DBus.Properties.Set"),
            QStringLiteral("string:org.a11y.Status"), QStringLiteral("string:") + property,
            QStringLiteral("variant:boolean:") + (on ? QStringLiteral("true") : QStringLiteral("false")) })
        .has_value();
}

// Reading follows the session's switch, and switching it on touches nothing else: a screen
// reader's own switch stays as the user left it.
void TestX11Browsers::switchesReadingOnAndLeavesTheScreenReaderAlone()
{
    BrowserBridgeLinux bridge;
    QVERIFY(status(QStringLiteral("ScreenReaderEnabled")));
    const QByteArray screenReader = status(QStringLiteral("ScreenReaderEnabled"))->simplified();

    QVERIFY(setStatus(QStringLiteral("IsEnabled"), false));
    QVERIFY(!bridge.readingEnabled());
    QVERIFY(bridge.enableReading());
    QVERIFY(bridge.readingEnabled());
    QCOMPARE(
        status(QStringLiteral("IsEnabled")).value_or(QByteArray()).simplified(), QByteArray("variant boolean true"));
    QCOMPARE(status(QStringLiteral("ScreenReaderEnabled")).value_or(QByteArray()).simplified(), screenReader);
}

void TestX11Browsers::addBrowsers()
{
    QTest::addColumn<BrowserRig::Browser>("browser");
    QTest::addColumn<QString>("appId");
    QTest::newRow("chromium") << BrowserRig::Browser::Chromium << QStringLiteral("chromium");
    QTest::newRow("firefox") << BrowserRig::Browser::Firefox << QStringLiteral("firefox-esr");
}

std::optional<QString> TestX11Browsers::readUntil(
    BrowserBridgeLinux &bridge, const QString &appId, qint32 pid, const QString &host, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    std::optional<QString> read;
    for (;;) {
        read = bridge.frontTabHost(appId, pid).host;
        if (read == host || deadline.hasExpired())
            return read;
        QTest::qWait(10);
    }
}

void TestX11Browsers::readsSwitchesAndClosesTheFrontTab_data()
{
    addBrowsers();
}

void TestX11Browsers::readsSwitchesAndClosesTheFrontTab()
{
    QFETCH(BrowserRig::Browser, browser);
    QFETCH(QString, appId);
    if (!BrowserRig::isInstalled(browser))
        QSKIP(qPrintable(BrowserRig::program(browser) + QStringLiteral(" is not installed")));

    BrowserRig rig(browser);
    QVERIFY2(rig.start({ BrowserTest::pageA(), BrowserTest::pageB() }), qPrintable(rig.failure()));
    QVERIFY2(rig.showTab(1, BrowserTest::titleA()), qPrintable(rig.failure()));
    const qint32 pid = qint32(rig.pid());

    BrowserBridgeLinux bridge;
    QVERIFY(bridge.readingEnabled());
    QVERIFY(bridge.canRead(appId));
    QVERIFY(bridge.isRunning(appId));
    // A browser takes a while to show itself on the accessibility bus after its start.
    QCOMPARE(readUntil(bridge, appId, pid, hostA(), 45000), hostA());
    QVERIFY(!bridge.needsRestart(appId));
    // Without the front window's process the browser is found by its programs.
    BrowserBridgeLinux unnamed;
    QCOMPARE(readUntil(unnamed, appId, 0, hostA(), 5000), hostA());

    // Another tab in front is seen by a later read, and back again. How soon is the browser's:
    // it updates its accessibility tree when it gets the processor, which a loaded machine
    // hands out late, so the bound is a loaded machine's.
    for (const int tab : { 2, 1, 2, 1 }) {
        const QString host = tab == 1 ? hostA() : hostB();
        QVERIFY2(rig.showTab(tab, tab == 1 ? BrowserTest::titleA() : BrowserTest::titleB()), qPrintable(rig.failure()));
        QCOMPARE(readUntil(bridge, appId, pid, host, 15000), host);
    }

    // Closing takes the front tab and only that one: the other tab comes to the front, and
    // the first place of the tab strip now holds it.
    QVERIFY(bridge.closeFrontTab(appId, pid));
    QVERIFY2(rig.waitForTitle(BrowserTest::titleB()), qPrintable(rig.failure()));
    QCOMPARE(readUntil(bridge, appId, pid, hostB(), 3000), hostB());
    QVERIFY(rig.isRunning());
    QVERIFY2(rig.switchToTab(1), qPrintable(rig.failure()));
    // A loaded machine may take a moment to answer for the tab again after the switch.
    QCOMPARE(readUntil(bridge, appId, pid, hostB(), 3000), hostB());
    QVERIFY(rig.title().contains(BrowserTest::titleB()));

    // Gone, as far as the rig's own processes go: a browser the user runs meanwhile is theirs.
    const QList<qint64> started = rig.processes();
    QVERIFY2(rig.stop(), qPrintable(rig.failure()));
    const auto left = [&] {
        QList<qint64> found;
        for (const qint32 running : BrowserBridgeLinux::processIds(appId)) {
            if (started.contains(running))
                found.append(running);
        }
        return found;
    };
    QTRY_COMPARE(left(), QList<qint64>());
    QCOMPARE(bridge.frontTabHost(appId, pid).host, std::nullopt);
    QVERIFY(!bridge.closeFrontTab(appId, pid));
}

void TestX11Browsers::stoppedBrowserDoesNotStallTheTick_data()
{
    addBrowsers();
}

void TestX11Browsers::stoppedBrowserDoesNotStallTheTick()
{
    QFETCH(BrowserRig::Browser, browser);
    QFETCH(QString, appId);
    if (!BrowserRig::isInstalled(browser))
        QSKIP(qPrintable(BrowserRig::program(browser) + QStringLiteral(" is not installed")));

    BrowserRig rig(browser);
    QVERIFY2(rig.start({ BrowserTest::pageA() }), qPrintable(rig.failure()));
    QVERIFY2(rig.showTab(1, BrowserTest::titleA()), qPrintable(rig.failure()));
    const qint32 pid = qint32(rig.pid());
    // The test holds the browser, stopped, and the bridge's waits: a wait the test holds ends only
    // with the bridge, so a call that waited for one would never come back.
    constexpr int held = std::numeric_limits<int>::max();
    {
        BrowserBridgeLinux bridge;
        QCOMPARE(readUntil(bridge, appId, pid, hostA(), 45000), hostA());
        QVERIFY(rig.pause());
        // The bridge's thread waits for the browser for good; the first read waits out its
        // budget and comes back without it.
        bridge.setWaits(0, held);
        QCOMPARE(bridge.frontTabHost(appId, pid).host, std::nullopt);
        // Left alone now: the next ticks' reads, and a close, do not wait for the thread at all,
        // which still waits for the browser.
        bridge.setWaits(held, held);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(bridge.frontTabHost(appId, pid).host, std::nullopt);
        QVERIFY(!bridge.closeFrontTab(appId, pid));
    }

    // Still so once the bridge has given up waiting for it: it is left alone for a while. A read
    // that waits for the thread comes back as the thread gives up on the browser, after its
    // patience; the reads after it would wait for the browser for good if it were asked again.
    BrowserBridgeLinux later;
    later.setWaits(held, 0);
    QCOMPARE(later.frontTabHost(appId, pid).host, std::nullopt);
    later.setWaits(held, held);
    for (int i = 0; i < 2; ++i)
        QCOMPARE(later.frontTabHost(appId, pid).host, std::nullopt);
    later.setWaits(0, 0);

    // Once it answers again it is read again, after the wait.
    QVERIFY(rig.resume());
    QCOMPARE(readUntil(later, appId, pid, hostA(), 45000), hostA());
    QVERIFY2(rig.stop(), qPrintable(rig.failure()));
}

ZY_BROWSER_TEST_MAIN(TestX11Browsers)
#include "TestX11Browsers.moc"
