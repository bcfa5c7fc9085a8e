#include "SlowFolder.h"
#include "TestSupport.h"

#include "companion/CueSounds.h"
#include "companion/SoundCue.h"
#include "companion/SoundPlayer.h"
#include "platform/AudioOut.h"
#include "platform/fake/FakeAudioOut.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace {

// A RIFF/WAVE file read strictly: the one layout the cues are written in, nothing else.
struct Wav
{
    int channels = 0;
    int rate = 0;
    int bits = 0;
    std::vector<qint16> samples;

    double seconds() const { return double(samples.size()) / rate; }
    int peak() const
    {
        int peak = 0;
        for (const qint16 sample : samples)
            peak = std::max(peak, std::abs(int(sample)));
        return peak;
    }
    // Sign changes per second while it sounds (10 ms frames above 5 % of the loudest one): a
    // rough measure of pitch and brightness that pauses do not water down.
    double crossingsPerSecond() const
    {
        constexpr size_t frame = 441;
        std::vector<double> levels;
        for (size_t at = 0; at + frame <= samples.size(); at += frame) {
            double energy = 0;
            for (size_t i = at; i < at + frame; ++i)
                energy += double(samples[i]) * samples[i];
            levels.push_back(std::sqrt(energy / frame));
        }
        const double loudest = *std::max_element(levels.begin(), levels.end());
        int crossings = 0;
        int sounding = 0;
        for (size_t f = 0; f < levels.size(); ++f) {
            if (levels[f] <= 0.05 * loudest)
                continue;
            ++sounding;
            for (size_t i = f * frame + 1; i < (f + 1) * frame; ++i)
                crossings += (samples[i - 1] < 0) != (samples[i] < 0);
        }
        return crossings / (double(sounding * frame) / rate);
    }

    static std::optional<Wav> parse(const QByteArray &bytes)
    {
        const auto u32 = [&bytes](int at) { return qFromLittleEndian<quint32>(bytes.constData() + at); };
        const auto u16 = [&bytes](int at) { return qFromLittleEndian<quint16>(bytes.constData() + at); };
        if (bytes.size() < 44 || !bytes.startsWith("RIFF") || bytes.mid(8, 8) != "WAVEfmt " || u32(16) != 16
            || u16(20) != 1 || bytes.mid(36, 4) != "data")
            return std::nullopt;
        if (u32(4) != quint32(bytes.size() - 8) || u32(40) != quint32(bytes.size() - 44))
            return std::nullopt;
        Wav wav;
        wav.channels = u16(22);
        wav.rate = int(u32(24));
        wav.bits = u16(34);
        if (u32(28) != quint32(wav.rate * wav.channels * wav.bits / 8) || u16(32) != wav.channels * wav.bits / 8)
            return std::nullopt;
        for (int at = 44; at + 1 < bytes.size(); at += 2)
            wav.samples.push_back(qint16(u16(at)));
        return wav;
    }
};

// The named sound whose bytes these are; empty for none.
QString soundOf(const QByteArray &bytes)
{
    for (const QString &sound : soundNames()) {
        if (CueSounds::wav(sound) == bytes)
            return sound;
    }
    return {};
}

} // namespace

class TestSoundCues : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // As Zy's main does before any thread starts.
        AudioOut::chooseBackend();
    }
    void init()
    {
        m_storage = std::make_unique<ScopedStorage>();
        qputenv("XDG_CACHE_HOME", (m_storage->root() + QStringLiteral("/cache")).toUtf8());
    }
    void cleanup()
    {
        SoundPlayer::setOutput(nullptr);
        m_storage.reset();
    }

    void soundNamesByCue_data();
    void soundNamesByCue();
    void onlyTheCatchDependsOnThePersonality();
    void everyCueHasItsSound();
    void generatedSoundsAreShortCleanWavs_data();
    void generatedSoundsAreShortCleanWavs();
    void generatedSoundsAreDistinct();
    void unknownSoundsGiveNothing();
    void playerPlaysCuesAtSixTenths();
    void cuesAreReadyBeforehandAndNeverTouchTheDisk();
    void playerWithoutOutputIsQuiet();
    void realOutputWithoutSoundServerIsQuiet();
    void realOutputPlaysCuesSideBySide();

private:
    std::unique_ptr<ScopedStorage> m_storage;
};

void TestSoundCues::soundNamesByCue_data()
{
    QTest::addColumn<SoundCue>("cue");
    QTest::addColumn<Personality>("personality");
    QTest::addColumn<QString>("sound");

    QTest::newRow("session start") << SoundCue::sessionStart << Personality::gremlin << "Pop";
    QTest::newRow("session end") << SoundCue::sessionEnd << Personality::gremlin << "Glass";
    QTest::newRow("strong") << SoundCue::strong << Personality::supportive << "Basso";
    QTest::newRow("chaos") << SoundCue::chaos << Personality::supportive << "Sosumi";
    QTest::newRow("break start") << SoundCue::breakStart << Personality::deadpan << "Blow";
    QTest::newRow("break over") << SoundCue::breakOver << Personality::deadpan << "Hero";
    QTest::newRow("captured") << SoundCue::captured << Personality::duchess << "Tink";
    QTest::newRow("nudge") << SoundCue::nudge << Personality::duchess << "Tink";
    QTest::newRow("caught, supportive") << SoundCue::caught << Personality::supportive << "Purr";
    QTest::newRow("caught, passive-aggressive") << SoundCue::caught << Personality::passiveAggressive << "Funk";
    QTest::newRow("caught, gremlin") << SoundCue::caught << Personality::gremlin << "Frog";
    QTest::newRow("caught, deadpan") << SoundCue::caught << Personality::deadpan << "Morse";
    QTest::newRow("caught, unhinged") << SoundCue::caught << Personality::unhinged << "Sosumi";
    QTest::newRow("caught, grandpa") << SoundCue::caught << Personality::grandpa << "Bottle";
    QTest::newRow("caught, drill sergeant") << SoundCue::caught << Personality::drillSergeant << "Basso";
    QTest::newRow("caught, duchess: the session-end sound") << SoundCue::caught << Personality::duchess << "Glass";
    QTest::newRow("caught, paperclip: as supportive") << SoundCue::caught << Personality::paperclip << "Purr";
}

void TestSoundCues::soundNamesByCue()
{
    QFETCH(SoundCue, cue);
    QFETCH(Personality, personality);
    QFETCH(QString, sound);
    QCOMPARE(name(cue, personality), sound);
}

void TestSoundCues::onlyTheCatchDependsOnThePersonality()
{
    for (const SoundCue cue : allSoundCues) {
        QSet<QString> sounds;
        for (const Personality personality : allCases<Personality>())
            sounds.insert(name(cue, personality));
        QCOMPARE(sounds.size() > 1, cue == SoundCue::caught);
    }
}

void TestSoundCues::everyCueHasItsSound()
{
    QCOMPARE(QSet<QString>(soundNames().begin(), soundNames().end()).size(), 12);
    QSet<QString> used;
    for (const SoundCue cue : allSoundCues) {
        for (const Personality personality : allCases<Personality>())
            used.insert(name(cue, personality));
    }
    QCOMPARE(used, QSet<QString>(soundNames().begin(), soundNames().end()));
}

void TestSoundCues::generatedSoundsAreShortCleanWavs_data()
{
    QTest::addColumn<QString>("sound");
    for (const QString &sound : soundNames())
        QTest::newRow(qPrintable(sound)) << sound;
}

void TestSoundCues::generatedSoundsAreShortCleanWavs()
{
    QFETCH(QString, sound);
    const QByteArray bytes = CueSounds::wav(sound);
    const std::optional<Wav> wav = Wav::parse(bytes);
    QVERIFY(wav);
    QCOMPARE(wav->channels, 1);
    QCOMPARE(wav->rate, 44100);
    QCOMPARE(wav->bits, 16);
    QVERIFY2(wav->seconds() >= 0.05 && wav->seconds() <= 1.5, qPrintable(QString::number(wav->seconds())));
    // Loud enough to hear, never clipped, and no click at either end.
    QVERIFY(wav->peak() > 32767 / 4);
    QVERIFY(wav->peak() <= int(0.8 * 32767) + 1);
    QVERIFY(std::abs(wav->samples.front()) < 200);
    QCOMPARE(wav->samples.back(), qint16(0));
    // The same sound, byte for byte, every time.
    QCOMPARE(CueSounds::wav(sound), bytes);
}

void TestSoundCues::generatedSoundsAreDistinct()
{
    QList<Wav> sounds;
    for (const QString &sound : soundNames())
        sounds.append(*Wav::parse(CueSounds::wav(sound)));
    for (int a = 0; a < sounds.size(); ++a) {
        for (int b = a + 1; b < sounds.size(); ++b) {
            // Each pair differs clearly in length or in pitch, not just in a few bytes.
            const bool length = std::abs(sounds[a].seconds() - sounds[b].seconds()) >= 0.02;
            const double ca = sounds[a].crossingsPerSecond();
            const double cb = sounds[b].crossingsPerSecond();
            const bool pitch = std::abs(ca - cb) >= 0.1 * std::max(ca, cb);
            QVERIFY2(length || pitch, qPrintable(soundNames()[a] + QStringLiteral(" and ") + soundNames()[b]));
        }
    }
}

void TestSoundCues::unknownSoundsGiveNothing()
{
    for (const QString &unknown : { QStringLiteral("Ping"), QStringLiteral("../Pop"), QString() }) {
        QVERIFY(CueSounds::wav(unknown).isEmpty());
        QVERIFY(CueSounds::sound(unknown).isEmpty());
        CueSounds::prepare({ unknown });
        QVERIFY(!CueSounds::isPrepared(unknown));
    }
}

void TestSoundCues::playerPlaysCuesAtSixTenths()
{
    FakeAudioOut out;
    SoundPlayer::setOutput(&out);

    // A catch right after a session start: both sound, the second beside the first.
    SoundPlayer::play(SoundCue::sessionStart, Personality::grandpa);
    SoundPlayer::play(SoundCue::caught, Personality::grandpa);
    SoundPlayer::play(SoundCue::caught, Personality::grandpa);
    QCOMPARE(out.cues.size(), 3);
    QCOMPARE(soundOf(out.cues[0].wav), QStringLiteral("Pop"));
    QCOMPARE(soundOf(out.cues[1].wav), QStringLiteral("Bottle"));
    QCOMPARE(out.cues[2].wav, out.cues[1].wav);
    for (const FakeAudioOut::Cue &played : out.cues)
        QCOMPARE(played.volume, 0.6);
    QVERIFY(!out.recording);
}

// A home on a disk that has stopped answering: every sound is made before any cue asks for it,
// off the main thread, and no cue looks at the home (where the cache, the settings and the
// data are) on the main thread, whatever the cue and the personality.
void TestSoundCues::cuesAreReadyBeforehandAndNeverTouchTheDisk()
{
    SlowFolder::watch(m_storage->root());
    const auto stop = qScopeGuard([] { SlowFolder::stopWatching(); });
    SlowFolder::hold(true);
    FakeAudioOut out;
    SoundPlayer::setOutput(&out);

    SoundPlayer::prepare();
    for (const QString &sound : soundNames())
        QTRY_VERIFY2_WITH_TIMEOUT(CueSounds::isPrepared(sound), qPrintable(sound), 30000);
    QCOMPARE(out.cues.size(), 0);

    qsizetype played = 0;
    for (const SoundCue cue : allSoundCues) {
        for (const Personality personality : allCases<Personality>()) {
            SoundPlayer::play(cue, personality);
            QCOMPARE(out.cues.size(), ++played);
            QCOMPARE(out.cues.constLast().wav, CueSounds::wav(name(cue, personality)));
        }
    }
    QVERIFY2(SlowFolder::mainThreadLooks() == 0, SlowFolder::lastMainThreadCall().constData());
    QCOMPARE(SlowFolder::heldLooks(), 0);
    // Preparing again makes nothing again.
    SoundPlayer::prepare();
    QVERIFY2(SlowFolder::mainThreadLooks() == 0, SlowFolder::lastMainThreadCall().constData());
}

void TestSoundCues::playerWithoutOutputIsQuiet()
{
    SoundPlayer::play(SoundCue::nudge, Personality::gremlin);

    auto out = std::make_unique<FakeAudioOut>();
    SoundPlayer::setOutput(out.get());
    out->hasDevice = false;
    SoundPlayer::play(SoundCue::nudge, Personality::gremlin);
    QVERIFY(out->cues.isEmpty());

    // An output that went away is not used.
    out.reset();
    QCOMPARE(SoundPlayer::output(), nullptr);
    SoundPlayer::play(SoundCue::nudge, Personality::gremlin);
}

void TestSoundCues::realOutputWithoutSoundServerIsQuiet()
{
    // As on a build machine: no sound server to reach.
    QTemporaryDir runtime;
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray savedServer = qgetenv("PULSE_SERVER");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    qunsetenv("PULSE_SERVER");
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));

    const std::unique_ptr<AudioOut> out = AudioOut::create();
    const QString file = m_storage->root() + QStringLiteral("/Glass.wav");
    QFile written(file);
    QVERIFY(written.open(QIODevice::WriteOnly));
    written.write(CueSounds::wav(QStringLiteral("Glass")));
    written.close();
    QDeadlineTimer quick(2000);
    QVERIFY(!out->playRecording(file, 0.8));
    out->playCue(CueSounds::sound(QStringLiteral("Glass")), 0.6);
    out->playCue(CueSounds::sound(QStringLiteral("Glass")), 0.6);
    out->stopRecording();
    QVERIFY(!quick.hasExpired());
    QVERIFY(!out->playRecording(m_storage->root() + QStringLiteral("/missing.mp3"), 0.8));

    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    if (!savedServer.isEmpty())
        qputenv("PULSE_SERVER", savedServer);
}

void TestSoundCues::realOutputPlaysCuesSideBySide()
{
    // A private sound server with a null output, where one can be started.
    const QString server = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    const QString pactl = QStandardPaths::findExecutable(QStringLiteral("pactl"));
    if (server.isEmpty() || pactl.isEmpty())
        QSKIP("needs pulseaudio and pactl");

    // One deadline for the whole case, under the test's own time limit (120 s): on a slow machine
    // the case fails at the wait that ran out, which it names, instead of being cut off.
    const QDeadlineTimer deadline(100000);
    const auto until = [&deadline](const std::function<bool()> &done) {
        return QTest::qWaitFor(done, int(std::max<qint64>(0, deadline.remainingTime())));
    };

    QTemporaryDir runtime;
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), runtime.path());
    environment.remove(QStringLiteral("PULSE_SERVER"));
    QProcess daemon;
    daemon.setProcessEnvironment(environment);
    daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    daemon.setStandardOutputFile(QProcess::nullDevice());
    daemon.start(server,
        { QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
            QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-level=0"),
            QStringLiteral("-Lmodule-native-protocol-unix"), QStringLiteral("-Lmodule-null-sink") });
    const auto stop = qScopeGuard([&] {
        daemon.kill();
        daemon.waitForFinished(3000);
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
    });
    QVERIFY2(until([&] { return QFile::exists(runtime.path() + QStringLiteral("/pulse/native")); }),
        "the sound server made no socket");
    // The socket is there before the server answers on it: wait until it does, so the output
    // below does not meet a server still starting on a busy machine.
    const auto answers = [&] {
        QProcess info;
        info.setProcessEnvironment(environment);
        info.start(pactl, { QStringLiteral("info") });
        return info.waitForFinished(3000) && info.exitStatus() == QProcess::NormalExit && info.exitCode() == 0;
    };
    QVERIFY2(until(answers), "the sound server did not answer");

    const auto streams = [&] {
        QProcess list;
        list.setProcessEnvironment(environment);
        list.start(pactl, { QStringLiteral("list"), QStringLiteral("sink-inputs"), QStringLiteral("short") });
        list.waitForFinished(3000);
        return list.readAllStandardOutput().count('\n');
    };

    const std::unique_ptr<AudioOut> out = AudioOut::create();
    const QByteArray glass = CueSounds::sound(QStringLiteral("Glass"));
    {
        // The first sound of a run connects to the sound server, whose client reads its
        // configuration and cookie from the home: with the home held, as on a disk that stopped
        // answering, the cue returns at once and the main thread looks at nothing there; cues
        // sound once the home answers (the one that waited, if it waited less than a cue may).
        const QString home = m_storage->root() + QStringLiteral("/home");
        QVERIFY(QDir().mkpath(home + QStringLiteral("/.config/pulse")));
        const QByteArray savedHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home));
        SlowFolder::watch(m_storage->root());
        SlowFolder::hold(true);
        const auto letGo = qScopeGuard([&savedHome] {
            SlowFolder::stopWatching();
            qputenv("HOME", savedHome);
        });
        out->playCue(glass, 0.6);
        // Still held: the cue did not wait for the connection.
        QVERIFY(SlowFolder::heldNow() || SlowFolder::heldLooks() == 0);
        QVERIFY2(SlowFolder::mainThreadLooks() == 0, SlowFolder::lastMainThreadCall().constData());
        QCOMPARE(streams(), 0);
        // The connection waits for the home, the main thread does not.
        QVERIFY2(until([] { return SlowFolder::heldNow(); }), "the connection never reached the home");
        QVERIFY2(SlowFolder::mainThreadLooks() == 0, SlowFolder::lastMainThreadCall().constData());
        SlowFolder::hold(false);
        out->playCue(glass, 0.6);
        QVERIFY2(until([&] { return streams() >= 1; }), "no cue played once the home answered");
        QVERIFY2(SlowFolder::mainThreadLooks() == 0, SlowFolder::lastMainThreadCall().constData());
    }
    QVERIFY2(until([&] { return streams() == 0; }), "the first cues did not end");

    // Every cue comes from memory: the player looks at no file of the home on the main thread,
    // not even one named after the cue in the working folder (a program started from the
    // desktop works in the home).
    SlowFolder::watch(m_storage->root());
    const QString working = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_storage->root()));
    const auto unwatch = qScopeGuard([working] {
        SlowFolder::stopWatching();
        QDir::setCurrent(working);
    });
    out->playCue(glass, 0.6);
    out->playCue(glass, 0.6);
    // The second cue does not cut off the first: two streams play at once.
    QVERIFY2(until([&] { return streams() == 2; }), "two cues did not play side by side");
    QVERIFY2(until([&] { return streams() == 0; }), "the two cues did not end");
    QVERIFY2(SlowFolder::mainThreadLooks() == 0, SlowFolder::lastMainThreadCall().constData());
    SlowFolder::stopWatching();
    QDir::setCurrent(working);

    // A recording plays, and a missing one does not stop it.
    const QString recording = m_storage->root() + QStringLiteral("/line.wav");
    QFile written(recording);
    QVERIFY(written.open(QIODevice::WriteOnly));
    written.write(CueSounds::wav(QStringLiteral("Hero")));
    written.close();
    QVERIFY(out->playRecording(recording, 0.8));
    QVERIFY(!out->playRecording(m_storage->root() + QStringLiteral("/missing.mp3"), 0.8));
    QVERIFY2(until([&] { return streams() == 1; }), "the recording did not play");
}

QTEST_GUILESS_MAIN(TestSoundCues)
#include "TestSoundCues.moc"
