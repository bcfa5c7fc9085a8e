/*
 * Checks how a session is judged from DISPLAY, WAYLAND_DISPLAY and XDG_SESSION_TYPE, and what a
 * Platform answers in one it cannot watch. The first test hands LinuxSession a made-up
 * environment, so the variables of the test process play no part. The second changes the real
 * variables, builds a Platform and compares its trust reason, its empty answers and the number of
 * connection attempts. The variables have to be set before the Platform is created, and are put
 * back once it is gone.
 */
#include "platform/Platform.h"
#include "platform/linux/LinuxSession.h"
#include "platform/linux/XConnection.h"

#include <QTest>

// Telling a session where windows can be watched from one where they cannot, from the
// environment alone, and what the program gets where they cannot.
class TestLinuxSession : public QObject
{
    Q_OBJECT

private slots:
    void untrustedReason_data();
    void untrustedReason();
    void platformWithoutAReachableDisplay_data();
    void platformWithoutAReachableDisplay();

private:
    static QProcessEnvironment environment(const QStringList &pairs);
    // qgetenv gives a null array for a variable that was not set, so that one is removed again;
    // one that was set to nothing comes back as set to nothing.
    static void restore(const char *name, const QByteArray &value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
};

// Nothing is inherited from the process, so a row names all that the session sees. A pair is cut
// at its first '=': "WAYLAND_DISPLAY=" inserts that name with an empty value, and a later '='
// would stay in the value.
QProcessEnvironment TestLinuxSession::environment(const QStringList &pairs)
{
    QProcessEnvironment env;
    for (const QString &pair : pairs)
        env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    return env;
}

void TestLinuxSession::untrustedReason_data()
{
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QString>("reason");

    const QString wayland = QString::fromUtf8(LinuxSession::waylandReason);
    const QString noDisplay = QString::fromUtf8(LinuxSession::noDisplayReason);
    // An empty reason means that windows can be watched.
    QTest::newRow("X11 session") << QStringList { "DISPLAY=:0", "XDG_SESSION_TYPE=x11" } << QString();
    QTest::newRow("display only") << QStringList { "DISPLAY=:1" } << QString();
    QTest::newRow("Wayland with XWayland") << QStringList { "DISPLAY=:0", "WAYLAND_DISPLAY=wayland-0" } << wayland;
    QTest::newRow("Wayland session type") << QStringList { "DISPLAY=:0", "XDG_SESSION_TYPE=wayland" } << wayland;
    QTest::newRow("session type in capitals") << QStringList { "DISPLAY=:0", "XDG_SESSION_TYPE=Wayland" } << wayland;
    // Set but empty counts as not set, so this stays an X11 session.
    QTest::newRow("empty WAYLAND_DISPLAY") << QStringList { "DISPLAY=:0", "WAYLAND_DISPLAY=" } << QString();
    QTest::newRow("no display") << QStringList { "XDG_SESSION_TYPE=tty" } << noDisplay;
    QTest::newRow("nothing") << QStringList {} << noDisplay;
}

void TestLinuxSession::untrustedReason()
{
    QFETCH(QStringList, variables);
    QFETCH(QString, reason);
    QCOMPARE(LinuxSession::untrustedReason(environment(variables)), reason);
}

void TestLinuxSession::platformWithoutAReachableDisplay_data()
{
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("waylandDisplay");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("triesToConnect");
    QTest::newRow("Wayland") << QByteArray(":0") << QByteArray("wayland-0")
                             << QString::fromUtf8(LinuxSession::waylandReason) << false;
    QTest::newRow("no display") << QByteArray() << QByteArray() << QString::fromUtf8(LinuxSession::noDisplayReason)
                                << false;
    // The environment alone does not rule this one out, so the reason only comes from a connection
    // that was tried and failed.
    QTest::newRow("display that is not there")
        << QByteArray(":32767") << QByteArray() << QString::fromUtf8(LinuxSession::cannotConnectReason) << true;
}

void TestLinuxSession::platformWithoutAReachableDisplay()
{
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, waylandDisplay);
    QFETCH(QString, reason);
    QFETCH(bool, triesToConnect);
    const QByteArray savedDisplay = qgetenv("DISPLAY");
    const QByteArray savedWayland = qgetenv("WAYLAND_DISPLAY");
    const QByteArray savedType = qgetenv("XDG_SESSION_TYPE");
    // A null array from a row leaves the variable set to an empty value, not removed.
    qputenv("DISPLAY", display);
    qputenv("WAYLAND_DISPLAY", waylandDisplay);
    // Run from a Wayland desktop, the inherited type would turn the reason of the unreachable
    // display into the Wayland one.
    qunsetenv("XDG_SESSION_TYPE");
    if (triesToConnect) // once, and not again within the minute
        QTest::ignoreMessage(QtWarningMsg, "cannot connect to the X display; trying again in a minute");

    {
        Platform platform = Platform::create();
        QVERIFY(!platform.trust->isTrusted());
        QCOMPARE(platform.trust->reason(), reason);
        // Everything answers "unknown", at once: no connection is tried again within the minute
        // (which a test of a few calls stays far inside, however loaded the machine).
        const std::shared_ptr<XConnection> x = XConnection::shared(false);
        QCOMPARE(x->connectAttempts(), quint64(triesToConnect ? 1 : 0));
        // Seven calls a round make 700 in all; the count of attempts after them must be the one
        // taken before.
        for (int i = 0; i < 100; ++i) {
            QCOMPARE(platform.frontWindow->current(), FrontWindowInfo());
            QVERIFY(!platform.frontWindow->appFrame());
            QVERIFY(platform.frontWindow->clientList().isEmpty());
            QVERIFY(!platform.frontWindow->raise(0x400001));
            QVERIFY(!platform.idleMonitor->secondsSinceInput());
            QVERIFY(!platform.idleMonitor->secondsSinceKeyPress());
            QVERIFY(!platform.appControl->hide(QStringLiteral("firefox-esr"), 4242));
        }
        QCOMPARE(x->connectAttempts(), quint64(triesToConnect ? 1 : 0));
    }

    restore("DISPLAY", savedDisplay);
    restore("WAYLAND_DISPLAY", savedWayland);
    restore("XDG_SESSION_TYPE", savedType);
}

// Runs on a QCoreApplication, so the test itself needs no display.
QTEST_GUILESS_MAIN(TestLinuxSession)
#include "TestLinuxSession.moc"
