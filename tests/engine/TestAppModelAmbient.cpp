#include "EngineFakes.h"

#include "companion/AmbientPlayer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

// A fade out over 1.2 s takes this many steps of the player's 30 a second.
constexpr int fadeOutSteps = 36;

bool fadingOut(const AmbientPlayer &player)
{
    const auto fade = player.fade();
    return fade && fade->target == 0.0f && fade->steps == fadeOutSteps;
}

} // namespace

// A rig whose resource folders are its own, so the café recording is there only when a test
// puts it there.
struct AmbientRig : ModelRig
{
    AmbientRig()
    {
        qputenv("XDG_DATA_DIRS", resources.path().toUtf8());
        QDir().mkpath(resources.path() + QStringLiteral("/zy"));
    }
    ~AmbientRig() { qunsetenv("XDG_DATA_DIRS"); }

    void addCafeRecording() const
    {
        QFile file(resources.path() + QStringLiteral("/zy/ambient-cafe.mp3"));
        file.open(QIODevice::WriteOnly);
        file.write("ID3");
    }
    void startSession() const
    {
        model->startSession(
            QStringLiteral("Report"), 25, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
    }

    QTemporaryDir resources;
};

class TestAppModelAmbient : public QObject
{
    Q_OBJECT

private slots:
    void ducking_data();
    void ducking();
    void choiceChanged_data();
    void choiceChanged();
    void volumeFollowsTheSetting();
    void cafeOnlyWithItsRecording();
    void previewWhileIdle();
    void previewDuringASession();
    void sessionStartedDuringThePreviewKeepsTheSound();
    void previewOutlivedByNothing();
};

void TestAppModelAmbient::ducking_data()
{
    QTest::addColumn<bool>("ducks");
    QTest::addColumn<QString>("level");
    QTest::addColumn<float>("factor");

    const std::pair<const char *, float> table[] = { { "focused", 1.0f }, { "suspicious", 1.0f }, { "drifting", 0.3f },
        { "caught", 0.0f }, { "intervention", 0.0f }, { "chaos", 0.0f } };
    for (const auto &[level, factor] : table) {
        QTest::newRow(level) << true << level << factor;
        QTest::newRow(QByteArray(level) + ", ducking off") << false << level << 1.0f;
    }
}

void TestAppModelAmbient::ducking()
{
    QFETCH(bool, ducks);
    QFETCH(QString, level);
    QFETCH(float, factor);
    AmbientRig rig;
    SettingsStore &settings = rig.makeSettings();
    settings.setStoredAmbient(AmbientSound::pink);
    settings.setAmbientDucks(ducks);
    AppModel &model = rig.build();

    // Nothing playing: nothing to duck.
    model.duckAmbient(DriftLevel::caught);
    QCOMPARE(model.ambientPlayer().duckLevel(), 1.0f);

    rig.startSession();
    QVERIFY(model.ambientPlayer().playing() == AmbientSound::pink);
    // From a ducked level first, so coming back to full shows too.
    model.duckAmbient(DriftLevel::drifting);
    model.duckAmbient(*fromString<DriftLevel>(level));
    QCOMPARE(model.ambientPlayer().duckLevel(), factor);
}

void TestAppModelAmbient::choiceChanged_data()
{
    QTest::addColumn<bool>("session");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("playing");
    QTest::addColumn<bool>("fadesOut");

    QTest::newRow("another sound in a session") << true << "brown"
                                                << "pink"
                                                << "pink" << false;
    QTest::newRow("off in a session") << true << "brown"
                                      << "off"
                                      << "off" << true;
    QTest::newRow("a sound where there was none") << true << "off"
                                                  << "brown"
                                                  << "brown" << false;
    QTest::newRow("idle") << false << "brown"
                          << "pink"
                          << "off" << false;
    QTest::newRow("idle, off") << false << "brown"
                               << "off"
                               << "off" << false;
}

void TestAppModelAmbient::choiceChanged()
{
    QFETCH(bool, session);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, playing);
    QFETCH(bool, fadesOut);
    AmbientRig rig;
    rig.makeSettings().setStoredAmbient(*fromString<AmbientSound>(from));
    AppModel &model = rig.build();
    if (session)
        rig.startSession();

    // The setting itself is all it takes; no pane has to tell the model.
    rig.settings->setStoredAmbient(*fromString<AmbientSound>(to));
    QCOMPARE(toString(model.ambientPlayer().playing()), playing);
    QCOMPARE(fadingOut(model.ambientPlayer()), fadesOut);
}

void TestAppModelAmbient::volumeFollowsTheSetting()
{
    AmbientRig rig;
    SettingsStore &settings = rig.makeSettings();
    settings.setStoredAmbient(AmbientSound::brown);
    settings.setAmbientVolume(0.35);
    AppModel &model = rig.build();
    rig.startSession();
    QCOMPARE(model.ambientPlayer().volume(), 0.35f);

    settings.setAmbientVolume(0.8);
    QCOMPARE(model.ambientPlayer().volume(), 0.8f);
    QVERIFY(model.ambientPlayer().fade());
    QCOMPARE(model.ambientPlayer().fade()->target, 0.8f);
}

void TestAppModelAmbient::cafeOnlyWithItsRecording()
{
    AmbientRig rig;
    rig.makeSettings().setStoredAmbient(AmbientSound::brown);
    AppModel &model = rig.build();
    rig.startSession();

    QCOMPARE(rig.audioStream->starts, 1);

    // Without the recording the café is not tried, so the noise that plays goes on.
    rig.settings->setStoredAmbient(AmbientSound::cafe);
    QVERIFY(model.ambientPlayer().playing() == AmbientSound::brown);
    QVERIFY(rig.audioStream->isRunning());
    QCOMPARE(rig.audioStream->starts, 1);

    rig.addCafeRecording();
    model.ambientSettingsChanged();
    QVERIFY(model.ambientPlayer().playing() == AmbientSound::cafe);
    QVERIFY(rig.audioStream->loopFile.endsWith(QStringLiteral("/ambient-cafe.mp3")));
}

void TestAppModelAmbient::previewWhileIdle()
{
    AmbientRig rig;
    rig.makeSettings().setStoredAmbient(AmbientSound::pink);
    AppModel &model = rig.build();
    QElapsedTimer previewing;
    previewing.start();
    model.previewAmbient();
    QVERIFY(model.ambientPlayer().playing() == AmbientSound::pink);

    // Playing for the four seconds (a long timer may fire a twentieth early), then fading out.
    QTRY_VERIFY_WITH_TIMEOUT(model.ambientPlayer().playing() != AmbientSound::pink, AppModel::ambientPreviewMs + 30000);
    QVERIFY2(previewing.elapsed() >= AppModel::ambientPreviewMs * 19 / 20,
        qPrintable(QString::number(previewing.elapsed()) + QStringLiteral(" ms")));
    QVERIFY(model.ambientPlayer().playing() == AmbientSound::off);
    QVERIFY(fadingOut(model.ambientPlayer()));

    // With the choice off there is nothing to preview.
    rig.settings->setStoredAmbient(AmbientSound::off);
    model.previewAmbient();
    QVERIFY(model.ambientPlayer().playing() == AmbientSound::off);
}

void TestAppModelAmbient::previewDuringASession()
{
    AmbientRig rig;
    rig.makeSettings().setStoredAmbient(AmbientSound::brown);
    AppModel &model = rig.build();
    rig.startSession();
    // A few steps into the session's fade-in.
    for (int i = 0; i < 3; ++i)
        model.ambientPlayer().stepFade();
    const auto fade = model.ambientPlayer().fade();
    QVERIFY(fade);

    // The session's sound is left exactly as it was: no new fade, no new level.
    model.previewAmbient();
    QVERIFY(model.ambientPlayer().playing() == AmbientSound::brown);
    QCOMPARE(model.ambientPlayer().fade()->steps, fade->steps);
    QCOMPARE(model.ambientPlayer().fade()->counter, 3);
    QCOMPARE(rig.audioStream->starts, 1);
}

void TestAppModelAmbient::sessionStartedDuringThePreviewKeepsTheSound()
{
    AmbientRig rig;
    rig.makeSettings().setStoredAmbient(AmbientSound::brown);
    AppModel &model = rig.build();
    model.previewAmbient();
    QTest::qWait(1000);
    rig.startSession();

    // The preview's time runs out while the event loop is held; the loop's next pass ends it.
    QThread::msleep(AppModel::ambientPreviewMs);
    QCoreApplication::processEvents();
    QVERIFY(model.ambientPlayer().playing() == AmbientSound::brown);
}

void TestAppModelAmbient::previewOutlivedByNothing()
{
    AmbientRig rig;
    rig.makeSettings().setStoredAmbient(AmbientSound::brown);
    rig.build().previewAmbient();
    // The model goes before the preview ends; the end must not reach it.
    rig.model.reset();
    QThread::msleep(AppModel::ambientPreviewMs + 50);
    QCoreApplication::processEvents();
}

QTEST_GUILESS_MAIN(TestAppModelAmbient)
#include "TestAppModelAmbient.moc"
