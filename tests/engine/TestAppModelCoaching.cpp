#include "EngineFakes.h"

#include "storage/HistoryStore.h"

#include <QTest>

#include <time.h>

namespace {

const QString slack = QStringLiteral("slack");
const QString code = QStringLiteral("code");
const QString files = QStringLiteral("files");

// Work hours on with check-ins every 30 minutes, Code relevant and Slack distracting.
struct CoachRig : ModelRig
{
    // A stuckMinutes value as a hand-edited settings file may hold it, read when the store is made.
    explicit CoachRig(const QString &storedStuckMinutes = QString())
    {
        if (!storedStuckMinutes.isEmpty())
            defaults->setInteger(QStringLiteral("stuckMinutes"), storedStuckMinutes.toInt());
        SettingsStore &s = makeSettings();
        s.setStoredWorkHours(true);
        s.setRelevantApps({ { code, QStringLiteral("Code") } });
        s.setDistractingApps({ { slack, QStringLiteral("Slack") } });
        front.activate(frontWindowInfo(1, code, QStringLiteral("Code")));
    }
    AppModel &start(SessionOrigin origin, const QString &task = QStringLiteral("Report"))
    {
        if (!model) {
            build();
            link();
        }
        // An open timer: the session runs as long as the test needs.
        model->startSession(task, 0, std::nullopt, std::nullopt, origin, std::nullopt);
        return *model;
    }
    // Moves the clock so that the next tick lands `seconds` after the session's start.
    void tickAtElapsed(qint64 seconds)
    {
        clock.set(model->session()->startedAt.addSecs(seconds - 1));
        run(1);
    }
    bool checkInUp() const { return model->nudge() && model->nudge()->kind == NudgeKind::Kind::checkIn; }
};

} // namespace

class TestAppModelCoaching : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void checkInsByOrigin_data();
    void checkInsByOrigin();
    void checkInWaitsForTheCard();
    void unnamedSession();
    void quietFilterHoldsCheckIns();
    void stuck_data();
    void stuck();
    void stuckOncePerStretch();
};

void TestAppModelCoaching::initTestCase()
{
    // Day keys are local time; the rig's clock is UTC, so make local time UTC too. Each test
    // file runs as its own process.
    qputenv("TZ", "UTC");
    tzset();
}

void TestAppModelCoaching::checkInsByOrigin_data()
{
    QTest::addColumn<SessionOrigin>("origin");
    QTest::addColumn<bool>("workHours");
    QTest::addColumn<int>("interval");
    QTest::addColumn<bool>("checksIn");
    QTest::newRow("just go") << SessionOrigin::justGo << true << 30 << true;
    QTest::newRow("guessed") << SessionOrigin::guessed << true << 30 << true;
    QTest::newRow("calendar") << SessionOrigin::calendar << true << 30 << true;
    QTest::newRow("just go, every 15") << SessionOrigin::justGo << true << 15 << true;
    QTest::newRow("typed") << SessionOrigin::typed << true << 30 << false;
    QTest::newRow("capture") << SessionOrigin::capture << true << 30 << false;
    QTest::newRow("automation") << SessionOrigin::automation << true << 30 << false;
    QTest::newRow("plan") << SessionOrigin::plan << true << 30 << false;
    QTest::newRow("work hours off") << SessionOrigin::justGo << false << 30 << false;
    QTest::newRow("interval off") << SessionOrigin::justGo << true << 0 << false;
}

void TestAppModelCoaching::checkInsByOrigin()
{
    QFETCH(SessionOrigin, origin);
    QFETCH(bool, workHours);
    QFETCH(int, interval);
    QFETCH(bool, checksIn);
    CoachRig rig;
    SettingsStore &settings = rig.makeSettings();
    settings.setStoredWorkHours(workHours);
    settings.setCheckInMinutes(interval);
    AppModel &model = rig.start(origin);

    // Wall-clock time from the start, whatever the user did meanwhile.
    const int every = (interval > 0 ? interval : 30) * 60;
    for (int round = 1; round <= 3; ++round) {
        rig.tickAtElapsed(qint64(round) * every - 1);
        QVERIFY(!model.nudge());
        rig.tickAtElapsed(qint64(round) * every);
        if (!checksIn) {
            QVERIFY(!model.nudge());
            continue;
        }
        QCOMPARE(model.nudge(), std::optional(NudgeKind::checkIn(QStringLiteral("Report"), round * every / 60)));
        // Left alone it goes after half a minute.
        rig.run(30);
        QVERIFY(!model.nudge());
    }
}

void TestAppModelCoaching::checkInWaitsForTheCard()
{
    CoachRig rig;
    AppModel &model = rig.start(SessionOrigin::justGo);
    rig.tickAtElapsed(29 * 60);
    model.present(InterventionKind::caught);
    rig.tickAtElapsed(30 * 60);
    rig.tickAtElapsed(31 * 60 + 10);
    QVERIFY(!model.nudge());
    model.closeIntervention();
    rig.run(1);
    QCOMPARE(model.nudge(), std::optional(NudgeKind::checkIn(QStringLiteral("Report"), 31)));
    QCOMPARE(model.lastCheckIn(), double(31 * 60 + 11));
    // The next one is counted from this one, not from when it fell due.
    model.dismissNudge();
    rig.tickAtElapsed(61 * 60 + 10);
    QVERIFY(!model.nudge());
    rig.run(1);
    QCOMPARE(model.nudge(), std::optional(NudgeKind::checkIn(QStringLiteral("Report"), 61)));

    // A nudge up holds it back the same way.
    rig.tickAtElapsed(91 * 60 + 10);
    QVERIFY(!model.nudge());
    model.showNudge(NudgeKind::jarAtBreak(1));
    rig.run(1);
    QCOMPARE(model.nudge(), std::optional(NudgeKind::jarAtBreak(1)));
    model.dismissNudge();
    rig.run(1);
    QCOMPARE(model.nudge(), std::optional(NudgeKind::checkIn(QStringLiteral("Report"), 91)));
}

void TestAppModelCoaching::unnamedSession()
{
    CoachRig rig;
    AppModel &model = rig.start(SessionOrigin::justGo, QString());
    rig.tickAtElapsed(30 * 60);
    QCOMPARE(model.nudge(), std::optional(NudgeKind::checkIn(QStringLiteral("No name yet"), 30)));
}

void TestAppModelCoaching::quietFilterHoldsCheckIns()
{
    CoachRig rig;
    AppModel &model = rig.start(SessionOrigin::justGo);
    model.setFocusFilterQuiet(true);
    rig.tickAtElapsed(30 * 60);
    rig.run(60);
    QVERIFY(!model.nudge());
    model.setFocusFilterQuiet(false);
    rig.run(1);
    QCOMPARE(model.nudge(), std::optional(NudgeKind::checkIn(QStringLiteral("Report"), 31)));
}

void TestAppModelCoaching::stuck_data()
{
    QTest::addColumn<QString>("appId");
    QTest::addColumn<double>("sinceKey");
    QTest::addColumn<double>("sinceInput");
    // The stuckMinutes value written into settings.json by hand; empty leaves the default.
    QTest::addColumn<QString>("stored");
    // The minutes on the card; 0 for none.
    QTest::addColumn<int>("minutes");
    const QString none;

    QTest::newRow("relevant, mouse moving") << code << 360.0 << 30.0 << none << 6;
    QTest::newRow("neutral, mouse moving") << files << 360.0 << 89.0 << none << 6;
    QTest::newRow("a second short") << code << 359.0 << 30.0 << none << 0;
    QTest::newRow("distracting") << slack << 360.0 << 30.0 << none << 0;
    QTest::newRow("mouse still for 90 s") << code << 360.0 << 90.0 << none << 0;
    QTest::newRow("no input at all") << code << 360.0 << 360.0 << none << 0;
    QTest::newRow("idle times unknown") << code << -1.0 << -1.0 << none << 0;
    QTest::newRow("ten minutes set, nine and a half") << code << 599.0 << 30.0 << QStringLiteral("10") << 0;
    QTest::newRow("ten minutes set") << code << 600.0 << 30.0 << QStringLiteral("10") << 10;
    // A hand-edited file: read as the shortest the settings offer.
    QTest::newRow("0 written by hand") << code << 180.0 << 30.0 << QStringLiteral("0") << 3;
    QTest::newRow("-5 written by hand") << code << 180.0 << 30.0 << QStringLiteral("-5") << 3;
    QTest::newRow("-5 written by hand, too soon") << code << 179.0 << 30.0 << QStringLiteral("-5") << 0;
}

void TestAppModelCoaching::stuck()
{
    QFETCH(QString, appId);
    QFETCH(double, sinceKey);
    QFETCH(double, sinceInput);
    QFETCH(QString, stored);
    QFETCH(int, minutes);

    CoachRig rig(stored);
    rig.makeSettings().setStoredStuckCheck(true);
    // Coaching asks once per tick: the first tick decides.
    rig.front.activate(frontWindowInfo(2, appId, appId));
    AppModel &model = rig.start(SessionOrigin::typed);
    rig.idle.sinceKeyPress = sinceKey < 0 ? std::nullopt : std::optional<double>(sinceKey);
    rig.idle.sinceInput = sinceInput < 0 ? std::nullopt : std::optional<double>(sinceInput);
    rig.run(1);

    if (minutes == 0) {
        QVERIFY(!model.nudge());
        QVERIFY(!model.stuckFired());
        QCOMPARE(model.history().today().stuckMoments, qint64(0));
        return;
    }
    QCOMPARE(model.nudge(), std::optional(NudgeKind::stuck(minutes)));
    QVERIFY(model.stuckFired());
    QCOMPARE(model.history().today().stuckMoments, qint64(1));
}

void TestAppModelCoaching::stuckOncePerStretch()
{
    CoachRig rig;
    rig.makeSettings().setStoredStuckCheck(true);
    AppModel &model = rig.start(SessionOrigin::typed);
    rig.idle.sinceInput = 10.0;
    rig.idle.sinceKeyPress = 360.0;
    rig.run(1);
    QCOMPARE(model.nudge(), std::optional(NudgeKind::stuck(6)));
    model.dismissNudge();

    // Still no typing: no second card, however long.
    for (int i = 0; i < 600; ++i) {
        *rig.idle.sinceKeyPress += 1;
        rig.run(1);
        QVERIFY(!model.nudge());
    }
    // A key press re-arms it; six more minutes without one bring the next card.
    rig.idle.sinceKeyPress = 4.0;
    rig.run(1);
    QVERIFY(!model.stuckFired());
    rig.idle.sinceKeyPress = 359.0;
    rig.run(1);
    QVERIFY(!model.nudge());
    rig.idle.sinceKeyPress = 360.0;
    rig.run(1);
    QCOMPARE(model.nudge(), std::optional(NudgeKind::stuck(6)));
    QCOMPARE(model.history().today().stuckMoments, qint64(2));

    // A key press five seconds ago is no longer typing.
    model.dismissNudge();
    rig.idle.sinceKeyPress = 5.0;
    rig.run(1);
    QVERIFY(model.stuckFired());

    // While a card is up the question waits, and comes once it is gone.
    rig.idle.sinceKeyPress = 1.0;
    rig.run(1);
    rig.idle.sinceKeyPress = 400.0;
    model.present(InterventionKind::caught);
    rig.run(3);
    QVERIFY(!model.nudge());
    QVERIFY(!model.stuckFired());
    model.closeIntervention();
    rig.run(1);
    QCOMPARE(model.nudge(), std::optional(NudgeKind::stuck(6)));
}

QTEST_GUILESS_MAIN(TestAppModelCoaching)
#include "TestAppModelCoaching.moc"
