/*
 * Checks how an ambient sound player drives its audio output, using a fake stream that records
 * starts, stops, volumes and the loop file. Each test builds its own Rig, asks the player to
 * start, stop, duck or change volume, then moves the fade along by hand with stepFade and compares
 * the level the stream received. Because the steps are made by hand, counts and levels are exact
 * and no test but the last depends on the clock. The expected numbers follow 30 steps a second, so
 * 1.5 s is 45 steps and 1.2 s is 36. Noise is compared with a generator run separately from a
 * fresh state.
 */
#include "companion/AmbientPlayer.h"
#include "platform/fake/FakeAudioStream.h"

#include "SpecialFiles.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// The easing curve worked out apart from the player: 0 gives 0, 0.5 gives 0.25 * 2 = 0.5, and 1
// gives 1, flat at both ends. There is no clamp, so t must stay within 0 to 1.
float smoothstep(float t)
{
    return t * t * (3.0f - 2.0f * t);
}

// An absolute tolerance, for levels that went through several float operations. QCOMPARE on floats
// is relative, which leaves no room at all when the expected value is 0.
bool near(float a, float b)
{
    return std::fabs(a - b) < 1e-5f;
}

// A player on a fake output, with resource folders of the test's own.
struct Rig
{
    // The raw pointer is taken before the move, since `owned` is empty afterwards. From then on
    // the player holds the stream, so `stream` must not be used once the player is gone.
    explicit Rig(const QStringList &folders = {})
    {
        auto owned = std::make_unique<FakeAudioStream>();
        stream = owned.get();
        player = std::make_unique<AmbientPlayer>(std::move(owned), folders);
    }

    // Runs the fade to its end step by step; the number of steps it took.
    int finishFade()
    {
        // The cap turns a fade that never ends into a wrong step count or level instead of a hung
        // test. With no fade running the answer is 0.
        int steps = 0;
        while (player->fade() && steps < 10000) {
            player->stepFade();
            ++steps;
        }
        return steps;
    }

    FakeAudioStream *stream = nullptr;
    std::unique_ptr<AmbientPlayer> player;
};

// What a player's first pull should give: a default NoiseState and two channels, so 32 frames fill
// 64 floats.
std::vector<float> freshNoise(NoiseGenerator::Colour colour, int frames)
{
    NoiseState state;
    std::vector<float> out(size_t(frames) * 2);
    NoiseGenerator(colour, state).render(out.data(), 2, frames);
    return out;
}

// Gives both sides of a QCOMPARE the same type. Vectors are compared with ==, so the samples must
// match exactly, not nearly.
std::vector<float> toVector(const QList<float> &samples)
{
    return std::vector<float>(samples.begin(), samples.end());
}

} // namespace

// Qt Test finds the private slots by name and runs a slot once for each row of its `_data`
// partner. The class has no fields, so nothing carries over from one test to the next.
class TestAmbientPlayer : public QObject
{
    Q_OBJECT

private slots:
    void startsSilentAndFadesIn()
    {
        Rig rig;
        QVERIFY(rig.player->playing() == AmbientSound::off);
        QCOMPARE(rig.player->volume(), 0.35f);
        QCOMPARE(rig.player->duckLevel(), 1.0f);

        rig.player->start(AmbientSound::brown, 0.5);
        QVERIFY(rig.player->playing() == AmbientSound::brown);
        QCOMPARE(rig.stream->starts, 1);
        QVERIFY(rig.stream->running);
        // The one volume set so far is zero: the output must not be heard at full level before the
        // first step.
        QCOMPARE(rig.stream->volumes, QList<float> { 0.0f });

        const auto fade = rig.player->fade();
        QVERIFY(fade);
        QCOMPARE(fade->steps, 45);
        QCOMPARE(fade->start, 0.0f);
        QCOMPARE(fade->target, 0.5f);
        // The interval is the duration shared out over the steps, here about 33 ms.
        QVERIFY(std::fabs(fade->interval - 1.5 / 45) < 1e-9);

        // Every step lands on the eased curve; the first one is already above silence.
        for (int k = 1; k <= 45; ++k) {
            rig.player->stepFade();
            // At k = 1 this expects about 0.0007, well above the tolerance of `near`, so a first
            // step that stayed silent would fail.
            QVERIFY2(near(rig.stream->level, 0.5f * smoothstep(float(k) / 45)), qPrintable(QString::number(k)));
        }
        QVERIFY(!rig.player->fade());
        QCOMPARE(rig.stream->level, 0.5f);
        // The opening zero and one volume for each of the 45 steps.
        QCOMPARE(rig.stream->volumes.size(), 46);
        // A step with no fade running changes nothing.
        rig.player->stepFade();
        QCOMPARE(rig.stream->volumes.size(), 46);
    }

    void theSameSoundOnlyChangesItsLevel()
    {
        Rig rig;
        rig.player->start(AmbientSound::brown, 0.5);
        rig.finishFade();

        rig.player->start(AmbientSound::brown, 0.2);
        QCOMPARE(rig.stream->starts, 1);
        QCOMPARE(rig.stream->stops, 0);
        // A change of level takes 24 steps (0.8 s), not the 45 of a fresh start, and sets out from
        // the current 0.5 rather than from silence.
        QCOMPARE(rig.player->fade()->steps, 24);
        QCOMPARE(rig.player->fade()->start, 0.5f);
        QCOMPARE(rig.finishFade(), 24);
        QVERIFY(near(rig.stream->level, 0.2f));
    }

    void aNewFadeStartsWhereTheLevelIs()
    {
        Rig rig;
        rig.player->start(AmbientSound::pink, 0.8);
        for (int k = 0; k < 20; ++k)
            rig.player->stepFade();
        // After 20 of 45 steps the curve is at about 0.417, so the level is near 0.33 and the fade
        // is well short of its end.
        const float reached = rig.stream->level;
        QVERIFY(reached > 0.0f && reached < 0.8f);

        rig.player->setVolume(0.1);
        const auto fade = rig.player->fade();
        QCOMPARE(fade->start, reached);
        // setVolume uses a short fade: 6 steps are 0.2 s. The first of them covers only about 7%
        // of the way, from roughly 0.334 to 0.316.
        QCOMPARE(fade->steps, 6);
        rig.player->stepFade();
        // No jump: the first step stays between where it was and where it is going.
        QVERIFY(rig.stream->level < reached && rig.stream->level > 0.1f);
        rig.finishFade();
        QVERIFY(near(rig.stream->level, 0.1f));
    }

    void switchingSoundsRebuildsAtOnce()
    {
        Rig rig;
        rig.player->start(AmbientSound::brown, 0.5);
        rig.finishFade();
        // Ducked first, so that the return to a duck level of 1 after the switch can be seen.
        rig.player->duck(0.3f);
        rig.finishFade();

        rig.player->start(AmbientSound::pink, 0.5);
        // Brown went without a fade-out; pink comes in from silence, no longer ducked.
        QCOMPARE(rig.stream->stops, 1);
        QCOMPARE(rig.stream->starts, 2);
        QVERIFY(rig.player->playing() == AmbientSound::pink);
        QCOMPARE(rig.player->duckLevel(), 1.0f);
        QCOMPARE(rig.stream->level, 0.0f);
        QCOMPARE(rig.player->fade()->steps, 45);
        QCOMPARE(rig.player->fade()->target, 0.5f);
    }

    void stoppingFadesOutThenLetsGo_data()
    {
        QTest::addColumn<bool>("viaStartOff");
        QTest::newRow("stop") << false;
        QTest::newRow("start off") << true;
    }
    void stoppingFadesOutThenLetsGo()
    {
        QFETCH(bool, viaStartOff);
        Rig rig;
        // Both ways of stopping must behave alike. Starting `off` carries no duration, yet has to
        // give the same 36 steps as a stop over 1.2 s, and its volume of 0.5 must not become the
        // target.
        auto stop = [&] {
            if (viaStartOff)
                rig.player->start(AmbientSound::off, 0.5);
            else
                rig.player->stop(1.2);
        };

        // Nothing playing: nothing happens.
        stop();
        QVERIFY(!rig.player->fade());
        QVERIFY(rig.stream->volumes.isEmpty());
        QCOMPARE(rig.stream->stops, 0);

        rig.player->start(AmbientSound::brown, 0.5);
        rig.finishFade();
        stop();
        QVERIFY(rig.player->playing() == AmbientSound::off);
        QCOMPARE(rig.player->fade()->steps, 36);
        QCOMPARE(rig.player->fade()->target, 0.0f);
        // Makes 35 of the 36 steps, which leaves the level at about 0.001. The stream may stop
        // only with the step that reaches zero, or the sound would be cut off.
        for (int k = 1; k < 36; ++k)
            rig.player->stepFade();
        // Still sounding, very quietly, until the last step.
        QVERIFY(rig.stream->running);
        QVERIFY(rig.stream->level > 0.0f);
        rig.player->stepFade();
        QCOMPARE(rig.stream->level, 0.0f);
        QVERIFY(!rig.stream->running);
        QCOMPARE(rig.stream->stops, 1);
        QVERIFY(!rig.player->fade());
    }

    void startingDuringAFadeOutReplacesIt()
    {
        Rig rig;
        rig.player->start(AmbientSound::brown, 0.5);
        rig.finishFade();
        rig.player->stop(1.2);
        // One step in, `playing` already says off while the stream still runs. The start below has
        // to cancel the pending stop as well as turn the level round.
        rig.player->stepFade();

        rig.player->start(AmbientSound::brown, 0.5);
        QVERIFY(rig.player->playing() == AmbientSound::brown);
        QCOMPARE(rig.player->fade()->target, 0.5f);
        rig.finishFade();
        // The fade-out's teardown never ran.
        QVERIFY(rig.stream->running);
        QCOMPARE(rig.stream->level, 0.5f);
    }

    void duckingFadesDownAndBack()
    {
        Rig rig;
        rig.player->start(AmbientSound::pink, 0.5);
        rig.finishFade();

        rig.player->duck(0.3f);
        QCOMPARE(rig.player->fade()->steps, 24);
        rig.finishFade();
        // The output level is volume times duck: 0.5 * 0.3. Going down takes 24 steps and coming
        // back takes 45.
        QVERIFY(near(rig.stream->level, 0.15f));

        rig.player->duck(1.0f);
        QCOMPARE(rig.player->fade()->steps, 45);
        rig.finishFade();
        QVERIFY(near(rig.stream->level, 0.5f));

        // The level already in force starts no fade.
        const qsizetype before = rig.stream->volumes.size();
        rig.player->duck(1.0f);
        QVERIFY(!rig.player->fade());
        QCOMPARE(rig.stream->volumes.size(), before);

        // Re-levelling while ducked keeps the duck.
        rig.player->duck(0.3f);
        rig.finishFade();
        rig.player->setVolume(1.0);
        rig.finishFade();
        QVERIFY(near(rig.stream->level, 0.3f));
    }

    void whileSilentValuesAreOnlyStored()
    {
        Rig rig;
        // The duck is set while nothing plays, so the start below must drop it: the target is 0.4,
        // not 0.4 * 0.3 = 0.12.
        rig.player->duck(0.3f);
        rig.player->setVolume(0.9);
        QCOMPARE(rig.player->duckLevel(), 0.3f);
        QCOMPARE(rig.player->volume(), 0.9f);
        QVERIFY(!rig.player->fade());
        QVERIFY(rig.stream->volumes.isEmpty());

        // A start that builds a sound stores its own volume and is no longer ducked.
        rig.player->start(AmbientSound::brown, 0.4);
        QCOMPARE(rig.player->volume(), 0.4f);
        QCOMPARE(rig.player->duckLevel(), 1.0f);
        QCOMPARE(rig.player->fade()->target, 0.4f);
    }

    void volumeIsHeldBetweenZeroAndOne_data()
    {
        QTest::addColumn<double>("given");
        QTest::addColumn<float>("stored");
        QTest::newRow("above one") << 1.4 << 1.0f;
        QTest::newRow("negative") << -1.0 << 0.0f;
        QTest::newRow("zero") << 0.0 << 0.0f;
        QTest::newRow("inside") << 0.65 << 0.65f;
        // NaN compares false with everything, so it can slip through a clamp built from
        // comparisons. It has to end as silence.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0.0f;
    }
    void volumeIsHeldBetweenZeroAndOne()
    {
        QFETCH(double, given);
        QFETCH(float, stored);
        Rig rig;
        rig.player->setVolume(given);
        QCOMPARE(rig.player->volume(), stored);
        // The volume given to start is held to the same range as the one given to setVolume.
        rig.player->start(AmbientSound::brown, given);
        QCOMPARE(rig.player->volume(), stored);
        rig.finishFade();
        QCOMPARE(rig.stream->level, stored);
    }

    void fadeStepsFollowTheDuration_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("steps");
        QTest::newRow("1.2 s") << 1.2 << 36;
        QTest::newRow("0.2 s") << 0.2 << 6;
        QTest::newRow("1.5 s") << 1.5 << 45;
        // 0.05 * 30 is 1.5, which is cut down to 1 and not rounded up. One step is also the least
        // a fade may have, which covers the rows below.
        QTest::newRow("0.05 s") << 0.05 << 1;
        QTest::newRow("0.01 s") << 0.01 << 1;
        QTest::newRow("zero") << 0.0 << 1;
        QTest::newRow("negative") << -3.0 << 1;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 1;
    }
    void fadeStepsFollowTheDuration()
    {
        QFETCH(double, seconds);
        QFETCH(int, steps);
        Rig rig;
        rig.player->start(AmbientSound::brown, 1.0);
        rig.finishFade();
        rig.player->stop(seconds);
        QCOMPARE(rig.player->fade()->steps, steps);
        // However the step count was cut, the steps together still last the time asked for: 0.05 s
        // is one step of 0.05 s. Zero, negative and infinite durations have no such product to
        // check.
        if (seconds > 0 && std::isfinite(seconds))
            QVERIFY(std::fabs(rig.player->fade()->interval * steps - seconds) < 1e-9);
        // Smoothstep from full to silence, step by step.
        for (int k = 1; k <= steps; ++k) {
            rig.player->stepFade();
            QVERIFY(near(rig.stream->level, 1.0f - smoothstep(float(k) / steps)));
        }
        QVERIFY(!rig.player->fade());
        QVERIFY(!rig.stream->running);
    }

    void aFailedStartLeavesEverythingSilent()
    {
        Rig rig;
        rig.stream->failStart = true;
        rig.player->start(AmbientSound::brown, 0.5);
        // The fake counts the attempt even though it failed.
        QCOMPARE(rig.stream->starts, 1);
        QVERIFY(!rig.stream->running);
        QVERIFY(rig.player->playing() == AmbientSound::off);
        QVERIFY(!rig.player->fade());
        QVERIFY(rig.stream->pull(8).isEmpty());

        // Once the output works, the same request plays.
        rig.stream->failStart = false;
        // This works only if the failed start left `playing` at off. Were brown still noted as
        // playing, the request would merely change the level of an output that never ran.
        rig.player->start(AmbientSound::brown, 0.5);
        QVERIFY(rig.player->playing() == AmbientSound::brown);
        QVERIFY(rig.stream->running);
    }

    void theCafeNeedsItsRecording()
    {
        ScopedStorage storage;
        const QString folder = storage.root() + QStringLiteral("/resources");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(!isAvailable(AmbientSound::cafe, { folder }));
        QVERIFY(isAvailable(AmbientSound::brown, { folder }));
        QVERIFY(isAvailable(AmbientSound::pink, {}));
        QVERIFY(isAvailable(AmbientSound::off, {}));

        Rig rig({ folder });
        rig.player->start(AmbientSound::cafe, 0.5);
        // The recording is looked for before the output is touched, so a missing file causes no
        // start at all.
        QCOMPARE(rig.stream->starts, 0);
        QVERIFY(rig.player->playing() == AmbientSound::off);
        QVERIFY(!rig.player->fade());

        // Switching to the missing café stops the noise that played; nothing sounds after it.
        rig.player->start(AmbientSound::brown, 0.5);
        rig.finishFade();
        rig.player->start(AmbientSound::cafe, 0.5);
        QVERIFY(!rig.stream->running);
        QVERIFY(!rig.player->fade());
        // Asking for the noise again brings it back rather than fading an output that is gone.
        rig.player->start(AmbientSound::brown, 0.5);
        QVERIFY(rig.stream->running);
        QCOMPARE(rig.stream->level, 0.0f);
        QCOMPARE(rig.player->fade()->steps, 45);

        QFile loop(folder + QStringLiteral("/ambient-cafe.mp3"));
        QVERIFY(loop.open(QIODevice::WriteOnly));
        loop.write("ID3");
        loop.close();
        // A folder that does not exist is passed over and the next one is searched.
        QVERIFY(isAvailable(AmbientSound::cafe, { QStringLiteral("/nonexistent"), folder }));
        QCOMPARE(cafeLoopFile({ folder }), QFileInfo(loop).absoluteFilePath());
        // The rig was built before the file existed, so the player has to look in its folders at
        // the start, not once at construction.
        rig.player->start(AmbientSound::cafe, 0.5);
        QVERIFY(rig.player->playing() == AmbientSound::cafe);
        QCOMPARE(rig.stream->loopFile, QFileInfo(loop).absoluteFilePath());
        QCOMPARE(rig.player->fade()->target, 0.5f);
    }

    void theCafeLoopMustBeAFile_data() { SpecialFiles::addKindRows(); }
    // Anything else in the loop's place is no café, and the player is never handed it.
    void theCafeLoopMustBeAFile()
    {
        QFETCH(SpecialFiles::Kind, kind);
        ScopedStorage storage;
        const QString folder = storage.root() + QStringLiteral("/resources");
        QVERIFY(QDir().mkpath(folder));
        const QString loop = folder + QStringLiteral("/ambient-cafe.mp3");
        QString pipe;
        QVERIFY(SpecialFiles::place(kind, loop, maxCafeLoopBytes, &pipe, "ID3"));
        // Both begin with the wrong answer, so the checks at the end fail if the lookup never ran.
        QString found = QStringLiteral("unset");
        bool available = true;
        QVERIFY2(SpecialFiles::finishesHere(pipe,
                     [&] {
                         found = cafeLoopFile({ folder });
                         available = isAvailable(AmbientSound::cafe, { folder });
                     }),
            "looking for the loop waited on the file");
        QVERIFY(found.isEmpty());
        QVERIFY(!available);
    }

    void theNoiseReachesTheOutput()
    {
        Rig first;
        Rig second;
        first.player->start(AmbientSound::brown, 0.5);
        second.player->start(AmbientSound::brown, 0.5);
        const std::vector<float> expected = freshNoise(NoiseGenerator::Colour::brown, 32);
        QCOMPARE(toVector(first.stream->pull(32)), expected);
        QCOMPARE(toVector(second.stream->pull(32)), expected);

        // A new sound goes on with the same generator instead of starting over.
        first.player->start(AmbientSound::pink, 0.5);
        NoiseState state;
        std::vector<float> skipped(64);
        // These 32 brown frames are rendered only to bring `state` to where the first player's
        // generator stands after its pull.
        NoiseGenerator(NoiseGenerator::Colour::brown, state).render(skipped.data(), 2, 32);
        std::vector<float> pink(64);
        NoiseGenerator(NoiseGenerator::Colour::pink, state).render(pink.data(), 2, 32);
        QCOMPARE(toVector(first.stream->pull(32)), pink);

        // Outputs that want integers get the same noise.
        NoiseState other;
        std::vector<float> before(64);
        NoiseGenerator(NoiseGenerator::Colour::brown, other).render(before.data(), 2, 32);
        std::vector<qint16> next(8);
        NoiseGenerator(NoiseGenerator::Colour::brown, other).render(next.data(), 2, 4);
        // The second player has already given 32 brown frames as floats, so its integers must
        // match frames 33 to 36, not the beginning.
        const QList<qint16> ints = second.stream->pullInts(4);
        QCOMPARE(std::vector<qint16>(ints.begin(), ints.end()), next);
    }

    void theFadeTimerRunsOnItsOwn()
    {
        Rig rig;
        rig.player->start(AmbientSound::brown, 0.5);
        // The only test that leaves the steps to the player's own timer. The wait runs the event
        // loop, and 5 s leaves ample room for a 1.5 s fade.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.player->fade(), 5000);
        QCOMPARE(rig.stream->level, 0.5f);
        rig.player->stop(0.1);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.stream->running, 5000);

        // Going away in the middle of a fade is fine.
        rig.player->start(AmbientSound::pink, 0.5);
        QVERIFY(rig.player->fade());
        rig.player.reset();
        // Longer than one 33 ms step, so a timer that outlived the player would fire during this
        // wait. `rig.stream` must not be touched any more.
        QTest::qWait(50);
    }
};

// No window system is needed, but the application object is, since the timer test runs an event
// loop.
QTEST_GUILESS_MAIN(TestAmbientPlayer)
#include "TestAmbientPlayer.moc"
