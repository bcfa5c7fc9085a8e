/*
 * Checks, table row by table row, which windows the rule in AppControl lets a hide or a close
 * touch, then which names it protects, and last how the fake picks windows. The rule is called
 * directly with plain window values, so no desktop or display is needed. Most rows start from one
 * ordinary browser window and change a single thing, so a failing row points at the condition that
 * broke.
 */
#include "platform/AppControl.h"
#include "platform/fake/FakeAppControl.h"

#include <QTest>

// Which windows hiding and closing may touch: only the named application's own, never the
// desktop's own programs or Zy.
class TestAppControl : public QObject
{
    Q_OBJECT

private slots:
    void mayActOn_data();
    void mayActOn();
    void protectedNamesIgnoreCase_data();
    void protectedNamesIgnoreCase();
    void fakeActsOnEveryWindowOfTheApplication();
};

namespace {

// The baseline that passes both checks for pid 4242. The rows and the fake's test copy it, so a
// change here shifts what they all prove.
ControlledWindow browserWindow()
{
    ControlledWindow window;
    window.windowId = 0x400001;
    window.pid = 4242;
    window.appId = QStringLiteral("firefox-esr");
    window.wmInstance = QStringLiteral("Navigator");
    window.wmClass = QStringLiteral("Firefox-esr");
    window.executable = QStringLiteral("firefox-esr");
    window.acceptsDelete = true;
    return window;
}

} // namespace

void TestAppControl::mayActOn_data()
{
    QTest::addColumn<ControlledWindow>("window");
    QTest::addColumn<QString>("appId");
    // QTest wants values of exactly the column's type, in column order; the bare number literals
    // fit because qint32 is int.
    QTest::addColumn<qint32>("pid");
    QTest::addColumn<bool>("hide");
    QTest::addColumn<bool>("close");

    const ControlledWindow browser = browserWindow();
    const QString firefox = QStringLiteral("firefox-esr");
    QTest::newRow("its own window") << browser << firefox << 4242 << true << true;
    QTest::newRow("another pid") << browser << firefox << 4243 << false << false;
    QTest::newRow("another application") << browser << QStringLiteral("chromium") << 4242 << false << false;
    QTest::newRow("no pid") << browser << firefox << 0 << false << false;
    QTest::newRow("no app id") << browser << QString() << 4242 << false << false;
    QTest::newRow("Zy's own pid") << browser << firefox << 1000 << false << false;

    // Only closing depends on the window accepting a delete request, so this row still expects
    // hiding to be allowed.
    ControlledWindow noDelete = browser;
    noDelete.acceptsDelete = false;
    QTest::newRow("cannot be asked to close") << noDelete << firefox << 4242 << true << false;

    ControlledWindow dock = browser;
    dock.desktopOrDock = true;
    QTest::newRow("a dock of the application") << dock << firefox << 4242 << false << false;

    // A window without an app id is addressed as "pid." plus its process id: "pid.4242" matches
    // this window, while "pid.4243" is refused although the pid argument itself is right.
    ControlledWindow anonymous = browser;
    anonymous.appId.clear();
    QTest::newRow("known by pid only") << anonymous << QStringLiteral("pid.4242") << 4242 << true << true;
    QTest::newRow("known by pid only, other pid") << anonymous << QStringLiteral("pid.4243") << 4242 << false << false;

    // App id and pid both match the request here, so the refusal can come only from the protected
    // names.
    ControlledWindow files = browser;
    files.appId = QStringLiteral("org.gnome.Nautilus");
    files.wmInstance = QStringLiteral("org.gnome.Nautilus");
    files.wmClass = QStringLiteral("Org.gnome.Nautilus");
    files.executable = QStringLiteral("nautilus");
    QTest::newRow("file manager") << files << QStringLiteral("org.gnome.Nautilus") << 4242 << false << false;

    // A program that claims an ordinary app id but is the shell, by class or by program file.
    ControlledWindow disguisedByClass = browser;
    disguisedByClass.wmClass = QStringLiteral("Plasmashell");
    QTest::newRow("shell by class") << disguisedByClass << firefox << 4242 << false << false;
    ControlledWindow disguisedByProgram = browser;
    disguisedByProgram.executable = QStringLiteral("gnome-shell");
    QTest::newRow("shell by program") << disguisedByProgram << firefox << 4242 << false << false;

    // Instance, class and program remain the browser's: the app id alone has to be enough for the
    // refusal.
    ControlledWindow zy = browser;
    zy.appId = QStringLiteral("zy");
    QTest::newRow("Zy by app id") << zy << QStringLiteral("zy") << 4242 << false << false;
}

void TestAppControl::mayActOn()
{
    QFETCH(ControlledWindow, window);
    QFETCH(QString, appId);
    QFETCH(qint32, pid);
    QFETCH(bool, hide);
    QFETCH(bool, close);
    const qint32 ownPid = 1000;
    // Without this the row for pid 1000 would be refused merely because the window belongs to
    // 4242. Moving the window to 1000 too makes the pids agree, leaving Zy's own pid as the
    // reason. QFETCH made a local copy, so the row's data stays as it was.
    if (pid == ownPid)
        window.pid = ownPid;
    QCOMPARE(AppControl::mayActOn(window, AppControl::Action::hide, appId, pid, ownPid), hide);
    QCOMPARE(AppControl::mayActOn(window, AppControl::Action::close, appId, pid, ownPid), close);
}

void TestAppControl::protectedNamesIgnoreCase_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isProtected");
    for (const char *name :
        { "gnome-shell", "plasmashell", "nautilus", "org.gnome.Nautilus", "org.kde.dolphin", "Thunar", "nemo",
            "pcmanfm", "caja", "xfdesktop", "openbox", "xfwm4", "kwin_x11", "mutter", "marco", "zy", "Zy" })
        QTest::newRow(name) << QString::fromLatin1(name) << true;
    // Near misses: "nautilus-like" and "zy2" show that a protected name must match whole, not as a
    // prefix, and an empty name is not protected.
    for (const char *name : { "firefox-esr", "code", "org.gnome.Terminal", "nautilus-like", "", "zy2" })
        QTest::newRow(*name ? name : "empty") << QString::fromLatin1(name) << false;
}

void TestAppControl::protectedNamesIgnoreCase()
{
    QFETCH(QString, name);
    QFETCH(bool, isProtected);
    QCOMPARE(AppControl::isProtectedName(name), isProtected);
}

void TestAppControl::fakeActsOnEveryWindowOfTheApplication()
{
    FakeAppControl control;
    ControlledWindow first = browserWindow();
    ControlledWindow second = first;
    second.windowId = 0x400002;
    ControlledWindow other = first;
    // Same app id but another pid, placed between the two matches: hiding must skip it and still
    // go on to the second window.
    other.windowId = 0x500001;
    other.pid = 5000;
    control.windows = { first, other, second };

    QVERIFY(control.hide(QStringLiteral("firefox-esr"), 4242));
    QCOMPARE(control.hidden, (QList<quint64> { 0x400001, 0x400002 }));
    // The app id matches three windows but pid 999 none, so the call reports failure and records
    // no closed window.
    QVERIFY(!control.closePolitely(QStringLiteral("firefox-esr"), 999));
    QVERIFY(control.closed.isEmpty());
}

QTEST_GUILESS_MAIN(TestAppControl)
#include "TestAppControl.moc"
