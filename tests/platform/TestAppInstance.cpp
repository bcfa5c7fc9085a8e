#include "BusOrder.h"
#include "CaseDeadline.h"
#include "PrivateBus.h"

#include "platform/AppInstance.h"
#include "platform/fake/FakeStuckInstance.h"
#include "platform/linux/AppInstanceDBus.h"
#include "platform/linux/InstanceLock.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCall>

#include <csignal>

#include <sys/stat.h>

using Claim = AppInstance::Claim;

// Less than the bus library waits for an answer to a call made without a time limit of Zy's own,
// 25 s, which its coarse timers may cut by a twentieth: what a call that waited for a bus or an
// owner that never answers would take at the least.
constexpr qint64 belowTheBusLibraryLimitMs = 20000;

Q_DECLARE_METATYPE(AppInstance::Claim)
Q_DECLARE_METATYPE(FakeStuckInstance::Kind)

class TestAppInstance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void laterLaunchHandsItsLinksOver_data();
    void laterLaunchHandsItsLinksOver();
    void callersOutsideZyReachTheInterface();
    void checkingACallerNeverHoldsTheMainThread();
    void openTakesABoundedNumberOfLinks_data();
    void openTakesABoundedNumberOfLinks();
    void laterLaunchCountsTheLinksItLeftOut_data();
    void laterLaunchCountsTheLinksItLeftOut();
    void primaryStaysPrimary();
    void nameIsFreeAgainWhenThePrimaryGoes();
    void lettingGoKeepsToItsBoundOnAHungBus();
    void sessionBusIsUsedByDefault();
    void oneZyWithOrWithoutABus_data();
    void oneZyWithOrWithoutABus();
    void anOwnerThatDoesNotTakeTheLinksIsReported_data();
    void anOwnerThatDoesNotTakeTheLinksIsReported();
    void theLockFileLivesBesideTheData_data();
    void theLockFileLivesBesideTheData();
    void aLockThatCannotBeTakenStopsTheLaunch_data();
    void aLockThatCannotBeTakenStopsTheLaunch();

private:
    void requireBus()
    {
        if (m_bus.address().isEmpty())
            QSKIP("needs dbus-daemon");
    }

    QString nowhere() const { return QStringLiteral("unix:path=") + m_runtime.filePath(QStringLiteral("no-bus")); }

    PrivateBus m_bus;
    // Where every instance of this test keeps its lock file, never the user's own.
    QTemporaryDir m_runtime;
};

void TestAppInstance::initTestCase()
{
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_runtime.path()));
    if (m_bus.start())
        m_bus.makeSessionBus();
}

void TestAppInstance::laterLaunchHandsItsLinksOver_data()
{
    QTest::addColumn<QStringList>("links");

    QTest::newRow("one link") << QStringList { QStringLiteral("zy://start?task=Write&minutes=25") };
    QTest::newRow("several, in order") << QStringList { QStringLiteral("zy://jar?text=milk"),
        QStringLiteral("zy://open"), QStringLiteral("zy://jar?text=eggs") };
    QTest::newRow("outside text as it came") << QStringList { QStringLiteral("zy://jar?text=<b>“%1” & é"), QString() };
    QTest::newRow("no links: a reopen") << QStringList();
}

void TestAppInstance::laterLaunchHandsItsLinksOver()
{
    requireBus();
    QFETCH(QStringList, links);

    AppInstanceDBus running(m_bus.address());
    QCOMPARE(running.claim({}), Claim::primary);
    QSignalSpy received(&running, &AppInstance::linksReceived);
    QSignalSpy reopened(&running, &AppInstance::reopenRequested);

    AppInstanceDBus later(m_bus.address());
    QCOMPARE(later.claim(links), Claim::forwarded);
    if (links.isEmpty()) {
        QTRY_COMPARE(reopened.size(), 1);
        QCOMPARE(received.size(), 0);
    } else {
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received[0][0].toStringList(), links);
        QCOMPARE(reopened.size(), 0);
    }
    // The later launch never serves anything itself.
    QSignalSpy laterReceived(&later, &AppInstance::linksReceived);
    AppInstanceDBus third(m_bus.address());
    QCOMPARE(third.claim({ QStringLiteral("zy://open") }), Claim::forwarded);
    QTRY_COMPARE(received.size(), links.isEmpty() ? 1 : 2);
    QCOMPARE(laterReceived.size(), 0);
}

void TestAppInstance::callersOutsideZyReachTheInterface()
{
    requireBus();
    const QString dbusSend = QStandardPaths::findExecutable(QStringLiteral("dbus-send"));
    if (dbusSend.isEmpty())
        QSKIP("needs dbus-send");
    AppInstanceDBus running(m_bus.address());
    QCOMPARE(running.claim({}), Claim::primary);
    QSignalSpy received(&running, &AppInstance::linksReceived);
    QSignalSpy reopened(&running, &AppInstance::reopenRequested);

    // The names a script or a desktop launcher would use, spelt out rather than taken from the
    // class, so a change to them shows here.
    const auto send = [&](const QStringList &call) {
        auto *process = new QProcess(this);
        process->start(dbusSend,
            QStringList { QStringLiteral("--bus=") + m_bus.address(), QStringLiteral("--print-reply"),
                QStringLiteral("--dest=app.zy.Zy"), QStringLiteral("/app/zy/Zy") }
                + call);
        return process;
    };
    QProcess *open = send({ QStringLiteral("app.zy.Zy.Open"), QStringLiteral("array:string:zy://open,zy://jar") });
    QTRY_COMPARE(received.size(), 1);
    QCOMPARE(received[0][0].toStringList(), (QStringList { QStringLiteral("zy://open"), QStringLiteral("zy://jar") }));
    QTRY_COMPARE(open->state(), QProcess::NotRunning);
    QCOMPARE(open->exitCode(), 0);

    QProcess *activate = send({ QStringLiteral("app.zy.Zy.Activate") });
    QTRY_COMPARE(reopened.size(), 1);
    QTRY_COMPARE(activate->state(), QProcess::NotRunning);
    QCOMPARE(activate->exitCode(), 0);
}

// Who calls is asked of the bus daemon, which may be slow to answer (a disk busy with a large
// write, a daemon swapped out): the call waits for the answer, the main thread does not. The
// daemon is stopped once the call reached this process and before its question is answered;
// then again for a second call of the same caller.
void TestAppInstance::checkingACallerNeverHoldsTheMainThread()
{
    requireBus();
    AppInstanceDBus running(m_bus.address());
    QCOMPARE(running.claim({}), Claim::primary);
    QSignalSpy asked(&running, &AppInstance::focusFilterRequested);

    const QString name = QStringLiteral("focus-filter-caller");
    QDBusConnection caller = QDBusConnection::connectToBus(m_bus.address(), name);
    const auto disconnect = qScopeGuard([name] { QDBusConnection::disconnectFromBus(name); });
    QVERIFY(caller.isConnected());
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("app.zy.Zy"), QStringLiteral("/app/zy/Zy"),
        QStringLiteral("app.zy.Zy"), QStringLiteral("SetFocusFilter"));
    call << true << false;
    // Answered by the bus library in the instance's bus thread, never by its main thread: the call
    // that went before it has reached the instance and waits for the main thread.
    QDBusMessage ping = QDBusMessage::createMethodCall(QStringLiteral("app.zy.Zy"), QStringLiteral("/"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    const CaseDeadline within;
    for (int round = 0; round < 2; ++round) {
        const QDBusPendingCall pending = caller.asyncCall(call, within.left());
        const QDBusMessage pong = caller.call(ping, QDBus::Block, within.left());
        QCOMPARE(pong.type(), QDBusMessage::ReplyMessage);
        const pid_t daemon = pid_t(m_bus.pid());
        QCOMPARE(::kill(daemon, SIGSTOP), 0);
        auto resume = qScopeGuard([daemon] { ::kill(daemon, SIGCONT); });
        // The main thread runs on while the daemon is held, however long that takes here. Had it
        // waited on the daemon, it would have come back only past the call's time limit, with
        // the question failed: the caller refused, and the checks below fail.
        for (int turn = 0; turn < 10; ++turn)
            QCoreApplication::processEvents();
        // The first call waits for the daemon's answer; a caller known to be the user's is not
        // asked about again.
        QCOMPARE(asked.size(), round == 0 ? 0 : 2);
        resume.dismiss();
        QCOMPARE(::kill(daemon, SIGCONT), 0);
        QVERIFY(within.until([&] { return asked.size() == round + 1; }));
        QVERIFY(within.until([&] { return pending.isFinished(); }));
        QVERIFY2(!pending.isError(), qPrintable(pending.error().message()));
        QCOMPARE(asked.last(), (QList<QVariant> { true, false }));
    }
}

void TestAppInstance::laterLaunchCountsTheLinksItLeftOut_data()
{
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QStringList>("taken");

    const QString huge = QStringLiteral("zy://jar?text=") + QString(40'000, u'x');
    QTest::newRow("a huge link among others") << QStringList { QStringLiteral("zy://open"), huge,
        QStringLiteral("zy://stop") } << QStringList { QStringLiteral("zy://open"), QStringLiteral("zy://stop") };
    QTest::newRow("only huge links") << QStringList { huge, huge } << QStringList();
    QStringList twelve;
    for (int i = 0; i < 12; ++i)
        twelve << QStringLiteral("zy://jar?text=") + QString::number(i);
    QTest::newRow("too many") << twelve << twelve.first(10);
}

void TestAppInstance::laterLaunchCountsTheLinksItLeftOut()
{
    requireBus();
    QFETCH(QStringList, links);
    QFETCH(QStringList, taken);

    AppInstanceDBus running(m_bus.address());
    QCOMPARE(running.claim({}), Claim::primary);
    QSignalSpy received(&running, &AppInstance::linksReceived);
    QSignalSpy reopened(&running, &AppInstance::reopenRequested);

    AppInstanceDBus later(m_bus.address());
    QCOMPARE(later.claim(links), Claim::forwarded);
    QCOMPARE(later.linksLeftOut(), links.size() - taken.size());
    if (taken.isEmpty()) {
        // Whatever the later launch sent has been heard.
        QVERIFY(heardEverythingFrom(later.connectionName(), running.connectionName()));
        QCOMPARE(received.size(), 0);
    } else {
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received[0][0].toStringList(), taken);
    }
    // Links that were all left out are no plain reopen.
    QCOMPARE(reopened.size(), 0);
}

void TestAppInstance::openTakesABoundedNumberOfLinks_data()
{
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("error");

    QStringList hundred;
    for (int i = 0; i < 100; ++i)
        hundred << QStringLiteral("zy://jar?text=") + QString::number(i);
    const QString huge = QStringLiteral("zy://jar?text=") + QString(2'000'000, u'x');
    QTest::newRow("ten") << hundred.first(10) << hundred.first(10) << QString();
    QTest::newRow("eleven") << hundred.first(11) << hundred.first(10) << "1 link was not opened.";
    QTest::newRow("a hundred") << hundred << hundred.first(10) << "90 links were not opened.";
    QTest::newRow("a huge link among others")
        << QStringList { QStringLiteral("zy://open"), huge, QStringLiteral("zy://stop") }
        << QStringList { QStringLiteral("zy://open"), QStringLiteral("zy://stop") } << "1 link was not opened.";
    QTest::newRow("only a huge link") << QStringList { huge } << QStringList() << "1 link was not opened.";
}

void TestAppInstance::openTakesABoundedNumberOfLinks()
{
    requireBus();
    QFETCH(QStringList, links);
    QFETCH(QStringList, taken);
    QFETCH(QString, error);

    AppInstanceDBus running(m_bus.address());
    QCOMPARE(running.claim({}), Claim::primary);
    QSignalSpy received(&running, &AppInstance::linksReceived);
    QSignalSpy reopened(&running, &AppInstance::reopenRequested);

    const QString name = QStringLiteral("bounded-caller");
    QDBusConnection caller = QDBusConnection::connectToBus(m_bus.address(), name);
    QDBusMessage call = QDBusMessage::createMethodCall(AppInstanceDBus::serviceName, AppInstanceDBus::objectPath,
        AppInstanceDBus::interfaceName, QStringLiteral("Open"));
    call << links;
    const QDBusPendingCall pending = caller.asyncCall(call, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(pending.isFinished(), 20000);
    const QDBusMessage answer = pending.reply();
    QDBusConnection::disconnectFromBus(name);

    if (error.isEmpty()) {
        QCOMPARE(answer.type(), QDBusMessage::ReplyMessage);
    } else {
        QCOMPARE(answer.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(answer.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
        QVERIFY2(answer.errorMessage().endsWith(error), qPrintable(answer.errorMessage()));
        QVERIFY(answer.errorMessage().contains(QStringLiteral("at most 10 links")));
    }
    if (taken.isEmpty()) {
        // The call was answered: the links it brought were taken or refused by then.
        QCoreApplication::processEvents();
        QCOMPARE(received.size(), 0);
    } else {
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received[0][0].toStringList(), taken);
    }
    // Refused links never count as a plain reopen.
    QCOMPARE(reopened.size(), 0);

    // A later launch hands over only what the running one takes, and is not refused.
    received.clear();
    AppInstanceDBus later(m_bus.address());
    QCOMPARE(later.claim(links), Claim::forwarded);
    QCOMPARE(later.linksLeftOut(), links.size() - taken.size());
    if (taken.isEmpty()) {
        // Nothing left to hand over: nothing is sent, not even a reopen.
        QVERIFY(heardEverythingFrom(later.connectionName(), running.connectionName()));
        QCOMPARE(reopened.size(), 0);
        QCOMPARE(received.size(), 0);
    } else {
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received[0][0].toStringList(), taken);
    }
}

void TestAppInstance::primaryStaysPrimary()
{
    requireBus();
    AppInstanceDBus running(m_bus.address());
    QCOMPARE(running.claim({}), Claim::primary);
    QCOMPARE(running.claim({ QStringLiteral("zy://open") }), Claim::primary);
}

void TestAppInstance::nameIsFreeAgainWhenThePrimaryGoes()
{
    requireBus();
    auto first = std::make_unique<AppInstanceDBus>(m_bus.address());
    QCOMPARE(first->claim({}), Claim::primary);
    first.reset();

    AppInstanceDBus second(m_bus.address());
    QCOMPARE(second.claim({ QStringLiteral("zy://open") }), Claim::primary);
    AppInstanceDBus third(m_bus.address());
    QSignalSpy reopened(&second, &AppInstance::reopenRequested);
    QCOMPARE(third.claim({}), Claim::forwarded);
    QTRY_COMPARE(reopened.size(), 1);
}

// The quit lets the name go within what is left of its bound, also when the bus daemon stopped
// answering: the process's end takes the name with it anyway.
void TestAppInstance::lettingGoKeepsToItsBoundOnAHungBus()
{
    PrivateBus hung;
    if (!hung.start())
        QSKIP("needs dbus-daemon");
    auto running = std::make_unique<AppInstanceDBus>(hung.address());
    QCOMPARE(running->claim({}), Claim::primary);
    QVERIFY(::kill(pid_t(hung.pid()), SIGSTOP) == 0);
    auto resume = qScopeGuard([&hung] { ::kill(pid_t(hung.pid()), SIGCONT); });
    // The stopped daemon never answers: a letting go that waited for it would come back only with
    // the bus library's own time limit, the one bound time can show here.
    QElapsedTimer took;
    took.start();
    running->letGo(400);
    QVERIFY2(took.elapsed() < belowTheBusLibraryLimitMs, qPrintable(QString::number(took.elapsed())));
    resume.dismiss();
    QVERIFY(::kill(pid_t(hung.pid()), SIGCONT) == 0);
    running.reset();
}

void TestAppInstance::sessionBusIsUsedByDefault()
{
    requireBus();
    const std::unique_ptr<AppInstance> running = AppInstance::create();
    QCOMPARE(running->claim({}), Claim::primary);
    QSignalSpy received(running.get(), &AppInstance::linksReceived);

    AppInstanceDBus later(m_bus.address());
    QCOMPARE(later.claim({ QStringLiteral("zy://today") }), Claim::forwarded);
    QTRY_COMPARE(received.size(), 1);
    QCOMPARE(received[0][0].toStringList(), QStringList { QStringLiteral("zy://today") });
}

void TestAppInstance::oneZyWithOrWithoutABus_data()
{
    QTest::addColumn<bool>("firstHasBus");
    QTest::addColumn<bool>("laterHasBus");
    QTest::addColumn<Claim>("later");

    QTest::newRow("neither has a bus") << false << false << Claim::alreadyRunning;
    QTest::newRow("only the running one has") << true << false << Claim::alreadyRunning;
    QTest::newRow("only the later one has") << false << true << Claim::alreadyRunning;
    QTest::newRow("both have") << true << true << Claim::forwarded;
}

void TestAppInstance::oneZyWithOrWithoutABus()
{
    QFETCH(bool, firstHasBus);
    QFETCH(bool, laterHasBus);
    QFETCH(Claim, later);
    if (firstHasBus || laterHasBus)
        requireBus();
    const QString firstBus = firstHasBus ? m_bus.address() : nowhere();
    const QString laterBus = laterHasBus ? m_bus.address() : nowhere();

    auto first = std::make_unique<AppInstanceDBus>(firstBus);
    QCOMPARE(first->claim({}), Claim::primary);
    {
        // A launch that waited for the lock the first one holds would never come back.
        AppInstanceDBus second(laterBus);
        QCOMPARE(second.claim({ QStringLiteral("zy://open") }), later);
        // A launch that leaves holds nothing: not the lock, and not the name it may have taken.
        AppInstanceDBus third(laterBus);
        QCOMPARE(third.claim({}), later);
    }

    // Once the running one is gone, the next launch of either kind runs.
    first.reset();
    AppInstanceDBus next(laterBus);
    QCOMPARE(next.claim({}), Claim::primary);
    AppInstanceDBus afterNext(firstBus);
    QCOMPARE(afterNext.claim({}), firstHasBus && laterHasBus ? Claim::forwarded : Claim::alreadyRunning);
}

void TestAppInstance::anOwnerThatDoesNotTakeTheLinksIsReported_data()
{
    QTest::addColumn<FakeStuckInstance::Kind>("kind");
    QTest::addColumn<int>("launches");

    QTest::newRow("never answers") << FakeStuckInstance::Kind::hangs << 1;
    QTest::newRow("answers with an error") << FakeStuckInstance::Kind::servesNothing << 1;
    // An answer that comes back at once may come while the launch is still getting ready to
    // wait for it: each launch must see it all the same, or give up in time.
    QTest::newRow("answers with an error, launch after launch") << FakeStuckInstance::Kind::servesNothing << 1000;
}

void TestAppInstance::anOwnerThatDoesNotTakeTheLinksIsReported()
{
    requireBus();
    QFETCH(FakeStuckInstance::Kind, kind);
    QFETCH(int, launches);
    FakeStuckInstance stuck(m_bus.address(), kind);
    QVERIFY(stuck.ownsName());

    AppInstanceDBus later(m_bus.address());
    later.setForwardTimeout(300);
    // An owner that hangs never answers: a launch that waited for it would come back only with
    // the bus library's own time limit, the one bound time can show here.
    for (int launch = 0; launch < launches; ++launch) {
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(later.claim({ QStringLiteral("zy://open") }), Claim::notAnswering);
        QVERIFY2(timer.elapsed() < belowTheBusLibraryLimitMs,
            qPrintable(QStringLiteral("launch %1 took %2 ms").arg(launch).arg(timer.elapsed())));
    }
}

void TestAppInstance::theLockFileLivesBesideTheData_data()
{
    QTest::addColumn<QString>("runtime"); // relative to the test's folder; "-" for unset
    QTest::addColumn<QString>("data"); // the same; "-" for unset
    QTest::addColumn<QString>("expected");

    // Launches from cron, ssh or sudo get another runtime folder or none: the same data folder
    // still means the same lock.
    QTest::newRow("runtime folder") << QStringLiteral("run") << QStringLiteral("data")
                                    << QStringLiteral("data/Zy/zy.lock");
    QTest::newRow("no runtime folder") << QStringLiteral("-") << QStringLiteral("data")
                                       << QStringLiteral("data/Zy/zy.lock");
    QTest::newRow("runtime folder missing")
        << QStringLiteral("gone") << QStringLiteral("data") << QStringLiteral("data/Zy/zy.lock");
    QTest::newRow("no data folder set") << QStringLiteral("run") << QStringLiteral("-")
                                        << QStringLiteral(".local/share/Zy/zy.lock");
    QTest::newRow("a relative data folder")
        << QStringLiteral("run") << QStringLiteral("relative") << QStringLiteral(".local/share/Zy/zy.lock");
}

void TestAppInstance::theLockFileLivesBesideTheData()
{
    QFETCH(QString, runtime);
    QFETCH(QString, data);
    QFETCH(QString, expected);
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkdir(QStringLiteral("run")));
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), root.path());
    if (data == QLatin1String("relative"))
        environment.insert(QStringLiteral("XDG_DATA_HOME"), QStringLiteral("data"));
    else if (data != QLatin1String("-"))
        environment.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(data));
    if (runtime != QLatin1String("-"))
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(runtime));

    const QString path = InstanceLock::defaultPath(environment);
    QCOMPARE(path, root.filePath(expected));
    struct stat folder
    {
    };
    QVERIFY(::stat(QFile::encodeName(QFileInfo(path).path()).constData(), &folder) == 0);
    QCOMPARE(folder.st_mode & 07777, 0700u);
    // The folder is there for the lock, and the lock is one.
    InstanceLock lock(path);
    QCOMPARE(lock.acquire(), InstanceLock::Result::held);
    InstanceLock other(path);
    QCOMPARE(other.acquire(), InstanceLock::Result::heldElsewhere);
}

void TestAppInstance::aLockThatCannotBeTakenStopsTheLaunch_data()
{
    QTest::addColumn<QString>("setup"); // what stands where the lock goes
    QTest::addColumn<bool>("withBus");
    QTest::addColumn<QString>("reason");

    for (const bool withBus : { false, true }) {
        const char *bus = withBus ? ", with a bus" : ", without a bus";
        QTest::addRow("under a plain file%s", bus)
            << QStringLiteral("file") << withBus << QStringLiteral("Not a directory");
        QTest::addRow("a folder%s", bus) << QStringLiteral("folder") << withBus << QStringLiteral("Is a directory");
        QTest::addRow("a link%s", bus) << QStringLiteral("link") << withBus << QStringLiteral("it is a symbolic link");
        QTest::addRow("a pipe%s", bus) << QStringLiteral("pipe") << withBus
                                       << QStringLiteral("it is not a regular file");
        if (::geteuid() != 0)
            QTest::addRow("a read-only data folder%s", bus)
                << QStringLiteral("read-only") << withBus << QStringLiteral("Permission denied");
    }
}

void TestAppInstance::aLockThatCannotBeTakenStopsTheLaunch()
{
    QFETCH(QString, setup);
    QFETCH(bool, withBus);
    QFETCH(QString, reason);
    if (withBus)
        requireBus();
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("zy.lock"));
    if (setup == QLatin1String("file")) {
        QFile file(dir.filePath(QStringLiteral("file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        path = dir.filePath(QStringLiteral("file/zy.lock"));
    } else if (setup == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("zy.lock")));
    } else if (setup == QLatin1String("link")) {
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("elsewhere")), path));
    } else if (setup == QLatin1String("pipe")) {
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else {
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0500) == 0);
    }

    AppInstanceDBus alone(withBus ? m_bus.address() : nowhere());
    alone.setLockPath(path);
    const Claim claim = alone.claim({ QStringLiteral("zy://open") });
    ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
    QCOMPARE(claim, Claim::lockFailed);
    QCOMPARE(alone.claimProblem(),
        QStringLiteral("ZU! cannot take its lock file \"") + path + QStringLiteral("\": ") + reason + QLatin1Char('.'));
    // Nothing made in its place, and the name is given back for the next launch.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("elsewhere"))));
    if (withBus) {
        AppInstanceDBus next(m_bus.address());
        next.setLockPath(m_runtime.filePath(QStringLiteral("next.lock")));
        QCOMPARE(next.claim({}), Claim::primary);
    }
}

QTEST_GUILESS_MAIN(TestAppInstance)
#include "TestAppInstance.moc"
