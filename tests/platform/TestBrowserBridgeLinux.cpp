#include "platform/linux/BrowserBridgeLinux.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestBrowserBridgeLinux : public QObject
{
    Q_OBJECT

private slots:
    void processNames_data();
    void processNames();
    void findsARunningBrowserByItsProgram_data();
    void findsARunningBrowserByItsProgram();
    void readsNoTabs();
};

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

void TestBrowserBridgeLinux::findsARunningBrowserByItsProgram()
{
    QFETCH(QString, program);
    QFETCH(QString, appId);

    BrowserBridgeLinux bridge;
    if (bridge.isRunning(appId))
        QSKIP("that browser really runs on this machine");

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
    QVERIFY(bridge.isRunning(appId));
    process.kill();
    process.waitForFinished();
    QTRY_VERIFY(!bridge.isRunning(appId));
}

void TestBrowserBridgeLinux::readsNoTabs()
{
    BrowserBridgeLinux bridge;
    QVERIFY(!bridge.canRead(QStringLiteral("google-chrome")));
    const BrowserBridge::TabRead read = bridge.frontTabHost(QStringLiteral("google-chrome"), 0);
    QCOMPARE(read.host, std::nullopt);
    QCOMPARE(read.error, 0);
    QVERIFY(!bridge.closeFrontTab(QStringLiteral("google-chrome"), 0));
}

QTEST_GUILESS_MAIN(TestBrowserBridgeLinux)
#include "TestBrowserBridgeLinux.moc"
