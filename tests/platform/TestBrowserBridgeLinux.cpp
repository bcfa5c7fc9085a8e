#include "platform/fake/FakeAccessibilityBus.h"
#include "platform/linux/AtspiBrowser.h"
#include "platform/linux/BrowserBridgeLinux.h"

#include "PrivateBus.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

QString toText(const QList<qint32> &pids)
{
    QStringList text;
    for (const qint32 pid : pids)
        text.append(QString::number(pid));
    return QLatin1Char('[') + text.join(QLatin1String(", ")) + QLatin1Char(']');
}

} // namespace

class TestBrowserBridgeLinux : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void processNames_data();
    void processNames();
    void findsARunningBrowserByItsProgram_data();
    void findsARunningBrowserByItsProgram();
    void families_data();
    void families();
    void hostOfAddress_data();
    void hostOfAddress();
    void backoffWaitsLongerWhileItFails();
    void backoffKeepsKeysApart();
    void withoutAnAccessibilityBusNothingIsRead();
    void goesAtOnceWhileABrowserKeepsACallWaiting_data();
    void goesAtOnceWhileABrowserKeepsACallWaiting();

private:
    // The session bus of the whole run: Qt opens the session bus once per process.
    PrivateBus m_session;
    bool m_haveSession = false;
};

void TestBrowserBridgeLinux::initTestCase()
{
    m_haveSession = m_session.start();
    if (m_haveSession)
        m_session.makeSessionBus();
}

void TestBrowserBridgeLinux::processNames_data()
{
    QTest::addColumn<QString>("appId");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("Chrome") << "google-chrome" << QStringList { "chrome" };
    QTest::newRow("Chrome, Flatpak") << "com.google.Chrome" << QStringList { "chrome" };
    QTest::newRow("Chromium") << "chromium" << QStringList { "chromium", "chromium-browser" };
    QTest::newRow("Brave") << "brave-browser" << QStringList { "brave" };
    QTest::newRow("Edge") << "microsoft-edge" << QStringList { "msedge" };
    QTest::newRow("Vivaldi") << "vivaldi-stable" << QStringList { "vivaldi-bin" };
    QTest::newRow("Opera") << "opera" << QStringList { "opera" };
    QTest::newRow("Firefox ESR") << "firefox-esr" << QStringList { "firefox", "firefox-bin", "firefox-esr" };
    QTest::newRow("Safari") << "com.apple.Safari" << QStringList();
    QTest::newRow("not a browser") << "code" << QStringList();
}

void TestBrowserBridgeLinux::processNames()
{
    QFETCH(QString, appId);
    QFETCH(QStringList, names);
    QCOMPARE(BrowserBridgeLinux::processNames(appId), names);
}

void TestBrowserBridgeLinux::findsARunningBrowserByItsProgram_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("appId");

    QTest::newRow("short name") << "opera"
                                << "opera";
    // Longer than the kernel's 15-byte process name: found by its cut name and its file.
    QTest::newRow("long name") << "chromium-browser"
                               << "chromium";
}

// Only the stand-in this test starts is looked for: a real browser of the user, or one another
// test runs at the same time, may come and go meanwhile and says nothing about the bridge.
void TestBrowserBridgeLinux::findsARunningBrowserByItsProgram()
{
    QFETCH(QString, program);
    QFETCH(QString, appId);

    // A harmless program under a browser's name stands in for the browser.
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    QVERIFY(!sleep.isEmpty());
    QTemporaryDir dir;
    const QString copy = dir.filePath(program);
    QVERIFY(QFile::copy(sleep, copy));
    QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner | QFile::ExeOwner));

    QProcess process;
    process.start(copy, { QStringLiteral("30") });
    QVERIFY(process.waitForStarted());
    const auto pid = qint32(process.processId());
    const auto found = [&] { return BrowserBridgeLinux::processIds(appId); };
    // Its name is the program's once it has gone from the fork into the program.
    QTRY_VERIFY2(found().contains(pid), qPrintable(QStringLiteral("%1 not among %2").arg(pid).arg(toText(found()))));
    BrowserBridgeLinux bridge;
    QVERIFY(bridge.isRunning(appId));
    process.kill();
    QVERIFY(process.waitForFinished());
    QVERIFY2(!found().contains(pid), qPrintable(QStringLiteral("%1 still among %2").arg(pid).arg(toText(found()))));
}

void TestBrowserBridgeLinux::families_data()
{
    QTest::addColumn<QString>("appId");
    QTest::addColumn<int>("family");
    QTest::addColumn<QString>("attribute");

    const int chromium = int(AtspiBrowser::Family::chromium);
    const int firefox = int(AtspiBrowser::Family::firefox);
    const int none = int(AtspiBrowser::Family::none);
    const QString uri = QStringLiteral("URI");
    const QString docUrl = QStringLiteral("DocURL");
    for (const char *id : { "chromium", "chromium-browser", "org.chromium.Chromium", "google-chrome",
             "google-chrome-beta", "google-chrome-unstable", "com.google.Chrome", "brave-browser",
             "brave-browser-nightly", "com.brave.Browser", "microsoft-edge", "microsoft-edge-dev", "com.microsoft.Edge",
             "vivaldi-stable", "vivaldi-snapshot", "com.vivaldi.Vivaldi", "opera", "com.opera.Opera" })
        QTest::newRow(id) << QString::fromLatin1(id) << chromium << uri;
    for (const char *id : { "firefox", "firefox-esr", "org.mozilla.firefox", "firefox-developer-edition",
             "org.mozilla.firefoxdeveloperedition" })
        QTest::newRow(id) << QString::fromLatin1(id) << firefox << docUrl;
    // Browsers it cannot read (or not a browser at all) are judged by their titles.
    for (const char *id : { "app.zen-browser.zen", "librewolf", "io.gitlab.librewolf-community", "com.apple.Safari",
             "code", "", "Chromium", "firefox-nightly" })
        QTest::newRow(*id ? id : "empty") << QString::fromLatin1(id) << none << QString();
}

void TestBrowserBridgeLinux::families()
{
    QFETCH(QString, appId);
    QFETCH(int, family);
    QFETCH(QString, attribute);

    QCOMPARE(int(AtspiBrowser::familyOf(appId)), family);
    QCOMPARE(AtspiBrowser::addressAttribute(AtspiBrowser::familyOf(appId)), attribute);
    BrowserBridgeLinux bridge;
    QCOMPARE(bridge.canRead(appId), family != int(AtspiBrowser::Family::none));
}

void TestBrowserBridgeLinux::hostOfAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("host");

    // An empty host column means "no host".
    QTest::newRow("plain") << "https://example.com/path?q=secret#frag"
                           << "example.com";
    QTest::newRow("www kept, case folded") << "https://WWW.Example.COM/"
                                           << "www.example.com";
    QTest::newRow("credentials dropped") << "https://user:password@mail.example.org/inbox"
                                         << "mail.example.org";
    QTest::newRow("port dropped") << "http://127.0.0.1:8765/a.html"
                                  << "127.0.0.1";
    QTest::newRow("localhost") << "http://localhost:8765/b.html"
                               << "localhost";
    QTest::newRow("IPv6") << "http://[::1]:8080/x"
                          << "::1";
    QTest::newRow("odd path character") << "https://example.com/a b%zz"
                                        << "example.com";
    QTest::newRow("file") << "file:///home/someone/notes.txt" << QString();
    QTest::newRow("about") << "about:blank" << QString();
    QTest::newRow("data") << "data:text/html,<p>hello</p>" << QString();
    QTest::newRow("empty, not ready") << "" << QString();
    QTest::newRow("not an address") << "just some words" << QString();
    QTest::newRow("broken host") << "http://exa mple.com/" << QString();
}

void TestBrowserBridgeLinux::hostOfAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, host);

    const std::optional<QString> found = AtspiBrowser::hostOf(address);
    if (host.isEmpty())
        QCOMPARE(found, std::nullopt);
    else
        QCOMPARE(found, std::optional<QString>(host));
}

void TestBrowserBridgeLinux::backoffWaitsLongerWhileItFails()
{
    qint64 now = 1000;
    AtspiBrowser::Backoff backoff([&now] { return now; });
    const QString browser = QStringLiteral(":1.7");
    QVERIFY(backoff.allows(browser));

    backoff.failed(browser);
    QVERIFY(!backoff.allows(browser));
    now += AtspiBrowser::Backoff::firstWaitMs - 1;
    QVERIFY(!backoff.allows(browser));
    now += 1;
    QVERIFY(backoff.allows(browser));

    // Failing again at the next try waits twice as long.
    backoff.failed(browser);
    now += AtspiBrowser::Backoff::firstWaitMs;
    QVERIFY(!backoff.allows(browser));
    now += AtspiBrowser::Backoff::firstWaitMs;
    QVERIFY(backoff.allows(browser));

    // It never waits longer than the limit, however often it failed.
    for (int i = 0; i < 20; ++i)
        backoff.failed(browser);
    now += AtspiBrowser::Backoff::longestWaitMs - 1;
    QVERIFY(!backoff.allows(browser));
    now += 1;
    QVERIFY(backoff.allows(browser));

    // One answer and the next failure starts from the first wait again.
    backoff.answered(browser);
    QVERIFY(backoff.allows(browser));
    backoff.failed(browser);
    now += AtspiBrowser::Backoff::firstWaitMs;
    QVERIFY(backoff.allows(browser));
}

void TestBrowserBridgeLinux::backoffKeepsKeysApart()
{
    qint64 now = 0;
    AtspiBrowser::Backoff backoff([&now] { return now; });
    backoff.failed(QStringLiteral(":1.7"));
    QVERIFY(!backoff.allows(QStringLiteral(":1.7")));
    QVERIFY(backoff.allows(QStringLiteral(":1.8")));
    backoff.answered(QStringLiteral(":1.8"));
    QVERIFY(!backoff.allows(QStringLiteral(":1.7")));
    backoff.clear();
    QVERIFY(backoff.allows(QStringLiteral(":1.7")));
}

void TestBrowserBridgeLinux::withoutAnAccessibilityBusNothingIsRead()
{
    // A session bus with no accessibility bus on it: nothing is read, closed or switched on,
    // and nothing is refused with a code of the browser's.
    if (!m_haveSession)
        QSKIP("needs dbus-daemon");

    // Nothing here can keep a call waiting (a launcher or a browser that holds one is
    // goesAtOnceWhileABrowserKeepsACallWaiting's): every question is answered by its absence.
    BrowserBridgeLinux bridge;
    QVERIFY(!bridge.readingEnabled());
    const BrowserBridge::TabRead read = bridge.frontTabHost(QStringLiteral("chromium"), 4242);
    QCOMPARE(read.host, std::nullopt);
    QCOMPARE(read.error, 0);
    QVERIFY(!bridge.closeFrontTab(QStringLiteral("firefox-esr"), 0));
    QVERIFY(!bridge.needsRestart(QStringLiteral("chromium")));
}

void TestBrowserBridgeLinux::goesAtOnceWhileABrowserKeepsACallWaiting_data()
{
    QTest::addColumn<FakeAccessibilityBus::Hangs>("hangs");

    // The session's bus launcher never says where the accessibility bus is.
    QTest::newRow("bus launcher") << FakeAccessibilityBus::Hangs::launcher;
    // The bus is found, and the first call there never comes back.
    QTest::newRow("accessibility bus") << FakeAccessibilityBus::Hangs::registry;
}

// A bridge whose thread waits in a call that never ends (a stopped browser) is taken down at
// once, as Zy quits: the call is abandoned, not waited for until it times out.
void TestBrowserBridgeLinux::goesAtOnceWhileABrowserKeepsACallWaiting()
{
    QFETCH(FakeAccessibilityBus::Hangs, hangs);
    if (!m_haveSession)
        QSKIP("needs dbus-daemon");
    PrivateBus accessibility;
    QVERIFY(accessibility.start());
    const FakeAccessibilityBus fake(m_session.address(), accessibility.address(), hangs);
    QVERIFY(fake.ready());

    // The bridge's thread waits longer than the test may run: the call never ends by itself
    // while the test looks, so a bridge that waited for it would never go.
    constexpr int longerThanTheTest = 10 * 60 * 1000;
    auto bridge = std::make_unique<BrowserBridgeLinux>();
    bridge->setWaits(0, longerThanTheTest);
    // The read gives up after its budget, while the bridge's thread goes on waiting.
    QCOMPARE(bridge->frontTabHost(QStringLiteral("chromium"), 4242).host, std::nullopt);
    QTRY_VERIFY_WITH_TIMEOUT(fake.callsTaken() > 0, 30000);

    // Gone while the fake still holds the call: it never answers.
    bridge.reset();
}

QTEST_GUILESS_MAIN(TestBrowserBridgeLinux)
#include "TestBrowserBridgeLinux.moc"
