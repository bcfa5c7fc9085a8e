/*
 * Checks which occasion counts at a given moment, and what follows from it for the personality
 * that speaks, next to the install day to note and the voice mode. Moments are built from local
 * dates but handed over in UTC, so the tested code has to find the local day itself. The table of
 * occasions is asked twice, directly and through an OccasionOfDay that keeps its answer, and both
 * ways must agree.
 */
#include "engine/InForce.h"

#include <QTest>

namespace {

QDateTime localNoon(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(12, 0), Qt::LocalTime).toUTC();
}

// Turns the optional into text, so a failed comparison prints the two names.
QString occasionName(const std::optional<Occasion> &occasion)
{
    return occasion ? toString(*occasion) : QStringLiteral("none");
}

} // namespace

class TestInForce : public QObject
{
    Q_OBJECT

private slots:
    void occasion_data();
    void occasion();
    void occasionOfDayTurnsAtLocalMidnight();
    void paperclipOnAprilFools_data();
    void paperclipOnAprilFools();
    void installDay_data();
    void installDay();
    void voiceModeIsTheSetting();
};

void TestInForce::occasion_data()
{
    QTest::addColumn<bool>("surprises");
    QTest::addColumn<QString>("preview"); // empty: none
    QTest::addColumn<int>("previewSecondsLeft");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("installedOn");
    QTest::addColumn<QString>("expected");

    const QDateTime aprilFirst = localNoon(2026, 4, 1);
    const QDateTime plainDay = localNoon(2026, 3, 10);
    QTest::newRow("off on April 1") << false << "" << 0 << aprilFirst << ""
                                    << "none";
    QTest::newRow("on April 1") << true << "" << 0 << aprilFirst << ""
                                << "aprilFools";
    QTest::newRow("plain day") << true << "" << 0 << plainDay << ""
                               << "none";
    QTest::newRow("preview runs") << true << "halloween" << 5 << plainDay << ""
                                  << "halloween";
    // Surprises off wins even over a preview that is still running.
    QTest::newRow("preview with surprises off") << false << "halloween" << 5 << plainDay << ""
                                                << "none";
    // With zero seconds left `until` equals `now`, which already counts as over, so the calendar's
    // April 1 shows again.
    QTest::newRow("preview over") << true << "halloween" << 0 << aprilFirst << ""
                                  << "aprilFools";
    // The same month and day one year on is an anniversary; the install day itself, zero years on,
    // is not.
    QTest::newRow("anniversary") << true << "" << 0 << plainDay << "2025-03-10"
                                 << "anniversary";
    QTest::newRow("install day itself") << true << "" << 0 << plainDay << "2026-03-10"
                                        << "none";
    // Read as 10 March 2025 this would be an anniversary, but a date not written year first counts
    // as no install day.
    QTest::newRow("install day unreadable") << true << "" << 0 << plainDay << "10/03/2025"
                                            << "none";
}

void TestInForce::occasion()
{
    QFETCH(bool, surprises);
    QFETCH(QString, preview);
    QFETCH(int, previewSecondsLeft);
    QFETCH(QDateTime, now);
    QFETCH(QString, installedOn);
    QFETCH(QString, expected);

    // Without a preview name this stays default-made, which stands for no preview.
    InForce::Preview running;
    if (!preview.isEmpty()) {
        running.occasion = fromString<Occasion>(preview);
        running.until = now.addSecs(previewSecondsLeft);
    }
    QCOMPARE(occasionName(InForce::occasion(surprises, running, now, installedOn)), expected);
    // A fresh OccasionOfDay has no answer kept yet, so this covers its first computation; reuse is
    // covered by occasionOfDayTurnsAtLocalMidnight().
    InForce::OccasionOfDay day;
    QCOMPARE(occasionName(InForce::occasion(surprises, running, now, installedOn, day)), expected);
}

// One kept answer asked across days, backwards in time and with the install day changed.
void TestInForce::occasionOfDayTurnsAtLocalMidnight()
{
    const auto at = [](int year, int month, int day, QTime time) {
        return QDateTime(QDate(year, month, day), time, Qt::LocalTime).toUTC();
    };
    // The last millisecond of a day and QTime(0, 0) of the next stand on both sides of local
    // midnight, so an answer that turns early or late is caught.
    const QTime lastMoment(23, 59, 59, 999);
    InForce::OccasionOfDay day;
    QCOMPARE(occasionName(day.at(at(2026, 12, 30, lastMoment), QString())), QStringLiteral("none"));
    QCOMPARE(occasionName(day.at(at(2026, 12, 31, QTime(0, 0)), QString())), QStringLiteral("newYearsEve"));
    QCOMPARE(occasionName(day.at(at(2026, 12, 31, lastMoment), QString())), QStringLiteral("newYearsEve"));
    QCOMPARE(occasionName(day.at(at(2027, 1, 1, QTime(0, 0)), QString())), QStringLiteral("newYear"));
    // Time goes back from 1 January to 30 December: the kept answer must be dropped for an earlier
    // day as well as for a later one.
    QCOMPARE(occasionName(day.at(at(2026, 12, 30, QTime(12, 0)), QString())), QStringLiteral("none"));
    // Same moment, other install day: the answer depends on both. One minute later, without the
    // install day, it is back to none although the local day has not changed.
    QCOMPARE(occasionName(day.at(at(2026, 12, 30, QTime(12, 0)), QStringLiteral("2025-12-30"))), QStringLiteral("anniversary"));
    QCOMPARE(occasionName(day.at(at(2026, 12, 30, QTime(12, 1)), QString())), QStringLiteral("none"));
    // An invalid moment has no day, so it has no occasion.
    QCOMPARE(occasionName(day.at(QDateTime(), QString())), QStringLiteral("none"));
}

void TestInForce::paperclipOnAprilFools_data()
{
    QTest::addColumn<bool>("surprises");
    QTest::addColumn<QString>("expected");
    QTest::newRow("surprises on") << true << "paperclip";
    QTest::newRow("surprises off") << false << "gremlin";
}

void TestInForce::paperclipOnAprilFools()
{
    QFETCH(bool, surprises);
    QFETCH(QString, expected);
    // On 1 April with surprises on, the paperclip speaks in place of the chosen gremlin. With
    // surprises off there is no occasion and the gremlin stays.
    const auto today = InForce::occasion(surprises, {}, localNoon(2027, 4, 1), QString());
    QCOMPARE(toString(InForce::activePersonality(Personality::gremlin, today)), expected);
    // Halloween is an occasion too, but it leaves the chosen personality alone.
    QVERIFY(InForce::activePersonality(Personality::duchess, Occasion::halloween) == Personality::duchess);
}

void TestInForce::installDay_data()
{
    QTest::addColumn<QString>("installedOn");
    QTest::addColumn<QStringList>("history");
    QTest::addColumn<QString>("expected"); // empty: nothing to note

    // An install day already set is kept, even though the history reaches back further.
    QTest::newRow("already set") << "2025-01-02" << QStringList { "2024-12-01" } << "";
    // The history is not in order: the earliest day stands in the middle, so taking the first or
    // last entry would fail.
    QTest::newRow("earliest history day")
        << "" << QStringList { "2026-03-09", "2026-02-01", "2026-03-01" } << "2026-02-01";
    QTest::newRow("no history: today") << "" << QStringList {} << "2026-03-10";
}

void TestInForce::installDay()
{
    QFETCH(QString, installedOn);
    QFETCH(QStringList, history);
    QFETCH(QString, expected);
    const auto noted = InForce::installDayToNote(installedOn, history, localNoon(2026, 3, 10));
    // Turns "nothing to note" into the empty text that the table uses for it.
    QCOMPARE(noted.value_or(QString()), expected);
}

void TestInForce::voiceModeIsTheSetting()
{
    for (const VoiceMode mode : allCases<VoiceMode>())
        QVERIFY(InForce::voiceMode(mode) == mode);
}

QTEST_GUILESS_MAIN(TestInForce)
#include "TestInForce.moc"
