/*
 * Checks what AppModel derives for display: drift thresholds, timer texts, the face, the current
 * label, the classifier, the worn accessory and the moods of buddies. The test functions build
 * their own ModelRig, so no settings, clock or history leak from one to the next. State is put in
 * directly through setters on the settings, the model and its stores, and the derived value is
 * read back without playing a session through. Where time matters the order counts: the rig's
 * clock is set first, and the model takes it up through tick() or setNow() before the value is
 * read.
 */
#include "EngineFakes.h"

#include "sensing/Domains.h"
#include "storage/HistoryStore.h"
#include "storage/ProgressStore.h"

#include <QTest>

namespace {

// A fixed instant in UTC, so that adding milliseconds to it gives the same elapsed time on any
// machine, with no daylight saving jump in between.
const QDateTime start(QDate(2026, 3, 9), QTime(9, 0), Qt::UTC);

// Turns an optional into text, so that an absent value can be compared with the word "none" in a
// table column and a mismatch prints something readable.
QString name(const std::optional<double> &value)
{
    return value ? QString::number(*value) : QStringLiteral("none");
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data is not a test itself: it fills
// the table for the slot of the same name, which then runs once per row.
class TestAppModelDisplay : public QObject
{
    Q_OBJECT

private slots:
    void thresholds_data();
    void thresholds();
    void timerText_data();
    void timerText();
    void baseMood_data();
    void baseMood();
    void livelyMood_data();
    void livelyMood();
    void currentLabelAndIncidents();
    void classifierFromTheLists();
    void thresholdsFollowTheirSettings();
    void equippedAccessory_data();
    void equippedAccessory();
    void noBuddyMoodsOutsideARoom();
    void buddyMoods_data();
    void buddyMoods();
};

// The numbers fit one factor of 1.6 - 1.1 * nag applied to both delays. At 0.5 that is 1.05, so 12
// becomes 12.6 and 40 becomes 42. Drifting lies halfway between the two, (12.6 + 42) / 2 = 27.3,
// and intervention is twice caught, 84.
void TestAppModelDisplay::thresholds_data()
{
    QTest::addColumn<double>("nag");
    QTest::addColumn<double>("suspiciousDelay");
    QTest::addColumn<double>("interventionDelay");
    QTest::addColumn<bool>("chaos");
    QTest::addColumn<QList<double>>("expected"); // suspicious, drifting, caught, intervention
    // Text instead of a number, since the chaos threshold may be absent and one column has to
    // carry both cases.
    QTest::addColumn<QString>("expectedChaos");

    QTest::newRow("defaults") << 0.5 << 12.0 << 40.0 << false << QList<double> { 12.6, 27.3, 42, 84 } << "none";
    QTest::newRow("gentlest") << 0.0 << 12.0 << 40.0 << false << QList<double> { 19.2, 41.6, 64, 128 } << "none";
    // Chaos mode adds a fifth step at three times caught, 3 * 64 = 192, and leaves the other four
    // as they were in the row above.
    QTest::newRow("gentlest, chaos") << 0.0 << 12.0 << 40.0 << true << QList<double> { 19.2, 41.6, 64, 128 } << "192";
    QTest::newRow("harshest") << 1.0 << 12.0 << 40.0 << false << QList<double> { 6, 13, 20, 40 } << "none";
    QTest::newRow("harshest, chaos") << 1.0 << 12.0 << 40.0 << true << QList<double> { 6, 13, 20, 40 } << "60";
    // Scaling alone would put caught at 20 * 1.05 = 21, ahead of suspicious at 31.5. The ladder
    // must keep its order, so caught is expected at 36.5, 5 above suspicious, with drifting
    // halfway at 34 and intervention at 73.
    QTest::newRow("caught kept after the hint")
        << 0.5 << 30.0 << 20.0 << false << QList<double> { 31.5, 34, 36.5, 73 } << "none";
}

// Reads all the thresholds from a model built after the four settings are in place. Changes made
// to a model already built are covered by thresholdsFollowTheirSettings().
void TestAppModelDisplay::thresholds()
{
    QFETCH(double, nag);
    QFETCH(double, suspiciousDelay);
    QFETCH(double, interventionDelay);
    QFETCH(bool, chaos);
    QFETCH(QList<double>, expected);
    QFETCH(QString, expectedChaos);

    ModelRig rig;
    SettingsStore &settings = rig.makeSettings();
    settings.setNagIntensity(nag);
    settings.setSuspiciousDelay(suspiciousDelay);
    settings.setInterventionDelay(interventionDelay);
    settings.setChaosMode(chaos);
    const DriftThresholds t = rig.build().thresholds();
    // The order here has to match the order of the values in the "expected" column, because the
    // loop compares them by position.
    const QList<double> actual { t.suspicious, t.drifting, t.caught, t.intervention };
    // Compared with a tolerance, since products such as 12 * 1.05 have no exact binary form.
    for (int i = 0; i < 4; ++i)
        QVERIFY2(qAbs(actual.at(i) - expected.at(i)) < 1e-9, qPrintable(QString::number(actual.at(i))));
    if (t.chaos)
        QVERIFY(qAbs(*t.chaos - expectedChaos.toDouble()) < 1e-9);
    else
        QCOMPARE(name(t.chaos), expectedChaos);
}

void TestAppModelDisplay::timerText_data()
{
    QTest::addColumn<QString>("phase");
    QTest::addColumn<int>("minutes"); // session minutes; for a break its length in seconds
    // The rows wrap these values in qint64(...) because Qt Test requires the type of a cell to
    // match its column exactly; a plain int would stop the test.
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<QString>("timer");
    QTest::addColumn<QString>("menu"); // "none": nothing

    QTest::newRow("break, last second") << "rest" << 300 << qint64(299200) << "00:01"
                                        << "00:01";
    // Past the end a break counts upwards with a plus sign. 300.4 s are 0.4 s over, rounded down
    // to +00:00, so the sign appears before the first full second.
    QTest::newRow("break, just over") << "rest" << 300 << qint64(300400) << "+00:00"
                                      << "+00:00";
    QTest::newRow("break, a minute over") << "rest" << 300 << qint64(361000) << "+01:01"
                                          << "+01:01";
    QTest::newRow("break, at the start") << "rest" << 300 << qint64(0) << "05:00"
                                         << "05:00";
    // 1500 - 10.5 = 1489.5 s remain, rounded up to 1490 s, which is 24:50.
    QTest::newRow("25 minutes, 10.5 s in") << "focus" << 25 << qint64(10500) << "24:50"
                                           << "24:50";
    QTest::newRow("25 minutes, half a second left") << "focus" << 25 << qint64(1499500) << "00:01"
                                                    << "00:01";
    // The tick that reaches the end completes the session: the completion screen has no timer.
    QTest::newRow("25 minutes, run out") << "focus" << 25 << qint64(1500000) << ""
                                         << "none";
    QTest::newRow("open, 3599.9 s") << "focus" << 0 << qint64(3599900) << "59:59"
                                    << "59:59";
    QTest::newRow("open, an hour") << "focus" << 0 << qint64(3600000) << "1:00:00"
                                   << "1:00:00";
    // A clock set back by 90 s gives a negative elapsed time. It counts as zero, so an open
    // session shows 00:00 and the timed one below its full 25:00, not 26:30.
    QTest::newRow("open, clock set back") << "focus" << 0 << qint64(-90000) << "00:00"
                                          << "00:00";
    QTest::newRow("timed, clock set back") << "focus" << 25 << qint64(-90000) << "25:00"
                                           << "25:00";
    QTest::newRow("zero-minute open, first second") << "focus" << 0 << qint64(400) << "00:00"
                                                    << "00:00";
    QTest::newRow("idle") << "idle" << 25 << qint64(5000) << ""
                          << "none";
    QTest::newRow("complete") << "complete" << 25 << qint64(5000) << ""
                              << "none";
}

// Puts the model into a phase with a break or a session that began at a known instant, moves the
// clock on and reads both texts after a single tick.
void TestAppModelDisplay::timerText()
{
    QFETCH(QString, phase);
    QFETCH(int, minutes);
    QFETCH(qint64, elapsedMs);
    QFETCH(QString, timer);
    QFETCH(QString, menu);

    ModelRig rig;
    rig.clock.set(start);
    AppModel &model = rig.build();
    model.setPhase(*fromString<Phase>(phase));
    // A break keeps its length in seconds and a session in minutes, so the shared "minutes" column
    // is used as 300 for a five-minute break and as 25 for a session. Idle and complete rows get a
    // session too, which shows that the phase alone can hide the timer.
    if (phase == QLatin1String("rest")) {
        BreakSession rest;
        rest.startedAt = start;
        rest.length = minutes;
        model.setRest(rest);
    } else {
        FocusSession session;
        session.startedAt = start;
        session.minutes = minutes;
        model.setSession(session);
    }
    // The clock moves only after the start time is stored, and the tick is what makes the model
    // notice the new time.
    rig.clock.set(start.addMSecs(elapsedMs));
    model.tick();

    QCOMPARE(model.timerText(), timer);
    QCOMPARE(model.menuTimerText().value_or(QStringLiteral("none")), menu);
}

// The drift level matters only in the focus phase. The idle, complete and rest rows therefore
// carry levels that must have no effect, such as "caught" while idle.
void TestAppModelDisplay::baseMood_data()
{
    QTest::addColumn<QString>("phase");
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("mood");
    QTest::addColumn<bool>("suspicious");

    QTest::newRow("idle") << "idle"
                          << "caught"
                          << "idle" << false;
    QTest::newRow("complete") << "complete"
                              << "focused"
                              << "happy" << false;
    QTest::newRow("rest, whatever the level") << "rest"
                                              << "chaos"
                                              << "cool" << false;
    QTest::newRow("focused") << "focus"
                             << "focused"
                             << "focused" << false;
    QTest::newRow("suspicious") << "focus"
                                << "suspicious"
                                << "suspicious" << true;
    // Drifting shares its face with suspicious, and chaos shares the glare with intervention, so
    // five levels above focused come down to three faces.
    QTest::newRow("drifting") << "focus"
                              << "drifting"
                              << "suspicious" << true;
    QTest::newRow("caught") << "focus"
                            << "caught"
                            << "annoyed" << true;
    QTest::newRow("intervention") << "focus"
                                  << "intervention"
                                  << "glare" << true;
    QTest::newRow("chaos") << "focus"
                           << "chaos"
                           << "glare" << true;
}

// The phase and level names are turned into enum values with fromString and dereferenced at once,
// so a row must use a name that the enum knows.
void TestAppModelDisplay::baseMood()
{
    QFETCH(QString, phase);
    QFETCH(QString, level);
    QFETCH(QString, mood);
    QFETCH(bool, suspicious);

    ModelRig rig;
    AppModel &model = rig.build();
    model.setPhase(*fromString<Phase>(phase));
    model.setDriftLevel(*fromString<DriftLevel>(level));
    QCOMPARE(toString(model.baseMood()), mood);
    QCOMPARE(toString(model.mood()), mood); // lively eyes are off
    QCOMPARE(model.isSuspicious(), suspicious);
}

// Lively eyes may replace only the idle and focused faces. Tired, from a late hour or a long day,
// goes before smug, from a streak or a clean session; if neither applies, the plain face stays.
void TestAppModelDisplay::livelyMood_data()
{
    QTest::addColumn<QString>("phase");
    QTest::addColumn<QTime>("localTime");
    QTest::addColumn<bool>("trophies");
    QTest::addColumn<qint64>("todayFocus");
    QTest::addColumn<qint64>("streak");
    QTest::addColumn<qint64>("sessionFocused");
    QTest::addColumn<int>("caught");
    QTest::addColumn<QString>("mood");

    // A daytime hour for the rows in which the time must not matter.
    const QTime day(10, 30);
    QTest::newRow("idle by day") << "idle" << day << true << qint64(0) << qint64(0) << qint64(0) << 0 << "idle";
    QTest::newRow("idle late") << "idle" << QTime(23, 30) << true << qint64(0) << qint64(0) << qint64(0) << 0
                               << "tired";
    QTest::newRow("idle at four") << "idle" << QTime(4, 30) << true << qint64(0) << qint64(0) << qint64(0) << 0
                                  << "tired";
    QTest::newRow("idle at five") << "idle" << QTime(5, 30) << true << qint64(0) << qint64(0) << qint64(0) << 0
                                  << "idle";
    // This row and the next three pin the edges of the late hours: 22:00 is already late and 21:59
    // is not, 04:59 is still late and 05:00 is not.
    QTest::newRow("focused at 21:59") << "focus" << QTime(21, 59) << true << qint64(0) << qint64(0) << qint64(0) << 0
                                      << "focused";
    QTest::newRow("focused at 22:00") << "focus" << QTime(22, 0) << true << qint64(0) << qint64(0) << qint64(0) << 0
                                      << "tired";
    QTest::newRow("focused at 04:59") << "focus" << QTime(4, 59) << true << qint64(0) << qint64(0) << qint64(0) << 0
                                      << "tired";
    QTest::newRow("focused at 05:00") << "focus" << QTime(5, 0) << true << qint64(0) << qint64(0) << qint64(0) << 0
                                      << "focused";
    // 21600 s are six hours. The streak of 5 would give smug on its own, so the row also shows
    // that tired wins.
    QTest::newRow("idle after six hours")
        << "idle" << QTime(15, 0) << true << qint64(21600) << qint64(5) << qint64(0) << 0 << "tired";
    QTest::newRow("focused after six hours")
        << "focus" << QTime(15, 0) << true << qint64(21600) << qint64(0) << qint64(4000) << 0 << "tired";
    // 21599 s are one short of the limit, so the limit itself, 21600, is the first value that
    // tires.
    QTest::newRow("focused a second short of six hours")
        << "focus" << QTime(15, 0) << true << qint64(21599) << qint64(0) << qint64(0) << 0 << "focused";
    QTest::newRow("idle on a streak") << "idle" << QTime(15, 0) << true << qint64(0) << qint64(3) << qint64(0) << 0
                                      << "smug";
    QTest::newRow("focused on a streak") << "focus" << day << true << qint64(0) << qint64(3) << qint64(0) << 0
                                         << "smug";
    // Smug begins at a streak of 3, and the streak counts only while trophies are switched on, as
    // the next row shows.
    QTest::newRow("streak of 2") << "idle" << day << true << qint64(0) << qint64(2) << qint64(0) << 0 << "idle";
    QTest::newRow("streak, trophies off")
        << "idle" << day << false << qint64(0) << qint64(5) << qint64(0) << 0 << "idle";
    QTest::newRow("streak, but late") << "idle" << QTime(23, 0) << true << qint64(0) << qint64(5) << qint64(0) << 0
                                      << "tired";
    // 1800 s without a catch are enough for smug. A single catch takes that away even at 4000 s,
    // and outside the focus phase the session's seconds do not count.
    QTest::newRow("focused, clean half hour")
        << "focus" << day << true << qint64(0) << qint64(0) << qint64(1800) << 0 << "smug";
    QTest::newRow("focused, 1799 s") << "focus" << day << true << qint64(0) << qint64(0) << qint64(1799) << 0
                                     << "focused";
    QTest::newRow("focused, caught once")
        << "focus" << day << true << qint64(0) << qint64(0) << qint64(4000) << 1 << "focused";
    QTest::newRow("idle, clean half hour means nothing")
        << "idle" << day << true << qint64(0) << qint64(0) << qint64(4000) << 0 << "idle";
    // Late hour and a streak of 9 together, yet the happy face of a finished session is left
    // alone; the annoyed face below is treated the same way.
    QTest::newRow("happy stays") << "complete" << QTime(23, 0) << true << qint64(0) << qint64(9) << qint64(0) << 0
                                 << "happy";
    QTest::newRow("annoyed stays") << "caught" << QTime(23, 0) << true << qint64(0) << qint64(9) << qint64(0) << 0
                                   << "annoyed";
}

// Gathers the inputs of the mood from four places, the clock, the settings, the stores and the
// session, and then reads the face with lively eyes on and off.
void TestAppModelDisplay::livelyMood()
{
    QFETCH(QString, phase);
    QFETCH(QTime, localTime);
    QFETCH(bool, trophies);
    QFETCH(qint64, todayFocus);
    QFETCH(qint64, streak);
    QFETCH(qint64, sessionFocused);
    QFETCH(int, caught);
    QFETCH(QString, mood);

    ModelRig rig;
    // The rows give local wall time, so it is converted to UTC here. The hour seen as local time
    // is then the one in the row, whatever time zone the machine is in.
    rig.clock.set(QDateTime(QDate(2026, 3, 9), localTime, Qt::LocalTime).toUTC());
    SettingsStore &settings = rig.makeSettings();
    settings.setStoredLivelyEyes(true);
    settings.setStoredAchievements(trophies);
    AppModel &model = rig.build();
    // Ticking before the phase and session are set lets the model take up the clock while it is
    // idle, so the tick cannot alter the session that the row describes.
    model.tick();
    if (todayFocus > 0)
        model.history().addFocusTime(todayFocus, false, rig.clock.now());
    // The file is read, changed and set back as a whole, which keeps its other fields as they
    // were.
    ProgressFile progress = model.progress().file();
    progress.streak = streak;
    model.progress().setFile(progress);
    // "caught": a session whose drift level reached the Caught card.
    const bool caughtFace = phase == QLatin1String("caught");
    // "caught" in this table is a shorthand for a face and not a phase, so it must not reach
    // fromString<Phase>.
    model.setPhase(caughtFace ? Phase::focus : *fromString<Phase>(phase));
    if (caughtFace)
        model.setDriftLevel(DriftLevel::caught);
    FocusSession session;
    session.startedAt = rig.clock.now();
    session.focusedSeconds = sessionFocused;
    session.caught = caught;
    model.setSession(session);

    QCOMPARE(toString(model.mood()), mood);
    // With the setting off the plain face shows.
    settings.setStoredLivelyEyes(false);
    // No tick or rebuild comes between the change and this check, so mood() has to follow the
    // setting at once.
    QVERIFY(model.mood() == model.baseMood());
}

// Walks up the order of preference for the label: "this" without any context, then the app's name,
// then the site, then the name given by the relevance verdict.
void TestAppModelDisplay::currentLabelAndIncidents()
{
    ModelRig rig;
    AppModel &model = rig.build();
    QCOMPARE(model.currentLabel(), QStringLiteral("this"));

    ActivitySnapshot snapshot;
    snapshot.bundleID = QStringLiteral("firefox");
    snapshot.appName = QStringLiteral("Firefox");
    model.setContext(snapshot);
    QCOMPARE(model.currentLabel(), QStringLiteral("Firefox"));
    // The app name is still set in the snapshot, so this step shows that the domain goes before
    // it.
    snapshot.domain = QStringLiteral("news.ycombinator.com");
    model.setContext(snapshot);
    QCOMPARE(model.currentLabel(), Domains::prettyName(QStringLiteral("news.ycombinator.com")));

    model.setRelevance(Relevance::distracting(QStringLiteral("YouTube"), QStringLiteral("domain:youtube.com")));
    QCOMPARE(model.currentLabel(), QStringLiteral("YouTube"));
    QCOMPARE(model.incidentsForCurrent(), 1); // not yet counted today
    // Two counts are needed: zero reads as 1, so after a single count the result would look the
    // same as before it.
    model.history().countIncident(QStringLiteral("YouTube"), std::nullopt, std::nullopt);
    model.history().countIncident(QStringLiteral("YouTube"), std::nullopt, std::nullopt);
    QCOMPARE(model.incidentsForCurrent(), 2);
}

// Follows the app and domain lists from the settings into the classifier, including what happens
// to duplicates and to later edits.
void TestAppModelDisplay::classifierFromTheLists()
{
    ModelRig rig;
    SettingsStore &settings = rig.makeSettings();
    // The same id twice with different names: the first entry must win, so the lookup below gives
    // "Slack".
    settings.setDistractingApps({ { QStringLiteral("slack"), QStringLiteral("Slack") },
        { QStringLiteral("slack"), QStringLiteral("Other name") } });
    // Deliberately not in alphabetical order, so the check below notices if the list is sorted on
    // the way.
    settings.setRelevantDomains({ QStringLiteral("b.com"), QStringLiteral("a.com") });
    AppModel &model = rig.build();
    const Classifier classifier = model.classifier();
    QCOMPARE(classifier.distractingApps.value(QStringLiteral("slack")), QStringLiteral("Slack"));
    QCOMPARE(classifier.relevantDomains, (QStringList { "b.com", "a.com" }));
    // Kept between reads, and every list it is made of counts at once after a change.
    QCOMPARE(&model.classifier(), &model.classifier());
    settings.setRelevantDomains({});
    QVERIFY(model.classifier().relevantDomains.isEmpty());
    settings.setDistractingDomains({ QStringLiteral("news.example") });
    QCOMPARE(model.classifier().distractingDomains, QStringList { QStringLiteral("news.example") });
    settings.setRelevantApps({ { QStringLiteral("code"), QStringLiteral("Code") } });
    QVERIFY(model.classifier().relevantApps.contains(QStringLiteral("code")));
    settings.setDistractingApps({});
    QVERIFY(model.classifier().distractingApps.isEmpty());
}

// Changes one setting at a time on a live model and compares directions, not exact values. With
// the factors from the table, suspicious goes from 21 to 42 when the delay doubles, then down to
// 20 at full intensity.
void TestAppModelDisplay::thresholdsFollowTheirSettings()
{
    ModelRig rig;
    SettingsStore &settings = rig.makeSettings();
    settings.setNagIntensity(0.5);
    settings.setSuspiciousDelay(20);
    settings.setInterventionDelay(40);
    settings.setChaosMode(false);
    AppModel &model = rig.build();
    const double suspicious = model.thresholds().suspicious;
    QVERIFY(!model.thresholds().chaos);

    settings.setSuspiciousDelay(40);
    QVERIFY(model.thresholds().suspicious > suspicious);
    const double longer = model.thresholds().suspicious;
    settings.setNagIntensity(1.0);
    QVERIFY(model.thresholds().suspicious < longer);
    // Taken after the intensity change, so that the longer intervention delay is the only
    // difference in the comparison below.
    const double caught = model.thresholds().caught;
    settings.setInterventionDelay(120);
    QVERIFY(model.thresholds().caught > caught);
    settings.setChaosMode(true);
    QVERIFY(model.thresholds().chaos);
}

// Something is worn only if lively eyes and trophies are both on. Under that condition "auto"
// picks the latest unlock, and a named accessory counts only once it is earned.
void TestAppModelDisplay::equippedAccessory_data()
{
    QTest::addColumn<bool>("lively");
    QTest::addColumn<bool>("trophies");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("worn"); // empty: nothing

    QTest::newRow("auto: the last earned") << true << true << "auto"
                                           << "headband";
    QTest::newRow("named and earned") << true << true << "partyHat"
                                      << "partyHat";
    QTest::newRow("named, not earned") << true << true << "halo"
                                       << "";
    QTest::newRow("none") << true << true << "none"
                          << "";
    QTest::newRow("lively eyes off") << false << true << "auto"
                                     << "";
    QTest::newRow("trophies off") << true << false << "auto"
                                  << "";
}

void TestAppModelDisplay::equippedAccessory()
{
    QFETCH(bool, lively);
    QFETCH(bool, trophies);
    QFETCH(QString, setting);
    QFETCH(QString, worn);
    ModelRig rig;
    SettingsStore &settings = rig.makeSettings();
    settings.setStoredLivelyEyes(lively);
    settings.setStoredAchievements(trophies);
    settings.setEyeAccessory(setting);
    AppModel &model = rig.build();
    ProgressFile progress;
    // "cleanTen" is the later unlock both by date and by place in the list, and "auto" has to
    // choose the headband that goes with it.
    progress.unlocked = { Unlock { QStringLiteral("first"), rig.clock.now().addDays(-2), std::nullopt },
        Unlock { QStringLiteral("cleanTen"), rig.clock.now().addDays(-1), std::nullopt } };
    model.progress().setFile(progress);
    const auto accessory = model.equippedAccessory();
    QCOMPARE(accessory ? toString(*accessory) : QString(), worn);
}

// Having buddies enabled is not enough: a started model that has not joined or hosted a room still
// has no moods to show after three ticks.
void TestAppModelDisplay::noBuddyMoodsOutsideARoom()
{
    ModelRig rig;
    rig.makeSettings().setBuddiesEnabled(true);
    AppModel &model = rig.build();
    model.start();
    rig.run(3);
    QVERIFY(model.buddyMoods().isEmpty());
}

// A buddy keeps its reported mood up to and including 25 s of silence and looks tired after that.
// Moods are stored as int because -1 is needed for "none at all".
void TestAppModelDisplay::buddyMoods_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<qint64>("silentMs");
    QTest::addColumn<QString>("mood");
    QTest::addColumn<int>("shown"); // -1: no moods at all

    QTest::newRow("heard now") << true << qint64(0) << "happy" << int(Mood::happy);
    QTest::newRow("exactly 25 s") << true << qint64(25000) << "happy" << int(Mood::happy);
    QTest::newRow("25.5 s") << true << qint64(25500) << "happy" << int(Mood::tired);
    // A buddy's mood arrives as text, so an unfamiliar word has to fall back to idle instead of
    // dropping the buddy.
    QTest::newRow("unknown mood") << true << qint64(0) << "sulky" << int(Mood::idle);
    QTest::newRow("buddies off") << false << qint64(0) << "happy" << -1;
}

// Fills the room by hand with a single buddy, so neither a connection nor a started model is
// needed.
void TestAppModelDisplay::buddyMoods()
{
    QFETCH(bool, enabled);
    QFETCH(qint64, silentMs);
    QFETCH(QString, mood);
    QFETCH(int, shown);
    ModelRig rig;
    AppModel &model = rig.build();
    BuddyRoom &room = model.buddies();
    room.setEnabled(enabled);
    room.setRole(BuddyRole::hosting());
    BuddyStatus status;
    status.id = QStringLiteral("a");
    status.mood = mood;
    // The time last heard lies silentMs before the rig's clock, and setNow() below gives the model
    // that same clock reading, so the silence is exactly the row's value.
    room.setBuddies({ Buddy { status, rig.clock.now().addMSecs(-silentMs), false } });
    model.setNow(rig.clock.now());
    const QList<Mood> moods = model.buddyMoods();
    if (shown < 0) {
        QVERIFY(moods.isEmpty());
        return;
    }
    // The size is checked first because QCOMPARE leaves the function on failure, and first() must
    // not be called on an empty list.
    QCOMPARE(moods.size(), 1);
    QVERIFY(moods.first() == Mood(shown));
}

// Needs only a core application, so the test runs without a display. The moc file is included
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestAppModelDisplay)
#include "TestAppModelDisplay.moc"
