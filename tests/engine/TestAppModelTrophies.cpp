/*
 * Checks how the app model awards the trophies boomerang, rabbitHole, research and jarZero, and
 * when it tells the user about them. Some tests hand the model a finished episode, a batch of
 * unlocks or a count directly; others play windows past it second by second through TrophyRig and
 * the fake clock. Awards are read back from the stored progress, announcements from the model's
 * nudge or its list of new unlocks. TrophyRig makes the settings first and builds the model only
 * in start(), so a test can still change a setting in between.
 */
#include "EngineFakes.h"

#include "storage/ProgressStore.h"

#include <QTest>
#include <QThread>

#include <ctime>

namespace {

Unlock unlock(const char *id, const QDateTime &at)
{
    return Unlock { QString::fromLatin1(id), at, std::nullopt };
}

// Keeps order and duplicates, so comparing the result with an expected list also checks the
// sequence and that no trophy came twice.
QStringList ids(const QList<Unlock> &unlocks)
{
    QStringList list;
    for (const Unlock &each : unlocks)
        list << each.id;
    return list;
}

} // namespace

// A session with Code as work; "Reddit", "Slack" and a video app are distractions by their
// application, and "Files" is neither.
struct TrophyRig : ModelRig
{
    // The video app's display name can vary because the research trophy's detail quotes it;
    // researchDetail() passes names such as Twitch or Reddit while the app's id stays "video".
    TrophyRig(const QString &videoName = QStringLiteral("YouTube"))
        : video(videoName)
    {
        SettingsStore &s = makeSettings();
        s.setStoredAchievements(true);
        s.setDistractingApps({ { QStringLiteral("reddit"), QStringLiteral("Reddit") },
            { QStringLiteral("slack"), QStringLiteral("Slack") }, { QStringLiteral("video"), video } });
        s.setRelevantApps({ { QStringLiteral("code"), QStringLiteral("Code") } });
    }
    // Code goes in front before the session starts, so the session opens on work and the first
    // distraction is the one the test shows itself.
    AppModel &start(const QString &task)
    {
        build();
        link();
        show(QStringLiteral("code"));
        model->startSession(task, 0, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
        return *model;
    }
    // Puts a window in front by a short name.
    void show(const QString &what, const QString &title = QString())
    {
        if (what == QLatin1String("code"))
            front.activate(frontWindowInfo(1, QStringLiteral("code"), QStringLiteral("Code")));
        else if (what == QLatin1String("reddit"))
            front.activate(frontWindowInfo(2, QStringLiteral("reddit"), QStringLiteral("Reddit")));
        else if (what == QLatin1String("slack"))
            front.activate(frontWindowInfo(3, QStringLiteral("slack"), QStringLiteral("Slack")));
        else if (what == QLatin1String("files"))
            front.activate(frontWindowInfo(4, QStringLiteral("files"), QStringLiteral("Files")));
        else
            front.activate(frontWindowInfo(5, QStringLiteral("video"), video, title));
    }
    QString video;
};

class TestAppModelTrophies : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void celebrate_data();
    void celebrate();
    void episodeTrophies_data();
    void episodeTrophies();
    void rabbitHoleClimbedOutOf();
    void boomerangAfterTheCard_data();
    void boomerangAfterTheCard();
    void research_data();
    void research();
    void researchDetail_data();
    void researchDetail();
    void jarZero_data();
    void jarZero();
};

void TestAppModelTrophies::initTestCase()
{
    // Day keys and the hour rules read local time; every run uses the same zone.
    qputenv("TZ", "UTC");
    tzset();
}

// Idle and the completion screen take the unlocks onto the list without a card; a session or a
// break shows a card for the first one and leaves the list alone. With a nudge or an intervention
// card already up, the batch goes neither way: the list stays at "first" and no card is added.
void TestAppModelTrophies::celebrate_data()
{
    QTest::addColumn<QString>("phase");
    QTest::addColumn<QString>("blocker"); // "", "nudge" or "card"
    QTest::addColumn<QStringList>("listed"); // newUnlocks afterwards
    QTest::addColumn<QString>("announced"); // the achievement card's trophy; empty: none

    const QStringList earlier { QStringLiteral("first") };
    const QStringList all { QStringLiteral("first"), QStringLiteral("boomerang"), QStringLiteral("rabbitHole"),
        QStringLiteral("research") };
    QTest::newRow("idle") << "idle"
                          << "" << all << "";
    QTest::newRow("completion screen") << "complete"
                                       << "" << all << "";
    QTest::newRow("session") << "focus"
                             << "" << earlier << "boomerang";
    QTest::newRow("break") << "rest"
                           << "" << earlier << "boomerang";
    QTest::newRow("session, nudge up") << "focus"
                                       << "nudge" << earlier << "";
    QTest::newRow("session, card up") << "focus"
                                      << "card" << earlier << "";
}

void TestAppModelTrophies::celebrate()
{
    QFETCH(QString, phase);
    QFETCH(QString, blocker);
    QFETCH(QStringList, listed);
    QFETCH(QString, announced);
    ModelRig rig;
    AppModel &model = rig.build();
    rig.link();
    const QDateTime now = rig.clock.now();
    model.setPhase(*fromString<Phase>(phase));
    model.setNewUnlocks({ unlock("first", now) });
    if (blocker == QLatin1String("nudge"))
        model.showNudge(NudgeKind::stuck(6));
    else if (blocker == QLatin1String("card"))
        model.present(InterventionKind::caught);
    // Showing a blocker may itself have reached the panels; with the record emptied, any showNudge
    // found below comes from celebrate().
    rig.panels.calls.clear();

    // Of the three unlocks only this one has a detail, so a card that mixed them up would be
    // noticed: the expected card is boomerang's, with no detail.
    Unlock rabbit = unlock("rabbitHole", now);
    rabbit.detail = QStringLiteral("Went 4m down a Slack rabbit hole and came back on your own.");
    model.celebrate({ unlock("boomerang", now), rabbit, unlock("research", now) });
    QCOMPARE(ids(model.newUnlocks()), listed);
    if (announced.isEmpty()) {
        // These two lines read as implications: a stuck nudge that was up is still the same one,
        // and where none was up none has appeared.
        QVERIFY(blocker != QLatin1String("nudge") || *model.nudge() == NudgeKind::stuck(6));
        QVERIFY(blocker == QLatin1String("nudge") || !model.nudge());
        QVERIFY(!rig.panels.calls.contains(QStringLiteral("showNudge")));
    } else {
        QVERIFY(*model.nudge() == NudgeKind::achievement(announced, std::nullopt));
        QCOMPARE(rig.panels.calls, QStringList { QStringLiteral("showNudge") });
    }

    // Nothing to celebrate changes nothing.
    model.celebrate({});
    QCOMPARE(ids(model.newUnlocks()), listed);
}

// Boomerang asks for a return at most 10 s after the catch, and claiming relevance does not count
// as one. RabbitHole asks for at least 180 distracted seconds and a return on the user's own; an
// episode that was caught can still earn it. So 300 seconds ended by backToWork earn nothing,
// while 200 seconds with a catch 3 s before the return earn both, boomerang first.
void TestAppModelTrophies::episodeTrophies_data()
{
    QTest::addColumn<bool>("trophies");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("distracted");
    QTest::addColumn<int>("caughtAgo"); // seconds before the recovery; -1: never caught
    QTest::addColumn<QStringList>("earned");

    const QStringList none;
    const QStringList boomerang { QStringLiteral("boomerang") };
    const QStringList rabbitHole { QStringLiteral("rabbitHole") };
    QTest::newRow("back 8 s after the catch") << true << "backToWork" << 50 << 8 << boomerang;
    QTest::newRow("back 10 s after the catch") << true << "backToWork" << 50 << 10 << boomerang;
    QTest::newRow("back 11 s after the catch") << true << "backToWork" << 50 << 11 << none;
    QTest::newRow("claimed relevant within 10 s") << true << "claimedRelevant" << 50 << 5 << none;
    QTest::newRow("away on their own within 10 s") << true << "onTheirOwn" << 50 << 5 << boomerang;
    QTest::newRow("three minutes, on their own") << true << "onTheirOwn" << 180 << -1 << rabbitHole;
    QTest::newRow("a second short") << true << "onTheirOwn" << 179 << -1 << none;
    QTest::newRow("three minutes, back to work") << true << "backToWork" << 300 << -1 << none;
    QTest::newRow("three minutes, claimed relevant") << true << "claimedRelevant" << 300 << -1 << none;
    QTest::newRow("both at once") << true << "onTheirOwn" << 200 << 3
                                  << QStringList { QStringLiteral("boomerang"), QStringLiteral("rabbitHole") };
    QTest::newRow("trophies off") << false << "onTheirOwn" << 200 << 3 << none;
}

void TestAppModelTrophies::episodeTrophies()
{
    QFETCH(bool, trophies);
    QFETCH(QString, kind);
    QFETCH(int, distracted);
    QFETCH(int, caughtAgo);
    QFETCH(QStringList, earned);
    ModelRig rig;
    rig.makeSettings().setStoredAchievements(trophies);
    AppModel &model = rig.build();
    model.setLastDistractionLabel(QStringLiteral("Slack"));
    DriftEpisode episode;
    // The episode begins 20 s earlier than the distracted time alone would put it, so its length
    // and its distracted seconds differ. In the row "a second short" it started 199 s ago with 179
    // distracted seconds; judged by length it would pass the 180 and earn rabbitHole.
    episode.startedAt = rig.clock.now().addSecs(-distracted - 20);
    episode.distractedSeconds = distracted;
    episode.peak = caughtAgo >= 0 ? DriftLevel::caught : DriftLevel::drifting;
    if (caughtAgo >= 0)
        episode.caughtAt = rig.clock.now().addSecs(-caughtAgo);

    model.record(episode, *fromString<RecoveryKind>(kind));
    const QList<Unlock> unlocked = model.progress().file().unlocked;
    QCOMPARE(ids(unlocked), earned);
    for (const Unlock &each : unlocked) {
        QCOMPARE(each.at, rig.clock.now());
        // The name comes from the last distraction label set above. Both 180 and 200 seconds read
        // as 3m, since the minutes are whole ones.
        if (each.id == QLatin1String("rabbitHole"))
            QCOMPARE(*each.detail, QStringLiteral("Went 3m down a Slack rabbit hole and came back on your own."));
        else
            QVERIFY(!each.detail);
    }
    // Announced a moment later, while idle onto the list.
    QVERIFY(model.newUnlocks().isEmpty());
    if (!earned.isEmpty())
        QTRY_COMPARE(ids(model.newUnlocks()), earned);
}

void TestAppModelTrophies::rabbitHoleClimbedOutOf()
{
    TrophyRig rig;
    // The catch is far off, so three minutes on Reddit draw no card.
    rig.makeSettings().setInterventionDelay(600);
    AppModel &model = rig.start(QStringLiteral("Report"));
    rig.show(QStringLiteral("reddit"));
    rig.run(200);
    QVERIFY(!model.intervention());
    QVERIFY(model.driftLevel() != DriftLevel::focused);

    rig.show(QStringLiteral("code"));
    // The level need not drop at once when Code comes to the front, so this goes on a second at a
    // time until the model calls the user focused. The limit of 60 turns a model that never gets
    // there into a failed check below instead of an endless loop.
    for (int i = 0; i < 60 && model.driftLevel() != DriftLevel::focused; ++i)
        rig.run(1);
    QVERIFY(model.driftLevel() == DriftLevel::focused);
    const QString detail = QStringLiteral("Went 3m down a Reddit rabbit hole and came back on your own.");
    QCOMPARE(model.progress().unlockFor(QStringLiteral("rabbitHole"))->detail, std::optional<QString>(detail));
    // The card comes 0.6 s after the return, not with it.
    QVERIFY(!model.nudge());
    // The delay runs on the event loop in real time: the rig's clock is not moved here, and
    // waiting alone brings the card.
    QTRY_VERIFY(model.nudge());
    QVERIFY(*model.nudge() == NudgeKind::achievement(QStringLiteral("rabbitHole"), detail));
    QCOMPARE(model.shownNudge().detail, std::optional<QString>(detail));
}

// 8 s and 11 s lie on either side of the 10 s limit; the limit itself is a row of
// episodeTrophies_data().
void TestAppModelTrophies::boomerangAfterTheCard_data()
{
    QTest::addColumn<int>("wait");
    QTest::addColumn<bool>("earned");
    QTest::newRow("8 s") << 8 << true;
    QTest::newRow("11 s") << 11 << false;
}

void TestAppModelTrophies::boomerangAfterTheCard()
{
    QFETCH(int, wait);
    QFETCH(bool, earned);
    TrophyRig rig;
    AppModel &model = rig.start(QStringLiteral("Report"));
    rig.show(QStringLiteral("slack"));
    // Waits for the card instead of assuming when the catch comes, so the seconds in wait are
    // counted from the catch and not from the move to Slack.
    for (int i = 0; i < 100 && !model.intervention(); ++i)
        rig.run(1);
    QVERIFY(model.intervention() == InterventionKind::caught);

    rig.run(wait);
    model.backToWork();
    QCOMPARE(model.progress().isUnlocked(QStringLiteral("boomerang")), earned);
    // The card went with the return, so the news has room to show.
    if (earned) {
        QTRY_VERIFY(model.nudge());
        QVERIFY(*model.nudge() == NudgeKind::achievement(QStringLiteral("boomerang"), std::nullopt));
    } else {
        // Longer than the news waits to show, with the event loop held; its next pass would
        // show it.
        QThread::msleep(800);
        QCoreApplication::processEvents();
        QVERIFY(!model.nudge());
    }
}

// Research needs 60 s in all on a distracting window whose title holds a word of the task, and
// then a return to work. Seconds add up across visits: 59 and 1 with Code between them are enough,
// as are 40 and 20 around a neutral window. Slack in between clears the count, so the 50 are lost
// and the 30 after it are what is left.
void TestAppModelTrophies::research_data()
{
    QTest::addColumn<bool>("trophies");
    QTest::addColumn<QStringList>("steps"); // "<window>:<seconds>", "idle", "active", "allow"
    QTest::addColumn<bool>("earned");
    QTest::addColumn<int>("left"); // research seconds kept afterwards; -1: none

    QTest::newRow("a minute") << true << QStringList { "esp:60", "code:1" } << true << -1;
    QTest::newRow("59 s") << true << QStringList { "esp:59", "code:3" } << false << 59;
    QTest::newRow("carried over") << true << QStringList { "esp:59", "code:5", "esp:1", "code:1" } << true << -1;
    QTest::newRow("neutral keeps it") << true << QStringList { "esp:40", "files:10", "esp:20", "code:1" } << true << -1;
    QTest::newRow("a distraction resets it")
        << true << QStringList { "esp:50", "slack:3", "esp:30", "code:1" } << false << 30;
    // The video app is allowed for this session, yet its title shares no word with the task, so 90
    // s on it count for nothing.
    QTest::newRow("no task word in the title") << true << QStringList { "allow", "cats:90", "code:1" } << false << -1;
    QTest::newRow("idle") << true << QStringList { "idle", "esp:90", "active", "code:1" } << false << -1;
    QTest::newRow("trophies off") << false << QStringList { "esp:90", "code:1" } << false << -1;
}

void TestAppModelTrophies::research()
{
    QFETCH(bool, trophies);
    QFETCH(QStringList, steps);
    QFETCH(bool, earned);
    QFETCH(int, left);
    TrophyRig rig;
    rig.makeSettings().setStoredAchievements(trophies);
    AppModel &model = rig.start(QStringLiteral("Flash the ESP32 firmware"));

    for (const QString &step : steps) {
        const QString what = step.section(QLatin1Char(':'), 0, 0);
        // "esp:60" splits into "esp" and 60. A step without a colon, such as "idle", gives an
        // empty second part, which toInt() turns into 0 and which its branch does not use.
        const int seconds = step.section(QLatin1Char(':'), 1, 1).toInt();
        if (what == QLatin1String("idle")) {
            rig.idle.sinceInput = 300;
        } else if (what == QLatin1String("active")) {
            rig.idle.sinceInput = 0;
        } else if (what == QLatin1String("allow")) {
            FocusSession session = *model.session();
            session.allowed.insert(QStringLiteral("app:video"));
            model.setSession(session);
        } else {
            if (what == QLatin1String("esp"))
                rig.show(QStringLiteral("video"), QStringLiteral("Esp32 deep sleep explained"));
            else if (what == QLatin1String("cats"))
                rig.show(QStringLiteral("video"), QStringLiteral("Cats being cats"));
            else
                rig.show(what);
            rig.run(seconds);
        }
    }
    const auto trophy = model.progress().unlockFor(QStringLiteral("research"));
    QCOMPARE(trophy.has_value(), earned);
    if (earned) {
        // The word as the task writes it, the site's label, and a video for a video site.
        QCOMPARE(
            trophy->detail, std::optional<QString>(QStringLiteral("Went into an ESP32 YouTube video and came back.")));
        // Every row that earns the trophy ends with one second on Code, so the award has to fall
        // in that last tick.
        QCOMPARE(trophy->at, model.now());
        // No waiting here, unlike for boomerang and rabbitHole: the card is up as soon as the tick
        // that earned the trophy is over.
        QVERIFY(*model.nudge() == NudgeKind::achievement(QStringLiteral("research"), trophy->detail));
    }
    QCOMPARE(model.research() ? int(model.research()->seconds) : -1, left);
}

// The detail takes the matching word as the task spells it, the app's name, and "video" for a
// video site or "rabbit hole" otherwise. The article goes by the word's first letter, hence "an
// octopus" and "an Unity".
void TestAppModelTrophies::researchDetail_data()
{
    QTest::addColumn<QString>("task");
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("detail");

    QTest::newRow("a video site") << "Kotlin coroutines"
                                  << "Twitch"
                                  << "Live: kotlin from scratch"
                                  << "Went into a Kotlin Twitch video and came back.";
    QTest::newRow("Netflix") << "Documentary notes on octopus"
                             << "Netflix"
                             << "My Octopus Teacher"
                             << "Went into an octopus Netflix video and came back.";
    QTest::newRow("not a video site") << "Unity shaders"
                                      << "Reddit"
                                      << "r/unity3d: shaders help"
                                      << "Went into an Unity Reddit rabbit hole and came back.";
    QTest::newRow("a name that is nearly a video site") << "Tune the ESP32"
                                                        << "Youtube"
                                                        << "esp32 tips"
                                                        << "Went into an ESP32 Youtube rabbit hole and came back.";
    // The title has INDEXES first, but the task's order decides, so Sqlite is named.
    QTest::newRow("the task's first matching word") << "Sqlite indexes and sqlite joins"
                                                    << "YouTube"
                                                    << "INDEXES in SQLITE"
                                                    << "Went into a Sqlite YouTube video and came back.";
}

void TestAppModelTrophies::researchDetail()
{
    QFETCH(QString, task);
    QFETCH(QString, site);
    QFETCH(QString, title);
    QFETCH(QString, detail);
    TrophyRig rig(site);
    AppModel &model = rig.start(task);
    rig.show(QStringLiteral("video"), title);
    rig.run(60);
    rig.show(QStringLiteral("code"));
    rig.run(1);
    const auto trophy = model.progress().unlockFor(QStringLiteral("research"));
    QVERIFY(trophy);
    QCOMPARE(trophy->detail.value_or(QString()), detail);
}

// The jar must fall from at least 3 open items to none in a single change. In 3 to 1 to 0 the last
// change starts from 1, so nothing is earned.
void TestAppModelTrophies::jarZero_data()
{
    QTest::addColumn<bool>("trophies");
    QTest::addColumn<QList<int>>("counts"); // open items: the first as last seen, then each change
    QTest::addColumn<bool>("earned");

    QTest::newRow("3 to 0") << true << QList<int> { 3, 0 } << true;
    QTest::newRow("5 to 0") << true << QList<int> { 5, 0 } << true;
    QTest::newRow("2 to 0") << true << QList<int> { 2, 0 } << false;
    QTest::newRow("3 to 1 to 0") << true << QList<int> { 3, 1, 0 } << false;
    QTest::newRow("trophies off") << false << QList<int> { 3, 0 } << false;
}

void TestAppModelTrophies::jarZero()
{
    QFETCH(bool, trophies);
    QFETCH(QList<int>, counts);
    QFETCH(bool, earned);
    ModelRig rig;
    rig.makeSettings().setStoredAchievements(trophies);
    AppModel &model = rig.build();
    // Sets where the count stands without reporting a change, so the first jarChanged() has
    // something to compare with.
    model.setJarOpenCount(counts.first());
    for (const int open : counts.mid(1)) {
        model.jarChanged(open);
        QCOMPARE(model.jarOpenCount(), open);
    }
    QCOMPARE(model.progress().isUnlocked(QStringLiteral("jarZero")), earned);
    QCOMPARE(ids(model.newUnlocks()), earned ? QStringList { QStringLiteral("jarZero") } : QStringList());
}

QTEST_GUILESS_MAIN(TestAppModelTrophies)
#include "TestAppModelTrophies.moc"
