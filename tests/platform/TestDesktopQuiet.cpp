#include "BusOrder.h"
#include "CaseDeadline.h"
#include "PrivateBus.h"

#include "app/FocusFilter.h"
#include "engine/EngineFakes.h"
#include "platform/fake/FakeDconfWriter.h"
#include "platform/fake/FakeNotificationServer.h"
#include "platform/fake/FakeSettingsPortal.h"
#include "platform/linux/DesktopQuietLinux.h"

#include <QDBusConnection>
#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

const QString gnome = QStringLiteral("org.gnome.desktop.notifications");
const QString banners = QStringLiteral("show-banners");

// -1 for "nothing could be read", else off (0) or on (1).
int asInt(std::optional<bool> value)
{
    return value ? int(*value) : -1;
}

// PATH holds only the gsettings the test gives (or none), so no test reads the machine's own.
class FakeGsettings
{
public:
    FakeGsettings()
        : m_path(qgetenv("PATH"))
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("bin"));
        qputenv("PATH", QFile::encodeName(m_dir.filePath(QStringLiteral("bin"))));
    }
    ~FakeGsettings() { qputenv("PATH", m_path); }

    // A gsettings that runs `script` (shell) and notes that it was asked.
    void install(const QByteArray &script)
    {
        QFile file(m_dir.filePath(QStringLiteral("bin/gsettings")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\necho \"$@\" >> '" + QFile::encodeName(m_dir.filePath(QStringLiteral("asked"))) + "'\n"
            + script);
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QByteArray asked() const
    {
        QFile file(m_dir.filePath(QStringLiteral("asked")));
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
    }
    qsizetype timesAsked() const { return asked().isEmpty() ? 0 : asked().count('\n') + 1; }
    // A gsettings that answers what setValue() last wrote.
    void answerFromFile()
    {
        // Shell built-ins only: PATH holds nothing else.
        install("read value < '" + QFile::encodeName(m_dir.filePath(QStringLiteral("value"))) + "'\necho \"$value\"\n");
    }
    void setValue(const QByteArray &value)
    {
        QFile file(m_dir.filePath(QStringLiteral("value")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(value + '\n');
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_path;
};

void dconfWrote(const QString &busAddress, const QString &prefix, const QStringList &changes)
{
    FakeDconfWriter::announce(busAddress, prefix, changes);
}

// Waits for the reader's first answer. The reader's own time limits make it come within a few
// seconds; a loaded machine may take longer to start gsettings and to run the timers.
bool waitReady(DesktopQuietLinux &reader, int ms = 30000)
{
    return QTest::qWaitFor([&reader] { return reader.isReady(); }, ms);
}

// A model on fakes with work hours on and Code in front, Monday 09:00: left alone, the rules'
// first run (the second tick) shows the morning card, unless the Focus filter keeps it quiet.
struct WorkdayRig : ModelRig
{
    WorkdayRig()
    {
        SettingsStore &s = makeSettings();
        s.setStoredWorkHours(true);
        s.setStoredFocusFilter(true);
        s.setRelevantApps({ { QStringLiteral("code"), QStringLiteral("Code") } });
        front.activate(frontWindowInfo(1, QStringLiteral("code"), QStringLiteral("Code")));
        build();
        link();
    }
};

} // namespace

class TestDesktopQuiet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void firstReading_data();
    void firstReading();
    void aLateGsettingsIsStillHeard();
    void changesAreFollowed();
    void gnomeWritesAreFollowedThroughDconf();
    void notificationServerComingAndGoing();
    void neverWaitsForTheBus_data();
    void neverWaitsForTheBus();
    void bannersFrom_data();
    void bannersFrom();
    void quietHoldsTheNudgesBack_data();
    void quietHoldsTheNudgesBack();

private:
    void requireBus()
    {
        if (m_bus.address().isEmpty())
            QSKIP("needs dbus-daemon");
    }

    PrivateBus m_bus;
};

void TestDesktopQuiet::initTestCase()
{
    // Work hours and day keys are local time; the rig's clock is UTC.
    qputenv("TZ", "UTC");
    tzset();
    if (m_bus.start())
        m_bus.makeSessionBus();
}

void TestDesktopQuiet::firstReading_data()
{
    QTest::addColumn<int>("portal"); // 0 none, else the portal's version
    QTest::addColumn<QVariant>("banners"); // GNOME's switch in the portal; none: not there
    QTest::addColumn<int>("server"); // 0 none, 1 without Plasma's property, 2 with it
    QTest::addColumn<bool>("inhibited");
    QTest::addColumn<QByteArray>("gsettings"); // script of a gsettings; empty: none installed
    QTest::addColumn<int>("quiet");
    QTest::addColumn<bool>("gsettingsAsked");

    const QVariant none;
    const QByteArray noGsettings;
    const QByteArray saysOff = "echo false\n";
    QTest::newRow("GNOME banners off") << 2 << QVariant(false) << 0 << false << noGsettings << 1 << false;
    QTest::newRow("GNOME banners on") << 2 << QVariant(true) << 0 << false << noGsettings << 0 << false;
    QTest::newRow("older portal with Read only") << 1 << QVariant(false) << 0 << false << noGsettings << 1 << false;
    QTest::newRow("Plasma inhibited") << 2 << none << 2 << true << noGsettings << 1 << false;
    QTest::newRow("Plasma not inhibited") << 2 << none << 2 << false << noGsettings << 0 << false;
    QTest::newRow("either saying quiet is enough") << 2 << QVariant(true) << 2 << true << noGsettings << 1 << false;
    QTest::newRow("GNOME quiet, Plasma not") << 2 << QVariant(false) << 2 << false << noGsettings << 1 << false;
    // GNOME's own portal does not serve the notifications' schema: gsettings has it. A server
    // without Plasma's property knows nothing.
    QTest::newRow("portal without the switch: gsettings") << 2 << none << 1 << false << saysOff << 1 << true;
    QTest::newRow("portal without the switch, no gsettings") << 2 << none << 1 << false << noGsettings << -1 << false;
    QTest::newRow("no portal: gsettings") << 0 << none << 0 << false << saysOff << 1 << true;
    QTest::newRow("no portal: gsettings says banners on")
        << 0 << none << 1 << false << QByteArray("echo true\n") << 0 << true;
    QTest::newRow("no portal: gsettings fails") << 0 << none << 0 << false << QByteArray("exit 1\n") << -1 << true;
    QTest::newRow("no portal: gsettings prints nonsense")
        << 0 << none << 0 << false << QByteArray("echo \"No such schema\"\n") << -1 << true;
    QTest::newRow("nothing at all") << 0 << none << 0 << false << noGsettings << -1 << false;
}

void TestDesktopQuiet::firstReading()
{
    requireBus();
    QFETCH(int, portal);
    QFETCH(QVariant, banners);
    QFETCH(int, server);
    QFETCH(bool, inhibited);
    QFETCH(QByteArray, gsettings);
    QFETCH(int, quiet);
    QFETCH(bool, gsettingsAsked);

    FakeGsettings desktop;
    if (!gsettings.isEmpty())
        desktop.install(gsettings);
    FakeSettingsPortal settingsPortal;
    if (portal) {
        QVERIFY(settingsPortal.start(m_bus.address(), portal));
        if (banners.isValid())
            settingsPortal.setValue(gnome, ::banners, banners);
    }
    FakeNotificationServer notifications({});
    if (server) {
        notifications.inhibitable = server == 2;
        notifications.setInhibited(inhibited);
        QVERIFY(notifications.start(m_bus.address()));
    }

    DesktopQuietLinux reader(m_bus.address());
    QSignalSpy ready(&reader, &DesktopQuiet::ready);
    QSignalSpy changed(&reader, &DesktopQuiet::quietChanged);
    std::optional<bool> first;
    connect(&reader, &DesktopQuiet::ready, this, [&] { first = reader.quiet(); });
    const CaseDeadline within;
    QVERIFY(within.until([&reader] { return reader.isReady(); }));
    // A gsettings slower than the first answer (a loaded machine's) is heard when it answers, and
    // stopped at the latest once it is DesktopQuietLinux::lateMs late.
    QVERIFY(within.until([&reader] { return !reader.reading(); }));
    QCOMPARE(asInt(reader.quiet()), quiet);
    QCOMPARE(!desktop.asked().isEmpty(), gsettingsAsked);
    if (gsettingsAsked)
        QCOMPARE(desktop.asked(), QByteArray("get org.gnome.desktop.notifications show-banners"));
    // One first answer, and nothing taken back once the portal and the notification server have
    // had their say.
    if (portal)
        QVERIFY(heardEverythingFrom(settingsPortal.connectionName(), reader.connectionName()));
    if (server)
        QVERIFY(heardEverythingFrom(notifications.connectionName(), reader.connectionName()));
    QCOMPARE(ready.size(), 1);
    // Only a first answer that gsettings had not made yet ("nothing known") may be followed by
    // gsettings' own.
    if (changed.size() == 1 && gsettingsAsked)
        QCOMPARE(asInt(first), -1);
    else
        QCOMPARE(changed.size(), 0);
}

// A gsettings slower than the first answer, as on a loaded machine at login: the first answer
// does not wait for it, and its answer is taken when it comes.
void TestDesktopQuiet::aLateGsettingsIsStillHeard()
{
    requireBus();
    FakeGsettings desktop;
    QTemporaryDir gate;
    const QByteArray fifo = QFile::encodeName(gate.filePath(QStringLiteral("gate")));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    // Answers once the test writes a line to the pipe (a shell built-in: PATH holds nothing else).
    desktop.install("read line < '" + fifo + "'\necho false\n");
    DesktopQuietLinux reader(m_bus.address());
    QVERIFY(waitReady(reader));
    QCOMPARE(reader.quiet(), std::nullopt);
    QVERIFY(reader.reading());
    QSignalSpy changed(&reader, &DesktopQuiet::quietChanged);
    // Open for reading too, so that opening it never waits for the other end.
    const int pipe = ::open(fifo.constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(pipe >= 0);
    QCOMPARE(::write(pipe, "go\n", 3), ssize_t(3));
    QTRY_COMPARE(changed.size(), 1);
    QCOMPARE(reader.quiet(), std::optional(true));
    QVERIFY(!reader.reading());
    ::close(pipe);
}

void TestDesktopQuiet::changesAreFollowed()
{
    requireBus();
    FakeGsettings desktop;
    FakeSettingsPortal portal;
    QVERIFY(portal.start(m_bus.address()));
    portal.setValue(gnome, banners, true);
    FakeNotificationServer notifications({});
    notifications.inhibitable = true;
    QVERIFY(notifications.start(m_bus.address()));

    DesktopQuietLinux reader(m_bus.address());
    QVERIFY(waitReady(reader));
    QCOMPARE(reader.quiet(), std::optional(false));
    QSignalSpy changed(&reader, &DesktopQuiet::quietChanged);

    portal.changeValue(gnome, banners, false);
    QTRY_COMPARE(changed.size(), 1);
    QCOMPARE(reader.quiet(), std::optional(true));

    // Still quiet: Plasma joining in, other keys, other namespaces.
    notifications.setInhibited(true);
    portal.changeValue(gnome, QStringLiteral("show-in-lock-screen"), true);
    portal.changeValue(QStringLiteral("org.gnome.desktop.interface"), banners, true);
    QVERIFY(heardEverythingFrom(notifications.connectionName(), reader.connectionName()));
    QVERIFY(heardEverythingFrom(portal.connectionName(), reader.connectionName()));
    QCOMPARE(changed.size(), 1);

    // Both must let go before it is over.
    portal.changeValue(gnome, banners, true);
    QVERIFY(heardEverythingFrom(portal.connectionName(), reader.connectionName()));
    QCOMPARE(changed.size(), 1);
    notifications.setInhibited(false);
    QTRY_COMPARE(changed.size(), 2);
    QCOMPARE(reader.quiet(), std::optional(false));

    // Plasma alone.
    notifications.setInhibited(true);
    QTRY_COMPARE(changed.size(), 3);
    QCOMPARE(reader.quiet(), std::optional(true));
}

void TestDesktopQuiet::gnomeWritesAreFollowedThroughDconf()
{
    requireBus();
    const QString folder = QStringLiteral("/org/gnome/desktop/notifications/");
    FakeGsettings desktop;
    desktop.answerFromFile();
    desktop.setValue("true");
    {
        DesktopQuietLinux reader(m_bus.address());
        QVERIFY(waitReady(reader));
        QCOMPARE(reader.quiet(), std::optional(false));
        QCOMPARE(desktop.timesAsked(), 1);
        QSignalSpy changed(&reader, &DesktopQuiet::quietChanged);

        // The user switches Do Not Disturb on: dconf names the key under its folder.
        desktop.setValue("false");
        dconfWrote(m_bus.address(), folder, { QStringLiteral("show-banners") });
        QTRY_COMPARE(changed.size(), 1);
        QCOMPARE(reader.quiet(), std::optional(true));
        QCOMPARE(desktop.timesAsked(), 2);

        // Other keys and folders are not read again.
        dconfWrote(m_bus.address(), folder, { QStringLiteral("show-in-lock-screen") });
        dconfWrote(m_bus.address(), QStringLiteral("/org/gnome/desktop/interface/gtk-theme"), { QString() });
        dconfWrote(m_bus.address(), QStringLiteral("/org/gnome/desktop/notifications-extra/"), { QString() });
        QVERIFY(heardEverythingFrom(FakeDconfWriter::connectionName(), reader.connectionName()));
        // A reading would have started its gsettings by now: the reader is one process.
        QVERIFY(!reader.reading());
        QCOMPARE(desktop.timesAsked(), 2);

        // The key itself, or a folder above it reset as a whole.
        desktop.setValue("true");
        dconfWrote(m_bus.address(), folder + QStringLiteral("show-banners"), { QString() });
        QTRY_COMPARE(changed.size(), 2);
        QCOMPARE(reader.quiet(), std::optional(false));
        desktop.setValue("false");
        dconfWrote(m_bus.address(), QStringLiteral("/org/gnome/"), { QString() });
        QTRY_COMPARE(changed.size(), 3);
        QCOMPARE(desktop.timesAsked(), 4);
    }

    // Where the portal serves the switch, its own announcements are followed, not dconf's.
    FakeSettingsPortal portal;
    QVERIFY(portal.start(m_bus.address()));
    portal.setValue(gnome, banners, true);
    DesktopQuietLinux served(m_bus.address());
    QVERIFY(waitReady(served));
    QCOMPARE(served.quiet(), std::optional(false));
    dconfWrote(m_bus.address(), folder, { QStringLiteral("show-banners") });
    QVERIFY(heardEverythingFrom(FakeDconfWriter::connectionName(), served.connectionName()));
    QVERIFY(!served.reading());
    QCOMPARE(desktop.timesAsked(), 4);
    QCOMPARE(served.quiet(), std::optional(false));
}

void TestDesktopQuiet::notificationServerComingAndGoing()
{
    requireBus();
    FakeGsettings desktop;
    DesktopQuietLinux reader(m_bus.address());
    QVERIFY(waitReady(reader));
    QCOMPARE(reader.quiet(), std::nullopt);
    QSignalSpy changed(&reader, &DesktopQuiet::quietChanged);

    // A server that starts later is read when it takes its name.
    auto server = std::make_unique<FakeNotificationServer>(QStringList());
    server->inhibitable = true;
    server->setInhibited(true);
    QVERIFY(server->start(m_bus.address()));
    QTRY_COMPARE(changed.size(), 1);
    QCOMPARE(reader.quiet(), std::optional(true));

    // Gone, it no longer says anything.
    server.reset();
    QTRY_COMPARE(changed.size(), 2);
    QCOMPARE(reader.quiet(), std::nullopt);
}

void TestDesktopQuiet::neverWaitsForTheBus_data()
{
    QTest::addColumn<QByteArray>("gsettings");
    QTest::addColumn<int>("quiet");
    QTest::newRow("hanging portal, gsettings answers") << QByteArray("echo false\n") << 1;
    // Found now: the test's PATH holds only its gsettings.
    const QByteArray sleep = QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("sleep")));
    // Longer than the test may run: a reader that waited for it would never go.
    QTest::newRow("hanging portal, hanging gsettings") << QByteArray("exec '" + sleep + "' 600\n") << -1;
}

void TestDesktopQuiet::neverWaitsForTheBus()
{
    requireBus();
    QFETCH(QByteArray, gsettings);
    QFETCH(int, quiet);
    FakeGsettings desktop;
    desktop.install(gsettings);
    FakeSettingsPortal portal;
    QVERIFY(portal.start(m_bus.address()));
    portal.setValue(gnome, banners, true);
    portal.setUnresponsive(true);

    auto reader = std::make_unique<DesktopQuietLinux>(m_bus.address());
    // The portal holds the question: the reader has nothing yet, and has not gone on to gsettings,
    // which it does once the question's time limit is out. One that had waited that out, however
    // quickly, would be reading gsettings by now.
    QVERIFY(!reader->isReady());
    QVERIFY(!reader->reading());

    // After one time limit for the portal and one for gsettings.
    QVERIFY(waitReady(*reader));
    QCOMPARE(asInt(reader->quiet()), quiet);
    // Going away while gsettings may still run (for ever, in the hanging row).
    reader.reset();
}

void TestDesktopQuiet::bannersFrom_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("banners");
    QTest::newRow("boolean off") << QVariant(false) << 0;
    QTest::newRow("boolean on") << QVariant(true) << 1;
    QTest::newRow("gsettings output") << QVariant(QStringLiteral("false\n")) << 0;
    QTest::newRow("text on") << QVariant(QStringLiteral("true")) << 1;
    QTest::newRow("other text") << QVariant(QStringLiteral("nope")) << -1;
    QTest::newRow("a number") << QVariant(0) << -1;
    QTest::newRow("nothing") << QVariant() << -1;
}

void TestDesktopQuiet::bannersFrom()
{
    QFETCH(QVariant, value);
    QFETCH(int, banners);
    QCOMPARE(asInt(DesktopQuietLinux::bannersFrom(value)), banners);
}

void TestDesktopQuiet::quietHoldsTheNudgesBack_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("GNOME's switch through the portal") << QStringLiteral("gnome");
    QTest::newRow("GNOME's switch through dconf") << QStringLiteral("dconf");
    QTest::newRow("Plasma's inhibition") << QStringLiteral("plasma");
    QTest::newRow("a script") << QStringLiteral("script");
}

void TestDesktopQuiet::quietHoldsTheNudgesBack()
{
    requireBus();
    QFETCH(QString, source);
    FakeGsettings desktop;
    FakeSettingsPortal portal;
    QVERIFY(portal.start(m_bus.address()));
    // GNOME's own portal lacks the switch: gsettings reads it, dconf says when it moved.
    if (source == QLatin1String("dconf")) {
        desktop.answerFromFile();
        desktop.setValue("true");
    } else {
        portal.setValue(gnome, banners, true);
    }
    FakeNotificationServer notifications({});
    notifications.inhibitable = true;
    QVERIFY(notifications.start(m_bus.address()));
    const auto dndSwitched = [&](bool on) {
        if (source == QLatin1String("gnome")) {
            portal.changeValue(gnome, banners, !on);
        } else if (source == QLatin1String("dconf")) {
            desktop.setValue(on ? "false" : "true");
            dconfWrote(m_bus.address(), QStringLiteral("/org/gnome/desktop/notifications/"),
                { QStringLiteral("show-banners") });
        } else if (source == QLatin1String("plasma")) {
            notifications.setInhibited(on);
        }
    };

    WorkdayRig rig;
    AppModel &model = *rig.model;
    FocusFilter filter(model);
    QSignalSpy applied(&filter, &FocusFilter::applied);
    filter.syncCurrent(std::make_unique<DesktopQuietLinux>(m_bus.address()));
    // The launch read found the desktop not quiet.
    QTRY_COMPARE(applied.size(), 1);
    QVERIFY(!model.focusFilterQuiet());

    if (source == QLatin1String("script"))
        filter.applyFromScript(false, true);
    else
        dndSwitched(true);
    QTRY_VERIFY(model.focusFilterQuiet());

    rig.run(10);
    QVERIFY(!model.nudge());
    // The line names where the quiet came from.
    QCOMPARE(model.workdayStatus(),
        std::optional(source == QLatin1String("script")
                ? QStringLiteral("A script says quiet. I'm not watching.")
                : QStringLiteral("Do Not Disturb says quiet. I'm not watching.")));

    // Let go, the morning card comes at the rules' next run.
    if (source == QLatin1String("script"))
        filter.applyFromScript(false, false);
    else
        dndSwitched(false);
    QTRY_VERIFY(!model.focusFilterQuiet());
    rig.run(2);
    QCOMPARE(model.nudge(), NudgeKind::morning());
}

QTEST_GUILESS_MAIN(TestDesktopQuiet)
#include "TestDesktopQuiet.moc"
