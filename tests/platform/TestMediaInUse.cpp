/*
 * Checks the microphone and camera answers from the parsers up to a running sound server. Table
 * tests feed captured or made-up pactl output, event lines and link targets to the static
 * functions of MediaDevicesInUseLinux, where an unreadable input has to stay distinct from
 * "nothing found". The last two tests run the whole object, once against a pactl that hangs and
 * once against a private PulseAudio with real recordings. MediaInUse itself is tested with a fake
 * source, which cleanup() detaches again because it is shared by the whole process.
 */
#include "TestSupport.h"

#include "PrivatePulse.h"
#include "companion/MediaInUse.h"
#include "platform/fake/FakeMediaDevicesInUse.h"
#include "platform/linux/MediaDevicesInUseLinux.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray fixture(const QString &name)
{
    // QFINDTESTDATA searches the places known from the build, so the test does not depend on the
    // folder it is started in.
    QFile file(QFINDTESTDATA(QStringLiteral("data/") + name));
    // Every case below is built from these captures; without one, stop with its name instead of
    // indexing an empty array.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing test data: data/%s", qPrintable(name));
    return file.readAll();
}

// The captured source outputs: stream 0 records from the input "mic" (source 1), stream 1
// from the monitor of the null output (source 0).
QJsonArray capturedStreams()
{
    return QJsonDocument::fromJson(fixture(QStringLiteral("pactl-source-outputs.json"))).array();
}

// If the capture cannot be read, the set holds only -1, which matches no source. The monitor's
// stream would then count as a microphone, and the row that expects 0 for it would fail.
QSet<qint64> capturedMonitors()
{
    return MediaDevicesInUseLinux::monitorSources(fixture(QStringLiteral("pactl-sources.json")))
        .value_or(QSet<qint64> { -1 });
}

// One change to the microphone stream of the capture.
using Change = std::function<void(QJsonObject &)>;

// Works on copies: the JSON array hands out its objects by value, so the changed stream has to be
// written back. A change that empties the object removes the stream from the list altogether.
QByteArray withMicrophoneStream(const Change &change)
{
    QJsonArray streams = capturedStreams();
    QJsonObject microphone = streams[0].toObject();
    change(microphone);
    if (microphone.isEmpty())
        streams.removeAt(0);
    else
        streams[0] = microphone;
    return QJsonDocument(streams).toJson();
}

} // namespace

class TestMediaInUse : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_storage = std::make_unique<ScopedStorage>(); }
    // Runs after every test function and every data row, also after a failed one, so no source
    // registered by one test is asked by the next.
    void cleanup()
    {
        MediaInUse::setSource(nullptr);
        m_storage.reset();
    }

    void answersComeFromTheSource();
    void monitorSources_data();
    void monitorSources();
    void recordingStreams_data();
    void recordingStreams();
    void sourceEvents_data();
    void sourceEvents();
    void videoDevicePaths_data();
    void videoDevicePaths();
    void videoDeviceHeldByAnotherProcess_data();
    void videoDeviceHeldByAnotherProcess();
    void answersNeverWaitForTheReaders();
    void microphoneFollowsRecordingStreams();

private:
    std::unique_ptr<ScopedStorage> m_storage;
};

// Without a source both answers are no. With one, they follow its fields at the next call, so
// nothing may be remembered in between.
void TestMediaInUse::answersComeFromTheSource()
{
    QVERIFY(!MediaInUse::microphone());
    QVERIFY(!MediaInUse::camera());

    auto devices = std::make_unique<FakeMediaDevicesInUse>();
    // Passed as a plain pointer: the test keeps the ownership, and destroys the source below while
    // it is still registered.
    MediaInUse::setSource(devices.get());
    QVERIFY(!MediaInUse::microphone());
    devices->microphone = true;
    QVERIFY(MediaInUse::microphone());
    QVERIFY(!MediaInUse::camera());
    devices->camera = true;
    QVERIFY(MediaInUse::camera());

    // A source that is gone tells nothing, which counts as not in use.
    devices.reset();
    QVERIFY(!MediaInUse::microphone());
    QVERIFY(!MediaInUse::camera());
}

void TestMediaInUse::monitorSources_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QList<qint64>>("monitors"); // {-1}: does not read

    QTest::newRow("captured") << fixture(QStringLiteral("pactl-sources.json")) << QList<qint64> { 0 };
    // Source 41 has no monitor_source at all and is known by its device class alone. Source 42 has
    // an empty monitor_source and another class, so it is an input and stays out.
    QTest::newRow("named only by device class")
        << QByteArray(R"([{"index":41,"name":"alsa_output.pci.monitor","properties":{"device.class":"monitor"}},
                          {"index":42,"name":"alsa_input.pci","monitor_source":"","properties":{"device.class":"sound"}}])")
        << QList<qint64> { 41 };
    // An empty list was read and holds no monitors, which must not be mixed up with a text that
    // does not read.
    QTest::newRow("none") << QByteArray("[]") << QList<qint64> {};
    QTest::newRow("not a list") << QByteArray(R"({"index":0})") << QList<qint64> { -1 };
    QTest::newRow("not JSON") << QByteArray("Connection failure: Connection refused") << QList<qint64> { -1 };
}

void TestMediaInUse::monitorSources()
{
    QFETCH(QByteArray, json);
    QFETCH(QList<qint64>, monitors);
    const std::optional<QSet<qint64>> read = MediaDevicesInUseLinux::monitorSources(json);
    // An unreadable text becomes {-1} here, the mark used in the table. Comparing sets leaves the
    // order of the sources out of it.
    QCOMPARE(read.value_or(QSet<qint64> { -1 }), QSet<qint64>(monitors.begin(), monitors.end()));
}

// The capture answers 1 because of its microphone stream alone, since the other stream records
// from a monitor. Most rows make one change to that stream, so a 0 shows that this change is
// enough to stop it from counting.
void TestMediaInUse::recordingStreams_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("inUse"); // -1: does not read

    const qint64 ownPid = QCoreApplication::applicationPid();
    QTest::newRow("captured: someone records from the input")
        << fixture(QStringLiteral("pactl-source-outputs.json")) << 1;
    QTest::newRow("only the output's monitor is recorded") << withMicrophoneStream([](QJsonObject &s) { s = {}; }) << 0;
    QTest::newRow("paused stream") << withMicrophoneStream([](QJsonObject &s) { s[QStringLiteral("corked")] = true; })
                                   << 0;
    QTest::newRow("our own stream") << withMicrophoneStream([ownPid](QJsonObject &s) {
        // The nested object is a copy too: changed, then put back, with its other properties kept.
        QJsonObject properties = s[QStringLiteral("properties")].toObject();
        properties[QStringLiteral("application.process.id")] = QString::number(ownPid);
        s[QStringLiteral("properties")] = properties;
    }) << 0;
    QTest::newRow("a level meter") << withMicrophoneStream([](QJsonObject &s) {
        s[QStringLiteral("resample_method")] = QStringLiteral("peaks");
    }) << 0;
    // The captured monitors are {0}. Source 7 is not among them, so it is taken for an input.
    QTest::newRow("a source not in the list counts")
        << withMicrophoneStream([](QJsonObject &s) { s[QStringLiteral("source")] = 7; }) << 1;
    QTest::newRow("no pid is someone else")
        << withMicrophoneStream([](QJsonObject &s) { s.remove(QStringLiteral("properties")); }) << 1;
    // The index is text here instead of a number, so the stream cannot be matched to a source.
    QTest::newRow("a stream without a source is passed over")
        << withMicrophoneStream([](QJsonObject &s) { s[QStringLiteral("source")] = QStringLiteral("1"); }) << 0;
    QTest::newRow("no streams") << QByteArray("[]") << 0;
    QTest::newRow("not a list") << QByteArray("{}") << -1;
    // The first 500 bytes break off inside the JSON. That must give no answer, not one drawn from
    // the part that arrived.
    QTest::newRow("cut off") << fixture(QStringLiteral("pactl-source-outputs.json")).left(500) << -1;
}

void TestMediaInUse::recordingStreams()
{
    QFETCH(QByteArray, json);
    QFETCH(int, inUse);
    const std::optional<bool> recording
        = MediaDevicesInUseLinux::recordingStreams(json, capturedMonitors(), QCoreApplication::applicationPid());
    // Three outcomes in one number: -1 wants no value at all, 0 and 1 want a value, which is then
    // compared.
    QCOMPARE(recording.has_value(), inUse >= 0);
    if (recording)
        QCOMPARE(*recording, inUse == 1);
}

// Lines in the form that `pactl subscribe` prints, with their line end. What counts is the kind of
// object, source or source-output, and not whether it is new, changed or removed.
void TestMediaInUse::sourceEvents_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("source");

    QTest::newRow("new stream") << QByteArray("Event 'new' on source-output #12\n") << true;
    QTest::newRow("stream gone") << QByteArray("Event 'remove' on source-output #2\n") << true;
    QTest::newRow("source changed") << QByteArray("Event 'change' on source #1\n") << true;
    QTest::newRow("client") << QByteArray("Event 'new' on client #7\n") << false;
    QTest::newRow("playback stream") << QByteArray("Event 'change' on sink-input #3\n") << false;
    QTest::newRow("sink") << QByteArray("Event 'change' on sink #0\n") << false;
    QTest::newRow("not an event") << QByteArray("Connection failure: Connection refused\n") << false;
}

void TestMediaInUse::sourceEvents()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, source);
    QCOMPARE(MediaDevicesInUseLinux::isSourceEvent(line), source);
}

void TestMediaInUse::videoDevicePaths_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<bool>("video");

    QTest::newRow("video0") << QByteArray("/dev/video0") << true;
    QTest::newRow("video12") << QByteArray("/dev/video12") << true;
    // Linux adds " (deleted)" to the link target of an open file whose name is gone; the process
    // still holds the device.
    QTest::newRow("unplugged while open") << QByteArray("/dev/video2 (deleted)") << true;
    QTest::newRow("no number") << QByteArray("/dev/video") << false;
    QTest::newRow("another name") << QByteArray("/dev/videos") << false;
    // Contains "/dev/video0" but does not begin with it, so searching for the text anywhere in the
    // path would be wrong.
    QTest::newRow("elsewhere") << QByteArray("/home/me/dev/video0") << false;
    QTest::newRow("a sound device") << QByteArray("/dev/snd/pcmC0D0c") << false;
    QTest::newRow("a socket") << QByteArray("socket:[12345]") << false;
}

void TestMediaInUse::videoDevicePaths()
{
    QFETCH(QByteArray, target);
    QFETCH(bool, video);
    QCOMPARE(MediaDevicesInUseLinux::isVideoDevice(target), video);
}

void TestMediaInUse::videoDeviceHeldByAnotherProcess_data()
{
    QTest::addColumn<QStringList>("links"); // "<process>/<fd> <target>"
    QTest::addColumn<int>("maxLinks");
    QTest::addColumn<bool>("held");

    const QString own = QString::number(QCoreApplication::applicationPid());
    const QStringList ordinary { "100/0 /dev/null", "100/1 socket:[77]", "100/2 /home/me/notes.txt",
        "205/0 /dev/pts/3" };
    QTest::newRow("nobody") << ordinary << 1000 << false;
    QTest::newRow("another process") << (ordinary + QStringList { "300/4 /dev/video0" }) << 1000 << true;
    // The same link as in the row above, under our own process id: what this program holds does
    // not count.
    QTest::newRow("only we hold it") << (ordinary + QStringList { own + "/4 /dev/video0" }) << 1000 << false;
    QTest::newRow("unplugged while held") << (ordinary + QStringList { "300/9 /dev/video1 (deleted)" }) << 1000 << true;
    // In a real /proc, "self" leads to the process that reads it, so only folders named by a
    // number may be looked at.
    QTest::newRow("not a process folder") << (ordinary + QStringList { "self/4 /dev/video0" }) << 1000 << false;
    // Process 300 does hold the device, but with a limit of 0 no link may be read, and the answer
    // falls back to no.
    QTest::newRow("no reads allowed: unknown") << (ordinary + QStringList { "300/4 /dev/video0" }) << 0 << false;
}

void TestMediaInUse::videoDeviceHeldByAnotherProcess()
{
    QFETCH(QStringList, links);
    QFETCH(int, maxLinks);
    QFETCH(bool, held);

    // A /proc of our own: one folder per process, its fd folder full of links.
    QTemporaryDir proc;
    // Cut at the first space only: "300/9 /dev/video1 (deleted)" gives process 300, descriptor 9
    // and the target "/dev/video1 (deleted)" with its own space. The links may point to nothing,
    // so no camera is needed.
    for (const QString &link : links) {
        const qsizetype space = link.indexOf(u' ');
        const QString fd = link.left(space);
        const QString process = fd.section(u'/', 0, 0);
        // mkpath also succeeds when the folder is already there, as for the second and third link
        // of process 100.
        QVERIFY(QDir(proc.path()).mkpath(process + QStringLiteral("/fd")));
        const QString path = proc.path() + u'/' + process + QStringLiteral("/fd/") + fd.section(u'/', 1);
        QVERIFY(QFile::link(link.mid(space + 1), path));
    }
    QCOMPARE(MediaDevicesInUseLinux::videoDeviceHeld(proc.path(), QCoreApplication::applicationPid(), maxLinks), held);
}

// The answers come from what was read last, never from a reader: with a `pactl` that starts and
// then never answers, asking again and again and going away both end without waiting for it.
void TestMediaInUse::answersNeverWaitForTheReaders()
{
    // Any warning fails the test, including the one Qt prints when a QProcess is destroyed while
    // its program still runs.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    const QString started = bin.filePath(QStringLiteral("started"));
    QFile pactl(bin.filePath(QStringLiteral("pactl")));
    QVERIFY(pactl.open(QIODevice::WriteOnly));
    // Creates the marker file first, so the test can tell that the script runs. exec then puts
    // sleep in the place of the shell, so that ending the process leaves no sleep behind.
    pactl.write("#!/bin/sh\n: > '" + QFile::encodeName(started) + "'\nexec sleep 600\n");
    pactl.close();
    QVERIFY(pactl.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    // Our folder goes first, so this pactl is found before an installed one. The rest of PATH
    // stays, because the script needs it to find sleep.
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
    const auto restore = qScopeGuard([&] { qputenv("PATH", path); });

    {
        MediaDevicesInUseLinux devices;
        // The first answers come before anything was read.
        QVERIFY(!devices.microphoneInUse());
        // Only asked, not compared: another program on the machine may really be using a camera.
        devices.cameraInUse();
        // Until the marker exists there may be no reader to wait for, and the calls below would
        // prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(started), 30000);
        for (int i = 0; i < 20; ++i) {
            QVERIFY(!devices.microphoneInUse());
            devices.cameraInUse();
        }
    }
    // Going away while the reader runs does not wait for it either: the `pactl` answers nothing
    // for ten minutes, longer than the test may run, so an answer or a going away that waited for
    // it would never have come back.
}

void TestMediaInUse::microphoneFollowsRecordingStreams()
{
    // A private sound server with a null output and a null input, where one can be started.
    const QString parec = QStandardPaths::findExecutable(QStringLiteral("parec"));
    if (!PrivatePulse::available() || parec.isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty())
        QSKIP("needs pulseaudio, pactl and parec");
    PrivatePulse pulse;
    QProcess fromMonitor;
    QProcess fromMicrophone;
    // Declared after the server and both processes, so it runs before any of them is destroyed,
    // also when a check fails early. For a process that was never started it does nothing.
    const auto stop = qScopeGuard([&] {
        for (QProcess *process : { &fromMonitor, &fromMicrophone }) {
            process->kill();
            process->waitForFinished(3000);
        }
    });
    QVERIFY(pulse.start({ QStringLiteral("-Lmodule-null-source source_name=mic") }));
    const QProcessEnvironment environment = pulse.environment();

    MediaDevicesInUseLinux devices;
    QVERIFY(!devices.microphoneInUse());

    for (QProcess *process : { &fromMonitor, &fromMicrophone }) {
        process->setProcessEnvironment(environment);
        // parec writes the recorded sound to its standard output; without this QProcess would
        // collect it in memory.
        process->setStandardOutputFile(QProcess::nullDevice());
    }
    // Recording what plays (a screen recorder, say): its stream is there before anything else.
    fromMonitor.start(parec, { QStringLiteral("-d"), QStringLiteral("null.monitor") });
    // The short list has one line per stream, so the line ends count the streams.
    const auto recordingStreams = [&environment] {
        QProcess pactl;
        pactl.setProcessEnvironment(environment);
        pactl.start(QStringLiteral("pactl"),
            { QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("source-outputs") });
        pactl.waitForFinished(10000);
        return pactl.readAllStandardOutput().count('\n');
    };
    // The monitor's stream has to exist before the microphone's starts, so that it is there in
    // each reading that follows.
    QVERIFY(QTest::qWaitFor([&] { return recordingStreams() == 1; }, 20000));

    fromMicrophone.start(parec, { QStringLiteral("-d"), QStringLiteral("mic") });
    QTRY_VERIFY_WITH_TIMEOUT(devices.microphoneInUse(), 20000);
    fromMicrophone.kill();
    // Read again once the microphone's stream went, with the monitor's still there: recording
    // what plays is not a microphone in use.
    QTRY_VERIFY_WITH_TIMEOUT(!devices.microphoneInUse(), 20000);
    // Had this recording ended as well, the last answer would have been no for want of any stream,
    // and would say nothing about monitors.
    QCOMPARE(fromMonitor.state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(TestMediaInUse)
#include "TestMediaInUse.moc"
