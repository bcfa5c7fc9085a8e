/*
 * Drives real windows through the platform's application control and checks the outcome from the
 * windows' own side: the lines their programs report, and whether and how they end. A case opens
 * its windows, brings one to the front to learn the application id the platform gives it, then
 * passes that id and a process id to hide or closePolitely. A refusal has to show as a false
 * result with the window left as it was. The cases share one Platform, created before the first of
 * them and released after the last.
 */
#include "X11TestSupport.h"

#include "TestSupport.h"
#include "platform/Platform.h"

#include <QSignalSpy>

// Hiding and politely closing real windows under a real window manager, and the applications
// that are never touched.
class TestX11AppControl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void hideIconifiesAndRaiseBringsBack();
    void hideNeedsTheRightApplicationAndPid();
    void closeAsksTheWindowToClose();
    void closeLeavesWindowsThatCannotBeAsked();
    void protectedApplicationsAreLeftAlone();

private:
    QString appIdOf(const X11Test::TestWindow &window);

    // Declared before m_platform and so destroyed after it.
    ScopedStorage m_storage;
    Platform m_platform;
};

void TestX11AppControl::initTestCase()
{
    // A skip in initTestCase skips the test cases as well, so none of them meets an empty
    // Platform.
    if (!X11Test::skipReason().isEmpty())
        QSKIP(X11Test::skipReason().constData());
    const QString systemFolder = m_storage.root() + QStringLiteral("/system");
    QDir().mkpath(systemFolder);
    // Has to be set before Platform::create(), so that the platform starts with this folder in
    // place of the system's data folders.
    qputenv("XDG_DATA_DIRS", systemFolder.toUtf8());
    m_platform = Platform::create();
}

void TestX11AppControl::cleanupTestCase()
{
    m_platform = Platform();
}

// Activates the window, then polls about every 20 ms for up to 30 seconds until the platform names
// that window as the front one. The id comes from the same reading as the matching window id, so
// it cannot be that of the window in front before. Empty means that activation failed or time ran
// out.
QString TestX11AppControl::appIdOf(const X11Test::TestWindow &window)
{
    if (!X11Test::activate(window.id))
        return {};
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        const FrontWindowInfo info = m_platform.frontWindow->current();
        if (info.windowId == window.id)
            return info.appId;
        QTest::qWait(20);
    }
    return {};
}

void TestX11AppControl::hideIconifiesAndRaiseBringsBack()
{
    X11Test::TestWindow work, video;
    QVERIFY(work.open(QStringLiteral("Notes"), QStringLiteral("zytest-work"), QStringLiteral("x")));
    QVERIFY(video.open(QStringLiteral("Video"), QStringLiteral("zytest-video"), QStringLiteral("x")));
    QVERIFY(!appIdOf(work).isEmpty());
    // Read while work is still in front: the next appIdOf call brings video forward.
    const FrontWindowInfo restorePoint = m_platform.frontWindow->current();
    const QString videoApp = appIdOf(video);
    QVERIFY(!videoApp.isEmpty());

    QVERIFY(m_platform.appControl->hide(videoApp, video.pid));
    QCOMPARE(video.waitForLine(QStringLiteral("state iconic")), QStringLiteral("state iconic"));
    QVERIFY(video.isRunning());

    // Back to work: the restore point's window comes to the front.
    QVERIFY(m_platform.frontWindow->raise(restorePoint.windowId, restorePoint.pid));
    QTRY_COMPARE(m_platform.frontWindow->current().windowId, work.id);

    // Raising the hidden one shows it again.
    QVERIFY(m_platform.frontWindow->raise(video.id, video.pid));
    QCOMPARE(video.waitForLine(QStringLiteral("state normal")), QStringLiteral("state normal"));
}

void TestX11AppControl::hideNeedsTheRightApplicationAndPid()
{
    X11Test::TestWindow window, other;
    QVERIFY(window.open(QStringLiteral("Game"), QStringLiteral("zytest-game"), QStringLiteral("x")));
    QVERIFY(other.open(QStringLiteral("Other"), QStringLiteral("zytest-other"), QStringLiteral("x")));
    const QString app = appIdOf(window);
    QVERIFY(!app.isEmpty());

    QVERIFY(!m_platform.appControl->hide(QStringLiteral("org.example.Elsewhere"), window.pid));
    // With separate processes 999999 is passed; if both windows had the same pid, it would be 1.
    QVERIFY(!m_platform.appControl->hide(app, other.pid == window.pid ? 1 : 999999));
    QVERIFY(!m_platform.appControl->hide(app, 0));
    QVERIFY(!m_platform.appControl->hide(QString(), window.pid));
    // Nothing changed for the window.
    QCOMPARE(window.waitForLine(QStringLiteral("state iconic"), 300), QString());
}

void TestX11AppControl::closeAsksTheWindowToClose()
{
    X11Test::TestWindow window;
    QVERIFY(window.open(QStringLiteral("Social"), QStringLiteral("zytest-social"), QStringLiteral("x")));
    const QString app = appIdOf(window);
    QVERIFY(!app.isEmpty());

    QVERIFY(m_platform.appControl->closePolitely(app, window.pid));
    QCOMPARE(window.waitForLine(QStringLiteral("closing")), QStringLiteral("closing"));
    QVERIFY(window.waitForExit());
    // Together with the exit code, this tells a program that ended by itself from one that was
    // killed.
    QCOMPARE(window.exitStatus(), QProcess::NormalExit);
    QCOMPARE(window.exitCode(), 0);
}

void TestX11AppControl::closeLeavesWindowsThatCannotBeAsked()
{
    // Without WM_DELETE_WINDOW the window manager would have to cut the program off.
    X11Test::TestWindow window;
    QVERIFY(window.open(QStringLiteral("Old program"), QStringLiteral("zytest-old"), QStringLiteral("x"),
        { QStringLiteral("--no-delete") }));
    const QString app = appIdOf(window);
    QVERIFY(!app.isEmpty());

    QVERIFY(!m_platform.appControl->closePolitely(app, window.pid));
    QVERIFY(!window.waitForExit(300));
    // Zy itself is never closed.
    QVERIFY(!m_platform.appControl->closePolitely(app, qint32(QCoreApplication::applicationPid())));
    QVERIFY(window.isRunning());
}

void TestX11AppControl::protectedApplicationsAreLeftAlone()
{
    X11Test::TestWindow files;
    QVERIFY(files.open(QStringLiteral("Home"), QStringLiteral("nautilus"), QStringLiteral("Org.gnome.Nautilus")));
    const QString app = appIdOf(files);
    QVERIFY(!app.isEmpty());

    // Id and pid both come from this very window, so a mismatch cannot be the reason for the
    // refusal.
    QVERIFY(!m_platform.appControl->hide(app, files.pid));
    QVERIFY(!m_platform.appControl->closePolitely(app, files.pid));
    QCOMPARE(files.waitForLine(QStringLiteral("state iconic"), 300), QString());
    QVERIFY(files.isRunning());
}

ZY_X11_TEST_MAIN(TestX11AppControl)
#include "TestX11AppControl.moc"
