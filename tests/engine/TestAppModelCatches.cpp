#include "EngineFakes.h"

#include "companion/Voice.h"
#include "companion/VoiceLibrary.h"
#include "storage/HistoryStore.h"
#include "storage/ProgressStore.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <ctime>

namespace {

// One recorded line per personality in the given tier, with a recording beside the script. The
// recordings are never decoded: the fake output only notes what it was asked to play.
void writeCatchesVoicePack(const QString &folder, const QString &tier)
{
    QJsonArray lines;
    for (const Personality personality : allCases<Personality>()) {
        const QString pack = toString(personality);
        const QString id = pack + QLatin1Char('-') + tier + QStringLiteral("-1");
        lines.append(QJsonObject { { QStringLiteral("id"), id }, { QStringLiteral("pack"), pack },
            { QStringLiteral("tier"), tier }, { QStringLiteral("text"), QStringLiteral("[claps] Spotless, %1.") } });
        QFile recording(folder + QLatin1Char('/') + id + QStringLiteral(".mp3"));
        recording.open(QIODevice::WriteOnly);
        recording.write("ID3");
    }
    QFile script(folder + QStringLiteral("/script.json"));
    script.open(QIODevice::WriteOnly);
    script.write(QJsonDocument(QJsonObject { { QStringLiteral("lines"), lines } }).toJson());
}

// The written praise lines of the default personality.
QStringList textPraises()
{
    const Voice voice { Personality::passiveAggressive, false };
    return { voice.praise(0), voice.praise(1), voice.praise(2) };
}

FocusSession cleanSession(int minutes, qint64 focused, int caught, const QDateTime &start)
{
    FocusSession session;
    session.task = QStringLiteral("Report");
    session.minutes = minutes;
    session.focusedSeconds = focused;
    session.caught = caught;
    session.startedAt = start;
    return session;
}

} // namespace

// A session on "Report" with Code in front and Slack one window away; each catch is a walk to
// Slack until the Caught card, then "Back to work".
struct CatchRig : ModelRig
{
    AppModel &start()
    {
        SettingsStore &s = makeSettings();
        s.setDistractingApps({ { QStringLiteral("slack"), QStringLiteral("Slack") } });
        s.setRelevantApps({ { QStringLiteral("code"), QStringLiteral("Code") } });
        build();
        link();
        front.activate(frontWindowInfo(1, QStringLiteral("code"), QStringLiteral("Code")));
        model->startSession(
            QStringLiteral("Report"), 0, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
        return *model;
    }
    void catchOnce()
    {
        front.activate(frontWindowInfo(2, QStringLiteral("slack"), QStringLiteral("Slack")));
        for (int i = 0; i < 200 && !model->intervention(); ++i)
            run(1);
        QVERIFY(model->intervention() == InterventionKind::caught);
    }
    void backToWork()
    {
        model->backToWork();
        front.activate(frontWindowInfo(1, QStringLiteral("code"), QStringLiteral("Code")));
        run(1);
    }
};

class TestAppModelCatches : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void stakesAtTheLimitsMultiples();
    void stakeLineOffWithoutStakes();
    void memoryRemark_data();
    void memoryRemark();
    void payingADebt_data();
    void payingADebt();
    void praiseWhenEarned_data();
    void praiseWhenEarned();
    void praiseSpokenOrWritten_data();
    void praiseSpokenOrWritten();
    void lateAnswerAfterTheNextStartIsIgnored();
    void trophiesOffKeepTheUnlocksAndStillPraise();
};

void TestAppModelCatches::initTestCase()
{
    // Day keys and the hour rules read local time; every run uses the same zone.
    qputenv("TZ", "UTC");
    tzset();
}

void TestAppModelCatches::stakesAtTheLimitsMultiples()
{
    CatchRig rig;
    SettingsStore &settings = rig.makeSettings();
    settings.setStoredStakes(true);
    settings.setStakeLimit(3);
    settings.setStakeForfeit(QStringLiteral("a cold shower"));
    AppModel &model = rig.start();
    QVERIFY(!model.stakeLine());

    // Debts after each of six catches, and the card's line on each.
    const QList<int> debts { 0, 0, 1, 1, 1, 2 };
    const QStringList lines { QString(), QStringLiteral("One more and you owe a cold shower."),
        QStringLiteral("That's 3. You owe yourself a cold shower."), QString(),
        QStringLiteral("One more and you owe a cold shower."),
        QStringLiteral("That's 6. You owe yourself a cold shower.") };
    for (int n = 0; n < 6; ++n) {
        rig.catchOnce();
        QCOMPARE(model.history().today().caught, qint64(n + 1));
        QCOMPARE(model.progress().file().debts.size(), debts.at(n));
        QCOMPARE(model.stakeLine().value_or(QString()), lines.at(n));
        rig.backToWork();
    }
    const Debt last = model.progress().file().debts.last();
    QCOMPARE(last.catches, qint64(6));
    QCOMPARE(last.forfeit, QStringLiteral("a cold shower"));
    QCOMPARE(last.day, QStringLiteral("2026-03-09"));

    // The same day and count again owes nothing more.
    model.noteCatch();
    QCOMPARE(model.progress().file().debts.size(), 2);
}

void TestAppModelCatches::stakeLineOffWithoutStakes()
{
    CatchRig rig;
    rig.makeSettings().setStakeLimit(1);
    AppModel &model = rig.start();
    rig.catchOnce();
    QVERIFY(!model.stakeLine());
    QVERIFY(model.progress().file().debts.isEmpty());
}

void TestAppModelCatches::memoryRemark_data()
{
    QTest::addColumn<bool>("trophies");
    QTest::addColumn<bool>("remember");
    QTest::addColumn<qint64>("streak");
    QTest::addColumn<QStringList>("remarks"); // after each catch; empty: none

    const QString ended = QStringLiteral("That ends a 4-session clean streak.");
    QTest::newRow("lost streak, memory off") << true << false << qint64(4) << QStringList { ended, QString() };
    QTest::newRow("streak of 3") << true << false << qint64(3)
                                 << QStringList { QStringLiteral("That ends a 3-session clean streak."), QString() };
    QTest::newRow("streak of 2") << true << false << qint64(2) << QStringList { QString(), QString() };
    QTest::newRow("trophies off") << false << false << qint64(4) << QStringList { QString(), QString() };
    QTest::newRow("memory on, no streak")
        << true << true << qint64(0) << QStringList { QString(), QStringLiteral("Second Slack today.") };
    QTest::newRow("memory on, lost streak")
        << true << true << qint64(4) << QStringList { ended, QStringLiteral("Second Slack today.") };
    QTest::newRow("nothing on") << false << false << qint64(0) << QStringList { QString(), QString() };
}

void TestAppModelCatches::memoryRemark()
{
    QFETCH(bool, trophies);
    QFETCH(bool, remember);
    QFETCH(qint64, streak);
    QFETCH(QStringList, remarks);
    CatchRig rig;
    SettingsStore &settings = rig.makeSettings();
    settings.setStoredAchievements(trophies);
    settings.setStoredRememberThings(remember);
    AppModel &model = rig.start();
    ProgressFile progress;
    progress.streak = streak;
    model.progress().setFile(progress);

    for (const QString &remark : remarks) {
        // A remark of the last catch never lingers onto the next.
        model.setMemoryLine(QStringLiteral("left over"));
        rig.catchOnce();
        QCOMPARE(model.memoryLine().value_or(QString()), remark);
        rig.backToWork();
    }
    // The streak is only read here; the session's end resets it.
    QCOMPARE(model.progress().file().streak, streak);
}

void TestAppModelCatches::payingADebt_data()
{
    QTest::addColumn<bool>("trophies");
    QTest::addColumn<QString>("phase");
    QTest::addColumn<bool>("listed"); // in newUnlocks
    QTest::addColumn<bool>("nudged"); // as an achievement card

    QTest::newRow("idle") << true << "idle" << true << false;
    QTest::newRow("on a break") << true << "rest" << false << true;
    QTest::newRow("trophies off") << false << "idle" << false << false;
}

void TestAppModelCatches::payingADebt()
{
    QFETCH(bool, trophies);
    QFETCH(QString, phase);
    QFETCH(bool, listed);
    QFETCH(bool, nudged);
    ModelRig rig;
    rig.makeSettings().setStoredAchievements(trophies);
    AppModel &model = rig.build();
    model.progress().noteCatch(3, 3, QStringLiteral("20 push-ups"), QStringLiteral("2026-03-09"));
    model.progress().noteCatch(6, 3, QStringLiteral("20 push-ups"), QStringLiteral("2026-03-09"));
    if (phase == QLatin1String("rest"))
        model.startBreak();

    const QList<Debt> debts = model.progress().file().debts;
    model.payDebt(debts.at(0));
    QCOMPARE(model.progress().unpaid().size(), 1);
    QCOMPARE(model.progress().isUnlocked(QStringLiteral("paidUp")), trophies);
    QCOMPARE(model.newUnlocks().size(), listed ? 1 : 0);
    QCOMPARE(model.nudge().has_value(), nudged);
    if (nudged)
        QVERIFY(*model.nudge() == NudgeKind::achievement(QStringLiteral("paidUp"), std::nullopt));

    // Only the first payment ever is news.
    model.dismissNudge();
    model.payDebt(debts.at(1));
    QVERIFY(model.progress().unpaid().isEmpty());
    QCOMPARE(model.newUnlocks().size(), listed ? 1 : 0);
    QVERIFY(!model.nudge());
}

void TestAppModelCatches::praiseWhenEarned_data()
{
    QTest::addColumn<bool>("praise");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<qint64>("focused");
    QTest::addColumn<int>("caught");
    QTest::addColumn<bool>("finished");
    QTest::addColumn<bool>("praised");

    QTest::newRow("finished clean") << true << 25 << qint64(100) << 0 << true << true;
    QTest::newRow("open, ended after ten minutes") << true << 0 << qint64(600) << 0 << false << true;
    QTest::newRow("timed, ended after ten minutes") << true << 25 << qint64(600) << 0 << false << true;
    QTest::newRow("ended a second short") << true << 25 << qint64(599) << 0 << false << false;
    QTest::newRow("caught once") << true << 25 << qint64(1500) << 1 << true << false;
    QTest::newRow("praise off") << false << 25 << qint64(1500) << 0 << true << false;
}

void TestAppModelCatches::praiseWhenEarned()
{
    QFETCH(bool, praise);
    QFETCH(int, minutes);
    QFETCH(qint64, focused);
    QFETCH(int, caught);
    QFETCH(bool, finished);
    QFETCH(bool, praised);
    ModelRig rig;
    rig.makeSettings().setStoredPraise(praise);
    AppModel &model = rig.build();
    model.setPraiseLine(QStringLiteral("from the last session"));
    model.setPraiseSpoken(true);

    model.sessionEnded(cleanSession(minutes, focused, caught, rig.clock.now().addSecs(-1500)), finished);
    if (praised)
        QVERIFY2(textPraises().contains(model.praiseLine().value_or(QString())), qPrintable(*model.praiseLine()));
    else
        QVERIFY(!model.praiseLine());
    QVERIFY(!model.praiseSpoken());
    QVERIFY(rig.audioOut.recordings.isEmpty());
}

void TestAppModelCatches::praiseSpokenOrWritten_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("tier"); // of the pack written
    QTest::addColumn<bool>("microphone");
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<QString>("failure"); // "", "unplayable" (fails at once), "undecodable" (never begins)
    QTest::addColumn<bool>("later"); // the output answers later
    QTest::addColumn<bool>("spoken");

    QTest::newRow("spoken") << "clean"
                            << "praise" << false << true << "" << false << true;
    QTest::newRow("begins later") << "clean"
                                  << "praise" << false << true << "" << true << true;
    QTest::newRow("voice off") << "off"
                               << "praise" << false << true << "" << false << false;
    QTest::newRow("on a call") << "clean"
                               << "praise" << true << true << "" << false << false;
    QTest::newRow("call, quiet off") << "clean"
                                     << "praise" << true << false << "" << false << true;
    QTest::newRow("no praise recorded") << "clean"
                                        << "clean" << false << true << "" << false << false;
    QTest::newRow("cannot play") << "clean"
                                 << "praise" << false << true << "unplayable" << false << false;
    QTest::newRow("never begins") << "clean"
                                  << "praise" << false << true << "undecodable" << false << false;
    QTest::newRow("never begins, told later") << "clean"
                                              << "praise" << false << true << "undecodable" << true << false;
}

void TestAppModelCatches::praiseSpokenOrWritten()
{
    QFETCH(QString, mode);
    QFETCH(QString, tier);
    QFETCH(bool, microphone);
    QFETCH(bool, quiet);
    QFETCH(QString, failure);
    QFETCH(bool, later);
    QFETCH(bool, spoken);
    ModelRig rig;
    writeCatchesVoicePack(rig.voiceFolder(), tier);
    SettingsStore &settings = rig.makeSettings();
    settings.setStoredPraise(true);
    settings.setVoiceMode(*fromString<VoiceMode>(mode));
    settings.setQuietDuringCalls(quiet);
    rig.media.microphone = microphone;
    AppModel &model = rig.build();
    for (const VoiceLine &line : model.voices().lines()) {
        if (failure == QLatin1String("unplayable"))
            rig.audioOut.unplayable << model.voices().recordingPath(line);
        else if (failure == QLatin1String("undecodable"))
            rig.audioOut.undecodable << model.voices().recordingPath(line);
    }
    rig.audioOut.answerLater = later;
    // Views redraw on the line's change: the flag must already say how the line came.
    std::optional<bool> spokenWhenAnnounced;
    connect(&model, &AppModel::praiseLineChanged, this, [&] {
        if (model.praiseLine())
            spokenWhenAnnounced = model.praiseSpoken();
    });

    model.sessionEnded(cleanSession(25, 1500, 0, rig.clock.now().addSecs(-1500)), true);
    if (later) {
        // Until the output tells, nothing is claimed to have been said.
        QVERIFY(rig.audioOut.waiting());
        QVERIFY(!model.praiseLine());
        rig.audioOut.answer(failure.isEmpty());
    }
    QCOMPARE(spokenWhenAnnounced, std::optional<bool>(spoken));
    if (spoken) {
        QCOMPARE(model.praiseLine(), std::optional<QString>(QStringLiteral("Spotless, %1.")));
        QVERIFY(model.praiseSpoken());
        QCOMPARE(rig.audioOut.recordings.size(), 1);
        QVERIFY(rig.audioOut.recordings.at(0).file.endsWith(QStringLiteral("passiveAggressive-praise-1.mp3")));
    } else {
        QVERIFY2(textPraises().contains(model.praiseLine().value_or(QString())),
            qPrintable(model.praiseLine().value_or(QStringLiteral("none"))));
        QVERIFY(!model.praiseSpoken());
        QVERIFY(rig.audioOut.recordings.isEmpty());
    }
}

void TestAppModelCatches::lateAnswerAfterTheNextStartIsIgnored()
{
    ModelRig rig;
    writeCatchesVoicePack(rig.voiceFolder(), QStringLiteral("praise"));
    SettingsStore &settings = rig.makeSettings();
    settings.setStoredPraise(true);
    settings.setVoiceMode(VoiceMode::clean);
    AppModel &model = rig.build();
    rig.audioOut.answerLater = true;

    model.sessionEnded(cleanSession(25, 1500, 0, rig.clock.now().addSecs(-1500)), true);
    model.startSession(QStringLiteral("Next"), 25, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
    // The line never began, but the written praise belongs to a screen that is gone.
    rig.audioOut.answer(false);
    QVERIFY(!model.praiseLine());
    QVERIFY(!model.praiseSpoken());
}

void TestAppModelCatches::trophiesOffKeepTheUnlocksAndStillPraise()
{
    ModelRig rig;
    rig.makeSettings().setStoredPraise(true);
    AppModel &model = rig.build();
    const QList<Unlock> earlier { Unlock { QStringLiteral("first"), rig.clock.now(), std::nullopt } };
    model.setNewUnlocks(earlier);

    model.sessionEnded(cleanSession(25, 1500, 0, rig.clock.now().addSecs(-1500)), true);
    QCOMPARE(model.newUnlocks(), earlier);
    QVERIFY(model.progress().file().unlocked.isEmpty());
    QVERIFY(textPraises().contains(model.praiseLine().value_or(QString())));

    // With trophies on the session's own unlocks replace the list.
    rig.settings->setStoredAchievements(true);
    model.sessionEnded(cleanSession(25, 1500, 0, rig.clock.now().addSecs(-1500)), true);
    QStringList ids;
    for (const Unlock &unlock : model.newUnlocks())
        ids << unlock.id;
    QCOMPARE(ids, (QStringList { QStringLiteral("first"), QStringLiteral("clean") }));
}

QTEST_GUILESS_MAIN(TestAppModelCatches)
#include "TestAppModelCatches.moc"
