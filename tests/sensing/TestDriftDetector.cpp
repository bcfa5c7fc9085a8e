#include "sensing/DriftDetector.h"

#include <QTest>

#include <cmath>
#include <limits>

Q_DECLARE_METATYPE(DriftThresholds)
Q_DECLARE_METATYPE(DriftLevel)
Q_DECLARE_METATYPE(RecoveryKind)

class TestDriftDetector : public QObject
{
    Q_OBJECT

private slots:
    void thresholdsFromSettings_data();
    void thresholdsFromSettings();
    void levelOfScore_data();
    void levelOfScore();
    void levelFromRaw();

    void escalationTicks_data();
    void escalationTicks();
    void neutralTicksNeverLower();
    void noChaosMeansInterventionIsTheCeiling();

    void relevantTickAtCaughtRecovers_data();
    void relevantTickAtCaughtRecovers();
    void windDownFromDrifting();
    void scoreNeverBelowZero();
    void episodeCountsDistractingTicksOnly();

    void finishEndsEpisode_data();
    void finishEndsEpisode();
    void finishWithoutEpisode();
    void resetDropsEpisodeUnreported();

    void snoozeHoldsThenReturnsToCaught_data();
    void snoozeHoldsThenReturnsToCaught();
    void relevantWorkDuringSnoozeEndsEpisode();
    void snoozeUnderStricterThresholdsKeepsEpisodeOpen();
    void laterSnoozeReplacesEarlier();
    void snoozeOfNoLength();
};

namespace {

const QDateTime start(QDate(2024, 3, 4), QTime(9, 0), Qt::UTC);

Relevance distracting()
{
    return Relevance::distracting(QStringLiteral("YouTube"), QStringLiteral("domain:youtube.com"));
}

Relevance verdictNamed(const QString &name)
{
    if (name == QLatin1String("relevant"))
        return Relevance::relevant();
    if (name == QLatin1String("neutral"))
        return Relevance::neutral();
    return distracting();
}

// The defaults: nag intensity 0.5, delays 12 and 40 seconds.
DriftThresholds defaults(bool chaos = false)
{
    return DriftThresholds::fromSettings(0.5, 12, 40, chaos);
}

// Thresholds with round numbers, easy to count ticks against.
DriftThresholds round(bool chaos = false)
{
    return { 12.5, 27, 42, 84, chaos ? std::optional(126.0) : std::nullopt };
}

QString describe(const std::optional<DriftEvent> &event)
{
    if (!event)
        return QStringLiteral("nothing");
    if (event->kind == DriftEvent::Kind::escalated)
        return toString(event->level);
    return QStringLiteral("recovered ") + toString(event->recovery);
}

// A detector driven one second at a time from a fixed start; tick n happens at start + n s.
struct Session
{
    DriftDetector detector;
    DriftThresholds thresholds = defaults();
    int ticks = 0;

    QDateTime now() const { return start.addSecs(ticks); }
    QDateTime at(int tick) const { return start.addSecs(tick); }

    std::optional<DriftEvent> tick(const Relevance &verdict, int switches = 0)
    {
        ++ticks;
        return detector.tick(verdict, switches, thresholds, now());
    }
    // Runs the same verdict n times and expects no event on the way.
    void run(int n, const Relevance &verdict, int switches = 0)
    {
        for (int i = 0; i < n; ++i) {
            const auto event = tick(verdict, switches);
            QVERIFY2(!event || event->kind == DriftEvent::Kind::escalated,
                qPrintable(QStringLiteral("tick %1: %2").arg(ticks).arg(describe(event))));
        }
    }
};

} // namespace

void TestDriftDetector::thresholdsFromSettings_data()
{
    QTest::addColumn<double>("nag");
    QTest::addColumn<double>("suspiciousDelay");
    QTest::addColumn<double>("interventionDelay");
    QTest::addColumn<bool>("chaos");
    QTest::addColumn<DriftThresholds>("expected");

    QTest::newRow("defaults") << 0.5 << 12.0 << 40.0 << false << DriftThresholds { 12.6, 27.3, 42, 84, std::nullopt };
    QTest::newRow("defaults with chaos") << 0.5 << 12.0 << 40.0 << true
                                         << DriftThresholds { 12.6, 27.3, 42, 84, 126.0 };
    QTest::newRow("gentlest nag") << 0.0 << 12.0 << 40.0 << false
                                  << DriftThresholds { 19.2, 41.6, 64, 128, std::nullopt };
    QTest::newRow("strictest nag") << 1.0 << 12.0 << 40.0 << true << DriftThresholds { 6, 13, 20, 40, 60.0 };
    // The Caught card never comes sooner than five units after the first hint.
    QTest::newRow("caught kept after suspicious")
        << 0.5 << 30.0 << 20.0 << false << DriftThresholds { 31.5, 34, 36.5, 73, std::nullopt };
    QTest::newRow("equal delays") << 1.0 << 10.0 << 10.0 << false << DriftThresholds { 5, 7.5, 10, 20, std::nullopt };
}

void TestDriftDetector::thresholdsFromSettings()
{
    QFETCH(double, nag);
    QFETCH(double, suspiciousDelay);
    QFETCH(double, interventionDelay);
    QFETCH(bool, chaos);
    QFETCH(DriftThresholds, expected);

    const auto thresholds = DriftThresholds::fromSettings(nag, suspiciousDelay, interventionDelay, chaos);
    QCOMPARE(thresholds.suspicious, expected.suspicious);
    QCOMPARE(thresholds.drifting, expected.drifting);
    QCOMPARE(thresholds.caught, expected.caught);
    QCOMPARE(thresholds.intervention, expected.intervention);
    QCOMPARE(thresholds.chaos.has_value(), expected.chaos.has_value());
    if (expected.chaos)
        QCOMPARE(*thresholds.chaos, *expected.chaos);
}

void TestDriftDetector::levelOfScore_data()
{
    QTest::addColumn<DriftThresholds>("thresholds");
    QTest::addColumn<double>("score");
    QTest::addColumn<DriftLevel>("level");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    QTest::newRow("zero") << round() << 0.0 << DriftLevel::focused;
    QTest::newRow("negative") << round() << -3.0 << DriftLevel::focused;
    QTest::newRow("just under suspicious") << round() << 12.49 << DriftLevel::focused;
    QTest::newRow("at suspicious") << round() << 12.5 << DriftLevel::suspicious;
    QTest::newRow("at drifting") << round() << 27.0 << DriftLevel::drifting;
    QTest::newRow("just under caught") << round() << 41.99 << DriftLevel::drifting;
    QTest::newRow("at caught") << round() << 42.0 << DriftLevel::caught;
    QTest::newRow("at intervention") << round() << 84.0 << DriftLevel::intervention;
    QTest::newRow("huge without chaos") << round() << 1e9 << DriftLevel::intervention;
    QTest::newRow("infinite without chaos") << round() << infinity << DriftLevel::intervention;
    QTest::newRow("under chaos") << round(true) << 125.9 << DriftLevel::intervention;
    QTest::newRow("at chaos") << round(true) << 126.0 << DriftLevel::chaos;
    QTest::newRow("not a number") << round(true) << nan << DriftLevel::focused;
    QTest::newRow("debug fast caught") << DriftThresholds::debugFast(false) << 10.0 << DriftLevel::caught;
    QTest::newRow("debug fast, no chaos") << DriftThresholds::debugFast(false) << 34.0 << DriftLevel::intervention;
    QTest::newRow("debug fast chaos") << DriftThresholds::debugFast(true) << 34.0 << DriftLevel::chaos;
}

void TestDriftDetector::levelOfScore()
{
    QFETCH(DriftThresholds, thresholds);
    QFETCH(double, score);
    QFETCH(DriftLevel, level);
    QCOMPARE(toString(thresholds.level(score)), toString(level));
}

void TestDriftDetector::levelFromRaw()
{
    QVERIFY(!driftLevelFromRaw(-1));
    QVERIFY(!driftLevelFromRaw(6));
    for (const DriftLevel level : allCases<DriftLevel>()) {
        const auto made = driftLevelFromRaw(rawValue(level));
        QVERIFY(made && *made == level);
    }
    QVERIFY(DriftLevel::focused < DriftLevel::suspicious && DriftLevel::intervention < DriftLevel::chaos);
}

void TestDriftDetector::escalationTicks_data()
{
    QTest::addColumn<DriftThresholds>("thresholds");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<int>("switches");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QString>("events");

    // Default settings: 12.6, 27.3, 42, 84 and, with chaos on, 126.
    QTest::newRow("defaults") << defaults() << "distracting" << 0 << 300
                              << "13 suspicious, 28 drifting, 42 caught, 84 intervention";
    QTest::newRow("defaults with chaos") << defaults(true) << "distracting" << 0 << 300
                                         << "13 suspicious, 28 drifting, 42 caught, 84 intervention, 126 chaos";
    QTest::newRow("round thresholds") << round() << "distracting" << 0 << 300
                                      << "13 suspicious, 27 drifting, 42 caught, 84 intervention";
    QTest::newRow("seven switches is not fast")
        << defaults() << "distracting" << 7 << 100 << "13 suspicious, 28 drifting, 42 caught, 84 intervention";
    // Eight or more switches a minute: 1.6 a tick.
    QTest::newRow("fast switching") << defaults(true) << "distracting" << 8 << 200
                                    << "8 suspicious, 18 drifting, 27 caught, 53 intervention, 79 chaos";
    QTest::newRow("very fast switching") << round() << "distracting" << 30 << 100
                                         << "8 suspicious, 17 drifting, 27 caught, 53 intervention";
    QTest::newRow("debug fast") << DriftThresholds::debugFast(true) << "distracting" << 0 << 50
                                << "3 suspicious, 6 drifting, 10 caught, 22 intervention, 34 chaos";
    // Neutral activity creeps up by 0.05 a tick.
    QTest::newRow("neutral") << round() << "neutral" << 0 << 600 << "250 suspicious, 540 drifting";
    QTest::newRow("neutral, fast switching")
        << round() << "neutral" << 8 << 70 << "20 suspicious, 42 drifting, 65 caught";
    QTest::newRow("relevant") << round() << "relevant" << 20 << 100 << "";
}

void TestDriftDetector::escalationTicks()
{
    QFETCH(DriftThresholds, thresholds);
    QFETCH(QString, verdict);
    QFETCH(int, switches);
    QFETCH(int, ticks);
    QFETCH(QString, events);

    Session session;
    session.thresholds = thresholds;
    QStringList seen;
    for (int i = 0; i < ticks; ++i) {
        const auto event = session.tick(verdictNamed(verdict), switches);
        if (event)
            seen << QString::number(session.ticks) + QLatin1Char(' ') + describe(event);
    }
    QCOMPARE(seen.join(QStringLiteral(", ")), events);
}

void TestDriftDetector::neutralTicksNeverLower()
{
    Session session;
    session.run(30, distracting());
    QCOMPARE(session.detector.score(), 30.0);
    double before = session.detector.score();
    for (int i = 0; i < 20; ++i) {
        QVERIFY(!session.tick(Relevance::neutral()));
        QVERIFY(session.detector.score() > before);
        before = session.detector.score();
    }
    QVERIFY(session.detector.level() == DriftLevel::drifting);
    QCOMPARE(session.detector.episode()->distractedSeconds, 18);
}

void TestDriftDetector::noChaosMeansInterventionIsTheCeiling()
{
    Session session;
    session.run(2000, distracting(), 20);
    QVERIFY(session.detector.score() > 3000);
    QVERIFY(session.detector.level() == DriftLevel::intervention);
    QVERIFY(session.detector.episode()->peak == DriftLevel::intervention);
}

void TestDriftDetector::relevantTickAtCaughtRecovers_data()
{
    QTest::addColumn<int>("distractingTicks");
    QTest::addColumn<DriftLevel>("peak");

    QTest::newRow("caught") << 42 << DriftLevel::caught;
    QTest::newRow("intervention") << 90 << DriftLevel::intervention;
    QTest::newRow("chaos") << 130 << DriftLevel::chaos;
}

void TestDriftDetector::relevantTickAtCaughtRecovers()
{
    QFETCH(int, distractingTicks);
    QFETCH(DriftLevel, peak);

    Session session;
    session.thresholds = defaults(true);
    session.run(distractingTicks, distracting());
    QVERIFY(session.detector.level() == peak);

    const auto event = session.tick(Relevance::relevant());
    QVERIFY(event);
    const DriftEpisode episode { session.at(13), distractingTicks - 12, session.at(42), peak };
    QCOMPARE(describe(event), QStringLiteral("recovered onTheirOwn"));
    QVERIFY(*event == DriftEvent::recovered(episode, RecoveryKind::onTheirOwn));
    QCOMPARE(session.detector.score(), 0.0);
    QVERIFY(session.detector.level() == DriftLevel::focused);
    QVERIFY(!session.detector.episode());

    // The next distraction opens a fresh episode.
    session.run(13, distracting());
    QCOMPARE(session.detector.episode()->startedAt, session.now());
    QCOMPARE(session.detector.episode()->distractedSeconds, 1);
}

void TestDriftDetector::windDownFromDrifting()
{
    Session session;
    session.run(30, distracting()); // score 30: drifting
    QVERIFY(session.detector.level() == DriftLevel::drifting);

    // 24 and 18: still suspicious, and the fall is not reported.
    QCOMPARE(describe(session.tick(Relevance::relevant())), QStringLiteral("nothing"));
    QVERIFY(session.detector.level() == DriftLevel::suspicious);
    QCOMPARE(describe(session.tick(Relevance::relevant())), QStringLiteral("nothing"));
    QCOMPARE(session.detector.score(), 18.0);

    // Climbing back to drifting is a new rise and is reported again.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(describe(session.tick(distracting(), 20)), QStringLiteral("nothing"));
    QCOMPARE(describe(session.tick(distracting(), 20)), QStringLiteral("drifting")); // 27.6

    // Down to focused ends the episode; its peak stays drifting and it was never caught.
    QVERIFY(!session.tick(Relevance::relevant())); // 21.6
    QVERIFY(!session.tick(Relevance::relevant())); // 15.6
    const auto event = session.tick(Relevance::relevant()); // 9.6
    QVERIFY(event);
    const DriftEpisode expected { session.at(13), 18 + 6, std::nullopt, DriftLevel::drifting };
    QVERIFY(*event == DriftEvent::recovered(expected, RecoveryKind::onTheirOwn));
    QCOMPARE(session.detector.score(), 0.0);
}

void TestDriftDetector::scoreNeverBelowZero()
{
    Session session;
    session.run(4, distracting());
    QVERIFY(!session.tick(Relevance::relevant()));
    QCOMPARE(session.detector.score(), 0.0);
    QVERIFY(session.detector.level() == DriftLevel::focused);
    QVERIFY(!session.detector.episode());
}

void TestDriftDetector::episodeCountsDistractingTicksOnly()
{
    Session session;
    session.thresholds = round(true);
    session.run(12, distracting());
    QVERIFY(!session.detector.episode()); // ticks before the episode opened do not count

    session.run(1, distracting());
    QCOMPARE(session.detector.episode()->distractedSeconds, 1);
    session.run(10, Relevance::neutral());
    QCOMPARE(session.detector.episode()->distractedSeconds, 1);

    session.run(40, distracting()); // score 53.5: caught at tick 52 (score 42.5)
    QCOMPARE(session.detector.episode()->caughtAt, std::optional(session.at(52)));
    session.run(80, distracting()); // intervention, then chaos; caughtAt stays
    QVERIFY(session.detector.level() == DriftLevel::chaos);
    const DriftEpisode &episode = *session.detector.episode();
    QCOMPARE(episode.startedAt, session.at(13));
    QCOMPARE(episode.distractedSeconds, 121);
    QCOMPARE(episode.caughtAt, std::optional(session.at(52)));
    QVERIFY(episode.peak == DriftLevel::chaos);
}

void TestDriftDetector::finishEndsEpisode_data()
{
    QTest::addColumn<RecoveryKind>("kind");
    for (const RecoveryKind kind : allCases<RecoveryKind>())
        QTest::newRow(qPrintable(toString(kind))) << kind;
}

void TestDriftDetector::finishEndsEpisode()
{
    QFETCH(RecoveryKind, kind);

    Session session;
    session.run(50, distracting());
    session.detector.snooze(300, session.thresholds, session.now());
    const DriftEpisode open = *session.detector.episode();

    const auto event = session.detector.finish(kind);
    QVERIFY(event);
    QCOMPARE(describe(event), QStringLiteral("recovered ") + toString(kind));
    QVERIFY(*event == DriftEvent::recovered(open, kind));
    QCOMPARE(open.distractedSeconds, 38);
    QVERIFY(open.peak == DriftLevel::caught);

    QCOMPARE(session.detector.score(), 0.0);
    QVERIFY(session.detector.level() == DriftLevel::focused);
    QVERIFY(!session.detector.episode());
    QVERIFY(!session.detector.snoozeUntil());
    QVERIFY(!session.detector.finish(kind));
}

void TestDriftDetector::finishWithoutEpisode()
{
    Session session;
    session.run(5, distracting());
    session.detector.snooze(60, session.thresholds, session.now());
    QVERIFY(!session.detector.finish(RecoveryKind::backToWork));
    QCOMPARE(session.detector.score(), 0.0);
    QVERIFY(session.detector.level() == DriftLevel::focused);
    QVERIFY(!session.detector.snoozeUntil());
}

void TestDriftDetector::resetDropsEpisodeUnreported()
{
    Session session;
    session.run(60, distracting());
    session.detector.snooze(300, session.thresholds, session.now());
    session.detector.reset();
    QCOMPARE(session.detector.score(), 0.0);
    QVERIFY(session.detector.level() == DriftLevel::focused);
    QVERIFY(!session.detector.episode());
    QVERIFY(!session.detector.snoozeUntil());
    QVERIFY(!session.detector.finish(RecoveryKind::onTheirOwn));
}

void TestDriftDetector::snoozeHoldsThenReturnsToCaught_data()
{
    QTest::addColumn<double>("length");
    QTest::addColumn<QString>("verdictAtEnd");
    QTest::addColumn<QString>("eventAtEnd");

    QTest::newRow("5 more minutes, still away") << 300.0 << "distracting"
                                                << "caught";
    QTest::newRow("5 more minutes, neutral") << 300.0 << "neutral"
                                             << "caught";
    // Back on the task just as the snooze ends: no lift, and 12.6 − 6 is focused.
    QTest::newRow("5 more minutes, back on task") << 300.0 << "relevant"
                                                  << "recovered onTheirOwn";
    QTest::newRow("restore card's minute") << 60.0 << "distracting"
                                           << "caught";
}

void TestDriftDetector::snoozeHoldsThenReturnsToCaught()
{
    QFETCH(double, length);
    QFETCH(QString, verdictAtEnd);
    QFETCH(QString, eventAtEnd);

    Session session;
    session.run(42, distracting());
    QVERIFY(session.detector.level() == DriftLevel::caught);

    session.detector.snooze(length, session.thresholds, session.now());
    QCOMPARE(session.detector.snoozeUntil(), std::optional(session.at(42 + int(length))));
    QVERIFY(session.detector.level() == DriftLevel::suspicious);
    QCOMPARE(session.detector.score(), session.thresholds.suspicious);
    QVERIFY(session.detector.episode());

    // Held at suspicious, however long the distraction and however fast the switching.
    for (int i = 1; i < int(length); ++i) {
        const auto event = session.tick(distracting(), i % 2 ? 0 : 12);
        QVERIFY2(!event, qPrintable(describe(event)));
        QVERIFY(session.detector.score() <= session.thresholds.suspicious);
    }
    QVERIFY(session.detector.level() == DriftLevel::suspicious);

    const auto event = session.tick(verdictNamed(verdictAtEnd));
    QCOMPARE(describe(event), eventAtEnd);
    QVERIFY(!session.detector.snoozeUntil());
    if (event->kind == DriftEvent::Kind::escalated) {
        QVERIFY(session.detector.score() > session.thresholds.caught);
        // Caught the first time, not now.
        QCOMPARE(session.detector.episode()->caughtAt, std::optional(session.at(42)));
        QCOMPARE(session.detector.episode()->distractedSeconds, 30 + int(length) - 1 + (verdictAtEnd == "distracting"));
    } else {
        QCOMPARE(event->episode.caughtAt, std::optional(session.at(42)));
        QVERIFY(event->episode.peak == DriftLevel::caught);
    }
}

void TestDriftDetector::relevantWorkDuringSnoozeEndsEpisode()
{
    Session session;
    session.run(45, distracting());
    session.detector.snooze(300, session.thresholds, session.now());

    // 12.6 − 6 = 6.6 is below suspicious: the episode ends and takes the snooze with it.
    const auto event = session.tick(Relevance::relevant());
    QCOMPARE(describe(event), QStringLiteral("recovered onTheirOwn"));
    QCOMPARE(event->episode.distractedSeconds, 33);
    QVERIFY(!session.detector.snoozeUntil());

    // Nothing is held any more: a new distraction climbs as usual.
    session.run(41, distracting());
    QCOMPARE(describe(session.tick(distracting())), QStringLiteral("caught"));
}

void TestDriftDetector::snoozeUnderStricterThresholdsKeepsEpisodeOpen()
{
    Session session;
    session.run(15, distracting()); // suspicious under the defaults
    QVERIFY(session.detector.level() == DriftLevel::suspicious);

    // The user turned the nag down meanwhile: 15 is now below suspicious (19.2).
    session.thresholds = DriftThresholds::fromSettings(0.0, 12, 40, false);
    session.detector.snooze(300, session.thresholds, session.now());
    QVERIFY(session.detector.level() == DriftLevel::focused);
    QVERIFY(session.detector.episode());

    // Focused to focused is no change, so the episode stays open until someone finishes it.
    QVERIFY(!session.tick(Relevance::relevant()));
    QVERIFY(session.detector.episode());
    const auto event = session.detector.finish(RecoveryKind::backToWork);
    QVERIFY(event);
    QVERIFY(*event
        == DriftEvent::recovered(
            DriftEpisode { session.at(13), 3, std::nullopt, DriftLevel::suspicious }, RecoveryKind::backToWork));
}

void TestDriftDetector::laterSnoozeReplacesEarlier()
{
    Session session;
    session.run(42, distracting());
    session.detector.snooze(300, session.thresholds, session.now());
    session.run(10, distracting());
    session.detector.snooze(60, session.thresholds, session.now());
    QCOMPARE(session.detector.snoozeUntil(), std::optional(session.at(52 + 60)));
    session.run(59, distracting());
    QCOMPARE(describe(session.tick(distracting())), QStringLiteral("caught"));
}

void TestDriftDetector::snoozeOfNoLength()
{
    // A length that is not a number ends at once: the next tick is back at caught.
    Session session;
    session.run(42, distracting());
    session.detector.snooze(std::nan(""), session.thresholds, session.now());
    QCOMPARE(session.detector.snoozeUntil(), std::optional(session.now()));
    QCOMPARE(describe(session.tick(distracting())), QStringLiteral("caught"));
}

QTEST_GUILESS_MAIN(TestDriftDetector)
#include "TestDriftDetector.moc"
