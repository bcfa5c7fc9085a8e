#include "BusOrder.h"
#include "PrivateBus.h"

#include "platform/MotionPreference.h"
#include "platform/fake/FakeSettingsPortal.h"
#include "platform/linux/MotionPreferenceLinux.h"

#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString gnome = QStringLiteral("org.gnome.desktop.interface");
const QString gnomeKey = QStringLiteral("enable-animations");
const QString kde = QStringLiteral("org.kde.kdeglobals.KDE");
const QString kdeKey = QStringLiteral("AnimationDurationFactor");
// What a start that waited for a reader that hangs would take at the least: the bus library's own
// time limit for a call made without one of Zy's, 25 s, for the portal that never answers (less
// the twentieth its coarse timers may cut), and more for a gsettings that answers nothing for ten
// minutes. The start's own waits are short, but only a bound that far holds however loaded the
// machine.
constexpr int startBoundMs = 20000;

// The desktop outside the bus, made up for one test: PATH holds only the gsettings it is given
// (or none), the config folders only the kdeglobals it is given.
class DesktopFiles
{
public:
    DesktopFiles()
        : m_path(qgetenv("PATH"))
        , m_configHome(qgetenv("XDG_CONFIG_HOME"))
        , m_configDirs(qgetenv("XDG_CONFIG_DIRS"))
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("bin"));
        QDir(m_dir.path()).mkpath(QStringLiteral("config"));
        QDir(m_dir.path()).mkpath(QStringLiteral("system"));
        qputenv("PATH", QFile::encodeName(m_dir.filePath(QStringLiteral("bin"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("config"))));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(m_dir.filePath(QStringLiteral("system"))));
    }
    ~DesktopFiles()
    {
        qputenv("PATH", m_path);
        qputenv("XDG_CONFIG_HOME", m_configHome);
        qputenv("XDG_CONFIG_DIRS", m_configDirs);
    }

    // A gsettings that runs `script` (shell) whatever it is asked.
    void gsettings(const QByteArray &script) { write(QStringLiteral("bin/gsettings"), "#!/bin/sh\n" + script, true); }
    void userKdeglobals(const QByteArray &text) { write(QStringLiteral("config/kdeglobals"), text); }
    void systemKdeglobals(const QByteArray &text) { write(QStringLiteral("system/kdeglobals"), text); }

private:
    void write(const QString &name, const QByteArray &bytes, bool executable = false)
    {
        QFile file(m_dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        if (executable)
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QTemporaryDir m_dir;
    QByteArray m_path;
    QByteArray m_configHome;
    QByteArray m_configDirs;
};

} // namespace

class TestMotionPreference : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void portalDecides_data();
    void portalDecides();
    void portalChangesAreFollowed();
    void hangingPortalFallsBackInTime();
    void withoutPortalTheDesktopsAreRead_data();
    void withoutPortalTheDesktopsAreRead();
    void noBusAtAll();
    void aLateGsettingsIsStillHeard();
    void kdeAnimationFactor_data();
    void kdeAnimationFactor();
    void portalValues_data();
    void portalValues();

private:
    void requireBus()
    {
        if (m_bus.address().isEmpty())
            QSKIP("needs dbus-daemon");
    }

    PrivateBus m_bus;
};

void TestMotionPreference::initTestCase()
{
    if (m_bus.start())
        m_bus.makeSessionBus();
}

void TestMotionPreference::portalDecides_data()
{
    QTest::addColumn<QVariant>("animations");
    QTest::addColumn<QVariant>("factor");
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("reduce");

    const QVariant none;
    QTest::newRow("GNOME animations off") << QVariant(false) << none << 2 << true;
    QTest::newRow("GNOME animations on") << QVariant(true) << none << 2 << false;
    QTest::newRow("KDE instant") << none << QVariant(0.0) << 2 << true;
    QTest::newRow("KDE instant, as KDE's portal sends it") << none << QVariant(QStringLiteral("0")) << 2 << true;
    QTest::newRow("KDE slower than usual") << none << QVariant(QStringLiteral("1.5")) << 2 << false;
    QTest::newRow("one desktop asking is enough") << QVariant(true) << QVariant(0.0) << 2 << true;
    QTest::newRow("older portal with Read only") << QVariant(false) << none << 1 << true;
    QTest::newRow("older portal, KDE") << none << QVariant(0.0) << 1 << true;
    // The portal answered that neither key exists: motion as usual, and gsettings (which says
    // otherwise here) is not asked.
    QTest::newRow("portal without either key") << none << none << 2 << false;
}

void TestMotionPreference::portalDecides()
{
    requireBus();
    QFETCH(QVariant, animations);
    QFETCH(QVariant, factor);
    QFETCH(int, version);
    QFETCH(bool, reduce);

    DesktopFiles desktop;
    desktop.gsettings("echo false\n");
    FakeSettingsPortal portal;
    QVERIFY(portal.start(m_bus.address(), version));
    if (animations.isValid())
        portal.setValue(gnome, gnomeKey, animations);
    if (factor.isValid())
        portal.setValue(kde, kdeKey, factor);

    const std::unique_ptr<MotionPreference> preference = MotionPreference::create();
    QCOMPARE(preference->reduceMotion(), reduce);
    QVERIFY(static_cast<MotionPreferenceLinux *>(preference.get())->readFromPortal());
}

void TestMotionPreference::portalChangesAreFollowed()
{
    requireBus();
    DesktopFiles desktop;
    FakeSettingsPortal portal;
    QVERIFY(portal.start(m_bus.address()));
    portal.setValue(gnome, gnomeKey, true);
    MotionPreferenceLinux preference(m_bus.address());
    QSignalSpy changed(&preference, &MotionPreference::reduceMotionChanged);
    QVERIFY(!preference.reduceMotion());

    portal.changeValue(gnome, gnomeKey, false);
    QTRY_COMPARE(changed.size(), 1);
    QCOMPARE(changed[0][0].toBool(), true);
    QVERIFY(preference.reduceMotion());

    // Nothing new to announce: the same value again, other keys, a value of the wrong type
    // for a key that still reduces through the other desktop.
    portal.changeValue(gnome, gnomeKey, false);
    portal.changeValue(gnome, QStringLiteral("gtk-theme"), QStringLiteral("Adwaita"));
    portal.changeValue(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 1u);
    portal.changeValue(kde, kdeKey, QStringLiteral("0"));
    QVERIFY(heardEverythingFrom(portal.connectionName(), preference.connectionName()));
    QCOMPARE(changed.size(), 1);

    // Both must allow motion again before it comes back.
    portal.changeValue(gnome, gnomeKey, true);
    QVERIFY(heardEverythingFrom(portal.connectionName(), preference.connectionName()));
    QCOMPARE(changed.size(), 1);
    portal.changeValue(kde, kdeKey, 1.0);
    QTRY_COMPARE(changed.size(), 2);
    QCOMPARE(changed[1][0].toBool(), false);
    QVERIFY(!preference.reduceMotion());

    // A value that is not one leaves "unknown", which is motion as usual.
    portal.changeValue(gnome, gnomeKey, false);
    QTRY_COMPARE(changed.size(), 3);
    portal.changeValue(gnome, gnomeKey, QStringLiteral("maybe"));
    QTRY_COMPARE(changed.size(), 4);
    QVERIFY(!preference.reduceMotion());
}

void TestMotionPreference::hangingPortalFallsBackInTime()
{
    requireBus();
    DesktopFiles desktop;
    desktop.gsettings("echo false\n");
    FakeSettingsPortal portal;
    QVERIFY(portal.start(m_bus.address()));
    portal.setValue(gnome, gnomeKey, true);
    portal.setUnresponsive(true);

    QElapsedTimer timer;
    timer.start();
    MotionPreferenceLinux preference(m_bus.address());
    // The portal never answers: a start that waited for it would come back only past the bus
    // library's time limit.
    QVERIFY2(timer.elapsed() < startBoundMs, QByteArray::number(timer.elapsed()));
    QCOMPARE(portal.reads(), 2);
    QVERIFY(!preference.readFromPortal());
    QVERIFY(preference.reduceMotion());

    // A portal that comes to life later is still followed.
    QSignalSpy changed(&preference, &MotionPreference::reduceMotionChanged);
    portal.setUnresponsive(false);
    portal.changeValue(gnome, gnomeKey, true);
    QTRY_COMPARE(changed.size(), 1);
    QVERIFY(!preference.reduceMotion());
}

void TestMotionPreference::withoutPortalTheDesktopsAreRead_data()
{
    QTest::addColumn<QByteArray>("gsettings");
    QTest::addColumn<QByteArray>("userKdeglobals");
    QTest::addColumn<QByteArray>("systemKdeglobals");
    QTest::addColumn<bool>("reduce");

    const QByteArray none;
    const QByteArray kdeInstant = "[General]\nColorScheme=Breeze\n\n[KDE]\nAnimationDurationFactor=0\n";
    const QByteArray kdeUsual = "[KDE]\nAnimationDurationFactor=1\n";
    QTest::newRow("nothing there") << none << none << none << false;
    QTest::newRow("GNOME animations off") << QByteArray("echo false\n") << none << none << true;
    QTest::newRow("GNOME animations on") << QByteArray("echo true\n") << none << none << false;
    QTest::newRow("GNOME on, KDE instant") << QByteArray("echo true\n") << kdeInstant << none << true;
    QTest::newRow("no GNOME schema, KDE instant")
        << QByteArray("echo 'No such schema “org.gnome.desktop.interface”' >&2\nexit 1\n") << kdeInstant << none
        << true;
    QTest::newRow("gsettings prints something else") << QByteArray("echo \"'false'\"\n") << none << none << false;
    QTest::newRow("system-wide KDE setting") << none << none << kdeInstant << true;
    QTest::newRow("the user's KDE setting wins") << none << kdeUsual << kdeInstant << false;
    // Never answers (PATH holds only this gsettings: sleep is named by its path).
    QTest::newRow("gsettings that hangs") << QByteArray("exec /bin/sleep 600\n") << kdeInstant << none << true;
}

void TestMotionPreference::withoutPortalTheDesktopsAreRead()
{
    requireBus();
    QFETCH(QByteArray, gsettings);
    QFETCH(QByteArray, userKdeglobals);
    QFETCH(QByteArray, systemKdeglobals);
    QFETCH(bool, reduce);

    DesktopFiles desktop;
    if (!gsettings.isNull())
        desktop.gsettings(gsettings);
    if (!userKdeglobals.isNull())
        desktop.userKdeglobals(userKdeglobals);
    if (!systemKdeglobals.isNull())
        desktop.systemKdeglobals(systemKdeglobals);

    QElapsedTimer timer;
    timer.start();
    MotionPreferenceLinux preference(m_bus.address());
    // A gsettings that hangs is not waited for.
    QVERIFY2(timer.elapsed() < startBoundMs, QByteArray::number(timer.elapsed()));
    // One that answers late on a loaded machine is heard when it does, and given up by then.
    QVERIFY(QTest::qWaitFor(
        [&] { return preference.settled() || gsettings.contains("sleep"); }, MotionPreferenceLinux::lateMs));
    QVERIFY(!preference.readFromPortal());
    QCOMPARE(preference.reduceMotion(), reduce);
}

void TestMotionPreference::noBusAtAll()
{
    DesktopFiles desktop;
    desktop.gsettings("echo false\n");
    QTemporaryDir nowhere;
    MotionPreferenceLinux preference(QStringLiteral("unix:path=") + nowhere.filePath(QStringLiteral("no-bus")));
    QVERIFY(!preference.readFromPortal());
    // gsettings may answer after the start stopped waiting for it (a loaded machine is slow to
    // start it): its answer still counts.
    QTRY_VERIFY(preference.settled());
    QVERIFY(preference.reduceMotion());
}

// A gsettings slower than the start's wait, as on a loaded machine: the start does not wait for
// it, and its answer is taken when it comes.
void TestMotionPreference::aLateGsettingsIsStillHeard()
{
    DesktopFiles desktop;
    QTemporaryDir gate;
    const QByteArray fifo = QFile::encodeName(gate.filePath(QStringLiteral("gate")));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    // Answers once the test writes a line to the pipe (a shell built-in: PATH holds nothing else).
    desktop.gsettings("read line < '" + fifo + "'\necho false\n");
    QTemporaryDir nowhere;
    MotionPreferenceLinux preference(QStringLiteral("unix:path=") + nowhere.filePath(QStringLiteral("no-bus")));
    QSignalSpy changed(&preference, &MotionPreference::reduceMotionChanged);
    QVERIFY(!preference.settled());
    QVERIFY(!preference.reduceMotion());
    // Open for reading too, so that opening it never waits for the other end.
    const int pipe = ::open(fifo.constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(pipe >= 0);
    QCOMPARE(::write(pipe, "go\n", 3), ssize_t(3));
    QTRY_COMPARE(changed.size(), 1);
    QVERIFY(preference.reduceMotion());
    QVERIFY(preference.settled());
    ::close(pipe);
}

void TestMotionPreference::kdeAnimationFactor_data()
{
    QTest::addColumn<QByteArray>("kdeglobals");
    QTest::addColumn<QVariant>("factor");

    const QVariant none;
    QTest::newRow("instant") << QByteArray("[KDE]\nAnimationDurationFactor=0\n") << QVariant(0.0);
    QTest::newRow("fraction, spaces") << QByteArray("[KDE]\n  AnimationDurationFactor = 0.25  \n") << QVariant(0.25);
    QTest::newRow("flags on group and key")
        << QByteArray("[KDE][$i]\nAnimationDurationFactor[$i]=0\n") << QVariant(0.0);
    QTest::newRow("other group") << QByteArray("[KDE Action Restrictions]\nAnimationDurationFactor=0\n") << none;
    QTest::newRow("key in a later group")
        << QByteArray("[KDE]\nSingleClick=false\n[General]\nAnimationDurationFactor=0\n") << none;
    QTest::newRow("comment") << QByteArray("[KDE]\n#AnimationDurationFactor=0\n") << none;
    QTest::newRow("not a number") << QByteArray("[KDE]\nAnimationDurationFactor=fast\n") << none;
    QTest::newRow("not finite") << QByteArray("[KDE]\nAnimationDurationFactor=nan\n") << none;
    QTest::newRow("last one wins") << QByteArray("[KDE]\nAnimationDurationFactor=0\nAnimationDurationFactor=2\n")
                                   << QVariant(2.0);
    QTest::newRow("Windows line ends") << QByteArray("[KDE]\r\nAnimationDurationFactor=0.5\r\n") << QVariant(0.5);
    QTest::newRow("empty file") << QByteArray() << none;
    QTest::newRow("binary junk") << QByteArray("\0\xff[KDE\n=\n[", 11) << none;
}

void TestMotionPreference::kdeAnimationFactor()
{
    QFETCH(QByteArray, kdeglobals);
    QFETCH(QVariant, factor);
    const std::optional<double> parsed = MotionPreferenceLinux::kdeAnimationFactor(kdeglobals);
    QCOMPARE(parsed.has_value(), factor.isValid());
    if (parsed)
        QCOMPARE(*parsed, factor.toDouble());
}

void TestMotionPreference::portalValues_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("enabled");
    QTest::addColumn<QVariant>("factor");

    const QVariant none;
    QTest::newRow("bool") << QVariant(false) << QVariant(false) << none;
    QTest::newRow("text true") << QVariant(QStringLiteral("true")) << QVariant(true) << none;
    QTest::newRow("text number") << QVariant(QStringLiteral(" 0.5 ")) << none << QVariant(0.5);
    QTest::newRow("double") << QVariant(0.0) << none << QVariant(0.0);
    QTest::newRow("int") << QVariant(2) << none << QVariant(2.0);
    QTest::newRow("other text") << QVariant(QStringLiteral("off")) << none << none;
    QTest::newRow("nothing") << QVariant() << none << none;
    QTest::newRow("list") << QVariant(QStringList { QStringLiteral("0") }) << none << none;
}

void TestMotionPreference::portalValues()
{
    QFETCH(QVariant, value);
    QFETCH(QVariant, enabled);
    QFETCH(QVariant, factor);
    const std::optional<bool> parsedEnabled = MotionPreferenceLinux::animationsEnabledFrom(value);
    QCOMPARE(parsedEnabled.has_value(), enabled.isValid());
    if (parsedEnabled)
        QCOMPARE(*parsedEnabled, enabled.toBool());
    const std::optional<double> parsedFactor = MotionPreferenceLinux::animationFactorFrom(value);
    QCOMPARE(parsedFactor.has_value(), factor.isValid());
    if (parsedFactor)
        QCOMPARE(*parsedFactor, factor.toDouble());
}

QTEST_GUILESS_MAIN(TestMotionPreference)
#include "TestMotionPreference.moc"
