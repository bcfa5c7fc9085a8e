/*
 * Drives an AppModel through the fakes of a ModelRig and checks what reaches the user: a sound
 * cue, a spoken line with its caption, or a posted notification. The tests put the settings, and
 * the voice pack where one is needed, in place before rig.build(), then act on the model and read
 * what the fake audio output or the notification list recorded. An alert ends in either a
 * recording or a cue, so the tests look at both lists to show that the other one stayed empty. The
 * timed tests move the rig's clock with rig.run() instead of waiting.
 */
#include "EngineFakes.h"

#include "companion/SoundPlayer.h"
#include "companion/VoiceLibrary.h"
#include "companion/VoicePlayer.h"
#include "storage/EnumNames.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

namespace {

// One "clean" line per personality, with a recording beside the script. The recordings are
// never decoded: the fake output only notes what it was asked to play.
void writeVoicePack(const QString &folder)
{
    QJsonArray lines;
    for (const Personality personality : allCases<Personality>()) {
        // The personality's name serves as the pack name and starts the id, and the id is also the
        // recording's file name. alert() relies on this when it checks for a file ending in
        // "-clean-1.mp3" after the personality's name.
        const QString pack = toString(personality);
        const QString id = pack + QStringLiteral("-clean-1");
        // With a single line for each pack, the caption is the same whichever line is picked, so
        // the tests can compare it exactly.
        lines.append(QJsonObject { { QStringLiteral("id"), id }, { QStringLiteral("pack"), pack },
            { QStringLiteral("tier"), QStringLiteral("clean") },
            { QStringLiteral("text"), QStringLiteral("[sighs] Back to it, %1.") } });
        // The QFile closes when it leaves scope at the end of each pass, so the bytes are on disk
        // before the next recording is written.
        QFile recording(folder + QLatin1Char('/') + id + QStringLiteral(".mp3"));
        recording.open(QIODevice::WriteOnly);
        recording.write("ID3");
    }
    QFile script(folder + QStringLiteral("/script.json"));
    script.open(QIODevice::WriteOnly);
    script.write(QJsonDocument(QJsonObject { { QStringLiteral("lines"), lines } }).toJson());
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table first, and the
// slot of the same name without that ending then runs once per row, with a new rig each time.
class TestAppModelAlerts : public QObject
{
    Q_OBJECT

private slots:
    void cuesFollowTheSoundSettings_data();
    void cuesFollowTheSoundSettings();
    void catchSoundFollowsThePersonality();
    void alert_data();
    void alert();
    void lineStillPlayingSilencesTheNext();
    void speakFailureKeepsTheCaption();
    void lineThatNeverStartsLeavesItToTheCue_data();
    void lineThatNeverStartsLeavesItToTheCue();
    void lineThatStartsLaterShowsItsCaption();
    void sessionRunningOutPostsDone_data();
    void sessionRunningOutPostsDone();
    void breakEndingPostsBreaksOver_data();
    void breakEndingPostsBreaksOver();
};

// Session start and end follow the session setting alone, and the other cues follow the general
// one alone. For sessionStart, "sounds only" therefore expects silence and "session sounds only"
// expects the cue.
void TestAppModelAlerts::cuesFollowTheSoundSettings_data()
{
    QTest::addColumn<int>("cue");
    QTest::addColumn<bool>("sounds");
    QTest::addColumn<bool>("sessionSounds");
    QTest::addColumn<bool>("played");
    for (const SoundCue cue : allSoundCues) {
        const bool sessionCue = cue == SoundCue::sessionStart || cue == SoundCue::sessionEnd;
        // The cue's number keeps the row names distinct, since the same three cases repeat for
        // each cue.
        const QByteArray row = QByteArray::number(int(cue));
        QTest::newRow(row + " sounds only") << int(cue) << true << false << !sessionCue;
        QTest::newRow(row + " session sounds only") << int(cue) << false << true << sessionCue;
        QTest::newRow(row + " neither") << int(cue) << false << false << false;
    }
}

void TestAppModelAlerts::cuesFollowTheSoundSettings()
{
    QFETCH(int, cue);
    QFETCH(bool, sounds);
    QFETCH(bool, sessionSounds);
    QFETCH(bool, played);
    ModelRig rig;
    SettingsStore &settings = rig.makeSettings();
    settings.setSoundsEnabled(sounds);
    settings.setSessionSounds(sessionSounds);
    AppModel &model = rig.build();

    model.play(SoundCue(cue));
    if (!played) {
        QVERIFY(rig.audioOut.cues.isEmpty());
        return;
    }
    // Comparing the whole list also proves that the cue sounded just once.
    QCOMPARE(rig.sounds(), QStringList { rig.sound(SoundCue(cue)) });
    QCOMPARE(rig.audioOut.cues.at(0).volume, SoundPlayer::volume);
    QVERIFY(rig.audioOut.recordings.isEmpty());
}

// The personality changes after the model is built, so this fails if the model keeps the catch
// sound it had at the start instead of looking it up at each play.
void TestAppModelAlerts::catchSoundFollowsThePersonality()
{
    ModelRig rig;
    rig.makeSettings().setPersonality(Personality::grandpa);
    AppModel &model = rig.build();
    model.play(SoundCue::caught);
    rig.settings->setPersonality(Personality::drillSergeant);
    model.play(SoundCue::caught);
    QCOMPARE(rig.sounds(), (QStringList { QStringLiteral("Bottle"), QStringLiteral("Basso") }));
}

// The last column is the expected outcome: true for a spoken line, false for the plain cue. The
// pack is present in the rows for voice off and for calls, so a missing line can't be the reason
// for the cue there.
void TestAppModelAlerts::alert_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("pack");
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<bool>("microphone");
    QTest::addColumn<bool>("camera");
    QTest::addColumn<bool>("spoken");

    QTest::newRow("voice off") << "off" << true << true << false << false << false;
    QTest::newRow("line available") << "clean" << true << true << false << false << true;
    // Filthy falls back to the clean lines.
    QTest::newRow("fallback tier") << "filthy" << true << true << false << false << true;
    QTest::newRow("no line") << "brutal" << false << true << false << false << false;
    QTest::newRow("microphone on a call") << "clean" << true << true << true << false << false;
    QTest::newRow("camera on a call") << "clean" << true << true << false << true << false;
    // Both devices are in use here, yet the line is spoken, because a call matters only while the
    // quiet setting is on.
    QTest::newRow("call, quiet off") << "clean" << true << false << true << true << true;
}

void TestAppModelAlerts::alert()
{
    QFETCH(QString, mode);
    QFETCH(bool, pack);
    QFETCH(bool, quiet);
    QFETCH(bool, microphone);
    QFETCH(bool, camera);
    QFETCH(bool, spoken);
    ModelRig rig;
    if (pack)
        writeVoicePack(rig.voiceFolder());
    SettingsStore &settings = rig.makeSettings();
    // The mode must spell a real VoiceMode, because the result is dereferenced without a check.
    settings.setVoiceMode(*fromString<VoiceMode>(mode));
    settings.setQuietDuringCalls(quiet);
    settings.setVoiceVolume(0.45);
    rig.media.microphone = microphone;
    rig.media.camera = camera;
    AppModel &model = rig.build();

    model.alert(SoundCue::caught);
    if (spoken) {
        // The size comes first because a failed QCOMPARE leaves the test, which keeps at(0) from
        // reading an empty list.
        QCOMPARE(rig.audioOut.recordings.size(), 1);
        QCOMPARE(rig.audioOut.recordings.at(0).volume, 0.45);
        QVERIFY(rig.audioOut.recordings.at(0).file.endsWith(
            toString(model.activePersonality()) + QStringLiteral("-clean-1.mp3")));
        // The caption keeps outside text as it is and loses the stage direction.
        QCOMPARE(model.spokenLine(), std::optional<QString>(QStringLiteral("Back to it, %1.")));
        QVERIFY(rig.audioOut.cues.isEmpty());
    } else {
        QVERIFY(rig.audioOut.recordings.isEmpty());
        QVERIFY(!model.spokenLine());
        QCOMPARE(rig.sounds(), QStringList { rig.sound(SoundCue::caught) });
    }
}

// An alert during a running line is dropped entirely, not queued: after the line ends, only the
// new alert adds a recording, which makes two and not three.
void TestAppModelAlerts::lineStillPlayingSilencesTheNext()
{
    ModelRig rig;
    writeVoicePack(rig.voiceFolder());
    rig.makeSettings().setVoiceMode(VoiceMode::clean);
    AppModel &model = rig.build();

    model.alert(SoundCue::caught);
    QCOMPARE(rig.audioOut.recordings.size(), 1);
    // Neither a second line nor the cue while the first still sounds.
    model.alert(SoundCue::strong);
    QCOMPARE(rig.audioOut.recordings.size(), 1);
    QVERIFY(rig.audioOut.cues.isEmpty());

    rig.audioOut.recording.reset(); // the line ended
    model.alert(SoundCue::strong);
    QCOMPARE(rig.audioOut.recordings.size(), 2);
}

// Covers two ways to fail: no output device, where speak() returns false and leaves the old
// caption alone, and a recording that is refused, where alert() plays the cue instead.
void TestAppModelAlerts::speakFailureKeepsTheCaption()
{
    ModelRig rig;
    writeVoicePack(rig.voiceFolder());
    rig.makeSettings().setVoiceMode(VoiceMode::clean);
    AppModel &model = rig.build();
    model.setSpokenLine(QStringLiteral("earlier"));
    rig.audioOut.hasDevice = false;

    const VoiceLine line = model.voices().lines().first();
    QVERIFY(!model.speak(line));
    QCOMPARE(model.spokenLine(), std::optional<QString>(QStringLiteral("earlier")));

    // A line that fails to play falls back to the cue.
    rig.audioOut.hasDevice = true;
    // All the recordings are marked, so the outcome doesn't depend on which line alert() picks.
    for (const VoiceLine &each : model.voices().lines())
        rig.audioOut.unplayable << model.voices().recordingPath(each);
    model.alert(SoundCue::chaos);
    QCOMPARE(rig.sounds(), QStringList { rig.sound(SoundCue::chaos) });
    QVERIFY(rig.audioOut.recordings.isEmpty());
}

void TestAppModelAlerts::lineThatNeverStartsLeavesItToTheCue_data()
{
    QTest::addColumn<bool>("answerLater");
    QTest::newRow("told at once") << false;
    QTest::newRow("told later") << true;
}

// Unlike a refused recording, these are accepted first and fail afterwards. The failure is
// reported either within the alert() call or later through answer(false), and both ways must end
// with the cue, no caption and a player that is not playing.
void TestAppModelAlerts::lineThatNeverStartsLeavesItToTheCue()
{
    QFETCH(bool, answerLater);
    ModelRig rig;
    writeVoicePack(rig.voiceFolder());
    rig.makeSettings().setVoiceMode(VoiceMode::clean);
    AppModel &model = rig.build();
    // The recordings are taken, then do not decode.
    for (const VoiceLine &each : model.voices().lines())
        rig.audioOut.undecodable << model.voices().recordingPath(each);
    rig.audioOut.answerLater = answerLater;

    model.alert(SoundCue::caught);
    if (answerLater) {
        // Nothing is known yet: no cue over a line that may still begin.
        QVERIFY(rig.audioOut.cues.isEmpty());
        // Delivers the failure, which is the moment the cue may sound.
        rig.audioOut.answer(false);
    }
    QCOMPARE(rig.sounds(), QStringList { rig.sound(SoundCue::caught) });
    QVERIFY(!model.spokenLine());
    QVERIFY(!model.voicePlayer().isPlaying());

    // The line that never sounded does not silence the next escalation.
    model.alert(SoundCue::strong);
    if (answerLater)
        rig.audioOut.answer(false);
    QCOMPARE(rig.sounds(), (QStringList { rig.sound(SoundCue::caught), rig.sound(SoundCue::strong) }));
    QVERIFY(rig.audioOut.recordings.isEmpty());

    // An answer that comes after the model is gone reaches nothing.
    model.alert(SoundCue::chaos);
    // This destroys the model, so the reference above is dead from here on and only the rig's
    // fakes are read.
    rig.model.reset();
    rig.audioOut.answer(false);
    // When told at once, caught, strong and chaos have each played their cue, which makes 3. When
    // told later, chaos was still waiting as the model went away, so the count stays at 2.
    QCOMPARE(rig.audioOut.cues.size(), answerLater ? 2 : 3);
}

// The caption waits for the recording to really begin: it is empty while the answer is pending and
// appears with answer(true).
void TestAppModelAlerts::lineThatStartsLaterShowsItsCaption()
{
    ModelRig rig;
    writeVoicePack(rig.voiceFolder());
    rig.makeSettings().setVoiceMode(VoiceMode::clean);
    AppModel &model = rig.build();
    rig.audioOut.answerLater = true;

    model.alert(SoundCue::caught);
    QVERIFY(rig.audioOut.waiting());
    QVERIFY(!model.spokenLine());
    rig.audioOut.answer(true);
    QCOMPARE(model.spokenLine(), std::optional<QString>(QStringLiteral("Back to it, %1.")));
    QVERIFY(rig.audioOut.cues.isEmpty());

    // Now it sounds, so it silences the next alert.
    model.alert(SoundCue::strong);
    // Nothing is waiting, so the second line was not even handed to the output.
    QVERIFY(!rig.audioOut.waiting());
    QVERIFY(rig.audioOut.cues.isEmpty());
}

void TestAppModelAlerts::sessionRunningOutPostsDone_data()
{
    QTest::addColumn<bool>("notifications");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
}

void TestAppModelAlerts::sessionRunningOutPostsDone()
{
    QFETCH(bool, notifications);
    ModelRig rig;
    rig.makeSettings().setNotificationsEnabled(notifications);
    AppModel &model = rig.build();
    // The spy must exist before the session starts, as it counts only signals emitted after its
    // creation.
    QSignalSpy requested(&model, &AppModel::notificationRequested);
    model.startSession(QStringLiteral("Essay"), 1, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
    // The session lasts one minute: 59 seconds leave it running, and two more bring it to 61, past
    // the end.
    rig.run(59);
    QVERIFY(rig.notifications.posted.isEmpty());
    rig.run(2);

    // The session leaves the focus phase whatever the setting says. Turning notifications off
    // suppresses the post and the signal, not the change of phase.
    QVERIFY(model.phase() != Phase::focus);
    if (notifications) {
        QCOMPARE(rig.notifications.posted.size(), 1);
        QCOMPARE(rig.notifications.posted.at(0).title, QStringLiteral("DONE."));
        QCOMPARE(requested.size(), 1);
    } else {
        QVERIFY(rig.notifications.posted.isEmpty());
        QCOMPARE(requested.size(), 0);
    }
}

void TestAppModelAlerts::breakEndingPostsBreaksOver_data()
{
    QTest::addColumn<bool>("notifications");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
}

// The prompt that the break is over appears in both rows, and only the notification depends on the
// setting.
void TestAppModelAlerts::breakEndingPostsBreaksOver()
{
    QFETCH(bool, notifications);
    ModelRig rig;
    SettingsStore &settings = rig.makeSettings();
    settings.setNotificationsEnabled(notifications);
    settings.setPersonality(Personality::supportive);
    settings.setBreakLengthMinutes(1);
    AppModel &model = rig.build();
    model.startBreak();
    // Exactly the length of the one-minute break, so the end counts as reached at second 60 and
    // not one later.
    rig.run(60);

    QVERIFY(model.breakPrompt() == BreakPrompt::breakOver());
    if (notifications) {
        QCOMPARE(rig.notifications.posted.size(), 1);
        QCOMPARE(rig.notifications.posted.at(0).title, QStringLiteral("BREAK'S OVER."));
        QVERIFY(!rig.notifications.posted.at(0).body.isEmpty());
    } else {
        QVERIFY(rig.notifications.posted.isEmpty());
    }
    // Announced once, however long the break overruns.
    rig.run(30);
    QCOMPARE(rig.notifications.posted.size(), notifications ? 1 : 0);
}

// The generated moc file is included below because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_GUILESS_MAIN(TestAppModelAlerts)
#include "TestAppModelAlerts.moc"
