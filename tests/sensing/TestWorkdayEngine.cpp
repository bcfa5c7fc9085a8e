/*
 * Drives the workday rules with a made-up clock and checks which nudges come out, when, and what
 * the counters hold afterwards. Some tests feed the engine short letter patterns, one tick per two
 * seconds; others walk through hours of a day, taking work time and after hours from WorkdayHours
 * just before each tick. The engine keeps state between ticks: two counters, a quiet time, and the
 * days on which the morning and evening nudges were dealt with. The order of ticks therefore
 * matters, and a test that ticks builds its own engine. The rest checks the hours, the settings
 * and nudge equality.
 */
#include "sensing/WorkdayEngine.h"

#include "TestSupport.h"
#include "storage/DayKey.h"
#include "storage/SettingsStore.h"
#include "storage/UserDefaults.h"

#include <QTest>

// The tests go from single rules to whole days: counters first, then the clock and settings that
// feed them, then both together. A change to a threshold will usually show up in the pattern rows
// and again in the whole-day rows.
class TestWorkdayEngine : public QObject
{
    Q_OBJECT

private slots:
    void countersAndNudges_data();
    void countersAndNudges();
    void quietUntilIsSetAndCleared();
    void nudgesCarryTheirPayload();

    void hours_data();
    void hours();
    void hoursAndOptionsFromSettings();

    void dayInTwoSecondSteps_data();
    void dayInTwoSecondSteps();
    void keepWorkingBringsTheWrapUpBackLater();
    void newDayRearmsMorningAndWrapUp();

    void nudgeEquality();
};

namespace {

// Monday, 3 June 2024, 09:00 local time: a work day well away from any clock change.
const QDate monday(2024, 6, 3);
// The Saturday of the same week, outside the Monday to Friday schedule.
const QDate saturday(2024, 6, 8);
const QDateTime nine(monday, QTime(9, 0), Qt::LocalTime);

// Used both as the guess fed in and as the payload expected back in an offer, so the two can be
// compared directly.
const TaskGuess guessed { QStringLiteral("myapp in Code"), false, std::nullopt };

// The first argument is the label that a drift question must carry; nudgesCarryTheirPayload looks
// for it.
Relevance workdayYoutube()
{
    return Relevance::distracting(QStringLiteral("YouTube"), QStringLiteral("domain:youtube.com"));
}

// Each option is assigned, so a missing letter switches its nudge off whatever the defaults are.
// "oae" is everything except the morning check-in.
WorkdayEngine::Options optionsFrom(const QString &flags)
{
    WorkdayEngine::Options options;
    options.morning = flags.contains(u'm');
    options.offer = flags.contains(u'o');
    options.askWhenDrifting = flags.contains(u'a');
    options.endOfDay = flags.contains(u'e');
    return options;
}

// One call's input from a one-letter code:
//   R relevant with a guess        r relevant, no guess          D distracting
//   X distracting with a guess     N neutral                     0 nothing in front
//   A away (relevant, guessed)     S in a session                B on a break
//   O outside working time         E after hours, worked today   e after hours, not worked
//   Z after hours, worked, away    F after hours, worked, in a session
WorkdayEngine::Input inputFor(QChar code, const QDateTime &now)
{
    // Fields a code does not set keep the defaults of Input. That matters for S, B, O and the
    // after-hours codes, which carry no relevance.
    WorkdayEngine::Input input;
    input.now = now;
    // Derived from the same moment as now, so the engine's once-a-day marks and its clock agree.
    input.dayKey = DayKey::of(now);
    // Most codes describe working time; O and the after-hours group switch it off again.
    input.workTime = true;
    switch (code.unicode()) {
    case 'R':
    case 'A':
        input.relevance = Relevance::relevant();
        input.guess = guessed;
        // A differs from R only here, so any difference in the result comes from being away.
        input.away = code == u'A';
        break;
    case 'r':
        input.relevance = Relevance::relevant();
        break;
    case 'X':
        // X is D plus a guess, so it sets the guess and then falls through for the relevance.
        input.guess = guessed;
        Q_FALLTHROUGH();
    case 'D':
        input.relevance = workdayYoutube();
        break;
    case 'N':
        input.relevance = Relevance::neutral();
        break;
    // Leaves the relevance unset, which is how an input says that no front window was read.
    case '0':
        break;
    case 'S':
        input.activity = WorkdayEngine::Activity::session;
        break;
    case 'B':
        input.activity = WorkdayEngine::Activity::rest;
        break;
    case 'O':
        input.workTime = false;
        break;
    // After hours and work time exclude each other here. The four codes then differ in one thing
    // each: e has not worked, Z is away, F is in a session, and E is the plain case.
    case 'E':
    case 'e':
    case 'Z':
    case 'F':
        input.workTime = false;
        input.afterHours = true;
        input.workedToday = code != u'e';
        input.away = code == u'Z';
        if (code == u'F')
            input.activity = WorkdayEngine::Activity::session;
        break;
    default:
        // Stops the whole test program, so a mistyped letter in a pattern cannot pass as a quiet
        // call.
        qFatal("unknown input code");
    }
    return input;
}

// Runs a pattern such as "Rx90 Dx10" (90 calls of R, then 10 of D) two seconds apart from
// 09:00 and lists what came back as "call:kind", calls counted from 1.
QString run(WorkdayEngine &engine, const QString &pattern)
{
    QStringList events;
    int call = 0;
    // A segment is one letter, an x and a count: the letter is read at index 0 and the count from
    // index 2. "0x10" is thus ten calls of code 0, not a hexadecimal number.
    for (const QString &segment : pattern.split(u' ', Qt::SkipEmptyParts)) {
        const QChar code = segment.at(0);
        const int count = segment.mid(2).toInt();
        for (int i = 0; i < count; ++i) {
            // Runs on across segments, so "rx80 Sx5 Rx90" numbers its last call 175.
            ++call;
            // Call 1 is at 09:00:00, so call n is 2 * (n - 1) seconds later; call 60 comes at 118
            // seconds. The step must match the 2.0 handed to tick, or the counters and the quiet
            // time would run at different speeds.
            const QDateTime now = nine.addSecs(2 * (call - 1));
            if (const auto nudge = engine.tick(inputFor(code, now), 2.0))
                events.append(QString::number(call) + u':' + toString(nudge->kind));
        }
    }
    return events.join(u' ');
}

// In minutes since midnight: 09:00 to 17:30, with lunch from 12:00 to 13:00.
WorkSchedule officeHours()
{
    WorkSchedule schedule;
    schedule.days = { 2, 3, 4, 5, 6 }; // Monday to Friday
    schedule.start = 540;
    schedule.end = 1050;
    schedule.lunch = WorkSchedule::Lunch { 720, 780 };
    return schedule;
}

// Work hours on, Monday to Friday 09:00 to 17:30 with lunch 12:00 to 13:00, then the named change.
WorkdayHours hoursFor(const QString &setup)
{
    // Starts from the office schedule and changes only what the name stands for. Several branches
    // set two or more fields in one statement, by chained assignment or the comma operator,
    // because the branches have no braces; splitting one over two statements needs braces, or the
    // else chain breaks. An unknown name stops the program.
    WorkdayHours hours;
    hours.workHours = true;
    hours.schedule = officeHours();
    if (setup == QLatin1String("day off"))
        hours.mutedDay = DayKey::of(monday);
    else if (setup == QLatin1String("off yesterday"))
        hours.mutedDay = DayKey::of(monday.addDays(-1));
    else if (setup == QLatin1String("quiet"))
        hours.focusFilter = hours.focusFilterQuiet = true;
    else if (setup == QLatin1String("filter work"))
        hours.focusFilter = hours.focusFilterWork = true;
    else if (setup == QLatin1String("filter work, not followed"))
        hours.focusFilterWork = true;
    else if (setup == QLatin1String("only filter work"))
        hours.workHours = false, hours.focusFilter = hours.focusFilterWork = true;
    else if (setup == QLatin1String("only filter, no work"))
        hours.workHours = false, hours.focusFilter = true;
    else if (setup == QLatin1String("work hours off"))
        hours.workHours = false;
    else if (setup == QLatin1String("overnight"))
        hours.schedule.start = 1320, hours.schedule.end = 360, hours.schedule.lunch.reset();
    else if (setup != QLatin1String("office"))
        qFatal("unknown setup");
    return hours;
}

// What the routine step does every second tick, with every nudge answered at once so that the
// rules run at every call: the gate, work time and after hours from the clock, and a user who
// is on relevant work (or a distraction) whenever the front window is read.
QStringList runDay(WorkdayEngine &engine, const WorkdayHours &hours, const QString &user, bool workedToday,
    const QDateTime &from, const QDateTime &to)
{
    // Times are compared as text, so every event is recorded with its weekday and second.
    QStringList events;
    // The end is included, so equal from and to give exactly one tick. Steps of two seconds hit a
    // full minute such as 17:30:00 only if the start has an even second.
    for (QDateTime now = from; now <= to; now = now.addSecs(2)) {
        // With the gate closed the engine is not ticked at all, so its counters and day marks stay
        // as they were.
        if (!hours.rulesRun())
            continue;
        WorkdayEngine::Input input;
        input.now = now;
        input.dayKey = DayKey::of(now);
        input.workTime = hours.isWorkTime(now);
        input.afterHours = hours.isAfterHours(now);
        // The front window counts only in working time. At lunch and in the evening the input has
        // neither relevance nor guess.
        if (input.workTime) {
            input.relevance = user == QLatin1String("relevant") ? Relevance::relevant() : workdayYoutube();
            if (input.relevance->kind() == Relevance::Kind::relevant)
                input.guess = guessed;
        }
        // Fixed for the whole run; the engine is told whether there was enough focused work and
        // does not work it out from the ticks.
        input.workedToday = workedToday;
        if (const auto nudge = engine.tick(input, 2.0))
            events.append(now.toString(QStringLiteral("ddd HH:mm:ss ")) + toString(nudge->kind));
    }
    return events;
}

// Local time is named explicitly because the schedule is read against the wall clock.
QDateTime workdayAt(const QDate &day, int hour, int minute, int second = 0)
{
    return QDateTime(day, QTime(hour, minute, second), Qt::LocalTime);
}

} // namespace

// Each call adds two seconds. A drift question is due at 120 distracted seconds (60 calls) and an
// offer at 180 relevant seconds (90 calls); they are followed by 900 and 1200 quiet seconds, or
// 450 and 600 calls. The counters keep running during the quiet time, so the next nudge can come
// at the very call that ends it: 60 + 450 = 510. That nudge zeroes the counter again, and the
// remaining 90 calls leave 180 seconds.
void TestWorkdayEngine::countersAndNudges_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<double>("relevantFor");
    QTest::addColumn<double>("distractedFor");

    // Counting; the morning check-in is off so that the first call counts too.
    QTest::newRow("drift question at the 60th call, again right after 900 quiet seconds")
        << "oae"
        << "Dx600"
        << "60:driftCheck 510:driftCheck" << 0.0 << 180.0;
    // The offer zeroes the counter at call 90, and the ten calls after it make 20 seconds.
    QTest::newRow("offer at the 90th call") << "oae"
                                            << "Rx100"
                                            << "90:offer" << 20.0 << 0.0;
    // 90 + 600 = 690. By then far more than 180 seconds have gathered, so only the quiet time held
    // the offer back.
    QTest::newRow("offer again right after 1200 quiet seconds") << "oae"
                                                                << "Rx700"
                                                                << "90:offer 690:offer" << 20.0 << 0.0;
    // The threshold is passed at call 90, but without a guess there is nothing to offer. The time
    // is kept, so the first call with a guess raises the offer at once.
    QTest::newRow("offer waits for a guess") << "oae"
                                             << "rx119 Rx1"
                                             << "120:offer" << 0.0 << 0.0;
    // Counting does not stop at the threshold: 200 calls make 400 seconds.
    QTest::newRow("no guess, no offer") << "oae"
                                        << "rx200"
                                        << "" << 400.0 << 0.0;
    // 50 relevant calls make 100 seconds, and 20 distracted calls take 40 off again. A distraction
    // wears relevant time down instead of clearing it.
    QTest::newRow("distraction takes relevant time away") << "oae"
                                                          << "rx50 Dx20"
                                                          << "" << 60.0 << 40.0;
    // The reverse is harsher: a single relevant call wipes all 60 distracted seconds.
    QTest::newRow("relevant work clears distracted time") << "oae"
                                                          << "Dx30 rx1"
                                                          << "" << 2.0 << 0.0;
    // A neutral call takes one second off each counter, not two: 60 - 10 = 50 and 40 - 10 = 30.
    QTest::newRow("neutral wears both down at half speed") << "oae"
                                                           << "rx50 Dx20 Nx10"
                                                           << "" << 50.0 << 30.0;
    // The same figures as the row above, with no relevance in the input.
    QTest::newRow("nothing in front counts as neutral") << "oae"
                                                        << "rx50 Dx20 0x10"
                                                        << "" << 50.0 << 30.0;
    // Both counters are tested against the floor. Ten neutral calls would take 4 distracted
    // seconds to -6, and five distracted calls would take 2 relevant seconds to -8. If either
    // could go negative, later time would first have to fill the gap.
    QTest::newRow("never below zero") << "oae"
                                      << "Dx2 Nx10 rx1 Dx5"
                                      << "" << 0.0 << 10.0;
    // A frozen counter neither grows nor wears down, although the input says relevant.
    QTest::newRow("away keeps the counters") << "oae"
                                             << "rx50 Ax100"
                                             << "" << 100.0 << 0.0;
    // 100 seconds before the absence and 80 after it reach 180 at call 50 + 100 + 40 = 190.
    QTest::newRow("away time does not count towards an offer") << "oae"
                                                               << "rx50 Ax100 Rx40"
                                                               << "190:offer" << 0.0 << 0.0;
    // The 160 seconds gathered before the session are lost. Counting starts afresh at call 86, and
    // 90 calls on is 175.
    QTest::newRow("a session resets") << "oae"
                                      << "rx80 Sx5 Rx90"
                                      << "175:offer" << 0.0 << 0.0;
    // A single break call is enough: the 100 seconds before it are gone, and the question needs 60
    // new calls.
    QTest::newRow("a break resets") << "oae"
                                    << "Dx50 Bx1 Dx60"
                                    << "111:driftCheck" << 0.0 << 0.0;
    // 59 calls after the reset make 118 seconds, one call short of a question. Without the reset,
    // the question would have come at the tenth of them.
    QTest::newRow("outside working time resets") << "oae"
                                                 << "Dx50 Ox1 Dx59"
                                                 << "" << 0.0 << 118.0;
    // One call after hours clears both counters, here 60 and 40 seconds.
    QTest::newRow("after hours resets") << "oae"
                                        << "rx50 Dx20 ex1"
                                        << "" << 0.0 << 0.0;
    // At call 210 both nudges are due: relevant time is 300 - 120 = 180 seconds, there is a guess,
    // and distracted time has reached 120. Only the question is raised, and it zeroes both
    // counters, so the offer does not follow at the next call.
    QTest::newRow("the drift question beats the offer") << "oae"
                                                        << "rx150 Dx59 Xx1"
                                                        << "210:driftCheck" << 0.0 << 0.0;
    // The last call is relevant, so it clears the 118 distracted seconds and brings relevant time
    // to 300 - 118 + 2 = 184, enough for the offer.
    QTest::newRow("the offer when no question is due") << "oae"
                                                       << "rx150 Dx59 Rx1"
                                                       << "210:offer" << 0.0 << 0.0;
    // The quiet time after the offer ends at call 690, with over 1000 distracted seconds waiting.
    // That call is neutral, so nothing is asked; the distraction at call 691 raises the question.
    QTest::newRow("a question needs a distraction at that call") << "oae"
                                                                 << "Rx90 Dx599 Nx1 Dx1"
                                                                 << "90:offer 691:driftCheck" << 0.0 << 0.0;
    // Switching a nudge off does not stop its counter, which runs on past 120.
    QTest::newRow("asking switched off") << "oe"
                                         << "Dx100"
                                         << "" << 0.0 << 200.0;
    QTest::newRow("offers switched off") << "ae"
                                         << "Rx100"
                                         << "" << 200.0 << 0.0;

    // The morning check-in: the first working-time call of the day at which the user is there.
    QTest::newRow("morning at the first call") << "moae"
                                               << "Rx3"
                                               << "1:morning" << 4.0 << 0.0;
    // The call that raises the check-in is not counted, so the 90 calls for the offer are 2 to 91.
    // The check-in starts no quiet time that would hold the offer back.
    QTest::newRow("morning comes before counting") << "moae"
                                                   << "Rx91"
                                                   << "1:morning 91:offer" << 0.0 << 0.0;
    // Someone already in a session needs no check-in later. The day is marked silently, and all
    // three following calls count.
    QTest::newRow("a session at the first call marks the day") << "moae"
                                                               << "Sx1 Rx3"
                                                               << "" << 6.0 << 0.0;
    QTest::newRow("a break at the first call marks the day") << "moae"
                                                             << "Bx1 Rx3"
                                                             << "" << 6.0 << 0.0;
    // An absence does not use up the check-in; it waits for the first call at which the user is
    // back.
    QTest::newRow("away at the start, morning on return") << "moae"
                                                          << "Ax5 Rx1"
                                                          << "6:morning" << 0.0 << 0.0;
    // Were the day marked here, someone at the desk before work starts would get no check-in that
    // day.
    QTest::newRow("outside working time leaves the day unmarked") << "moae"
                                                                  << "Ox5 Rx1"
                                                                  << "6:morning" << 0.0 << 0.0;
    QTest::newRow("after hours leaves the day unmarked") << "moae"
                                                         << "ex5 Rx1"
                                                         << "6:morning" << 0.0 << 0.0;
    QTest::newRow("morning switched off: counting starts at once") << "oae"
                                                                   << "Rx1"
                                                                   << "" << 2.0 << 0.0;

    // The wrap-up after hours.
    QTest::newRow("wrap-up once") << "moae"
                                  << "Ex5"
                                  << "1:endOfDay" << 0.0 << 0.0;
    // The whole difference from the row above is workedToday, which is false for e.
    QTest::newRow("no wrap-up without ten focused minutes") << "moae"
                                                            << "ex5"
                                                            << "" << 0.0 << 0.0;
    // As with the morning, being away postpones the wrap-up without marking it as done.
    QTest::newRow("wrap-up when back at the desk") << "moae"
                                                   << "Zx5 Ex1"
                                                   << "6:endOfDay" << 0.0 << 0.0;
    QTest::newRow("wrap-up switched off") << "moa"
                                          << "Ex5"
                                          << "" << 0.0 << 0.0;
    // In working time a session keeps nudges back, but the wrap-up does not wait for it to end.
    QTest::newRow("wrap-up during a session") << "moae"
                                              << "Fx1"
                                              << "1:endOfDay" << 0.0 << 0.0;
    // The 118 distracted seconds neither delay the wrap-up nor survive it.
    QTest::newRow("wrap-up comes whatever the counters") << "oae"
                                                         << "Dx59 Ex1"
                                                         << "60:endOfDay" << 0.0 << 0.0;
}

// The events show when a nudge came; the counters show what was left afterwards, which is the only
// evidence in rows that expect no nudge. The pattern has to run before the counters are read.
void TestWorkdayEngine::countersAndNudges()
{
    QFETCH(QString, options);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    QFETCH(double, relevantFor);
    QFETCH(double, distractedFor);

    WorkdayEngine engine;
    engine.options = optionsFrom(options);
    QCOMPARE(run(engine, pattern), expected);
    QCOMPARE(engine.relevantFor, relevantFor);
    QCOMPARE(engine.distractedFor, distractedFor);
}

void TestWorkdayEngine::quietUntilIsSetAndCleared()
{
    // The quiet time runs from the moment of the nudge, not from the start of the distraction.
    WorkdayEngine engine;
    engine.options = optionsFrom(QStringLiteral("oae"));
    QCOMPARE(run(engine, QStringLiteral("Dx60")), QStringLiteral("60:driftCheck"));
    // The 60th call came at 09:01:58.
    QCOMPARE(engine.quietUntil, std::optional(nine.addSecs(118 + 900)));

    // The first call at the end of the quiet time clears it, even with nothing to say.
    WorkdayEngine::Input input = inputFor(u'N', nine.addSecs(118 + 900));
    // A neutral call has nothing to raise, so the cleared field can only come from the passing of
    // time. The end itself already counts as over.
    QVERIFY(!engine.tick(input, 2.0));
    QVERIFY(!engine.quietUntil);

    // A fresh engine, so that nothing of the drift question affects the offer. Its 90th call is at
    // 2 * 89 = 178 seconds.
    WorkdayEngine offered;
    offered.options = optionsFrom(QStringLiteral("oae"));
    QCOMPARE(run(offered, QStringLiteral("Rx90")), QStringLiteral("90:offer"));
    QCOMPARE(offered.quietUntil, std::optional(nine.addSecs(178 + 1200)));
}

void TestWorkdayEngine::nudgesCarryTheirPayload()
{
    // The label and the guess of the call that raised them.
    WorkdayEngine engine;
    engine.options = optionsFrom(QStringLiteral("oae"));
    // Keeps the latest nudge. Each loop stops at exactly the call where its threshold is reached.
    std::optional<NudgeKind> last;
    for (int call = 1; call <= 60; ++call) {
        if (auto nudge = engine.tick(inputFor(u'D', nine.addSecs(2 * (call - 1))), 2.0))
            last = nudge;
    }
    QVERIFY(last && *last == NudgeKind::driftCheck(QStringLiteral("YouTube")));

    last.reset();
    for (int call = 1; call <= 90; ++call) {
        // The same engine goes on an hour later, well past the quiet time that ended 118 + 900 =
        // 1018 seconds after nine. Starting sooner would hold the offer back.
        if (auto nudge = engine.tick(inputFor(u'R', nine.addSecs(3600 + 2 * (call - 1))), 2.0))
            last = nudge;
    }
    QVERIFY(last && *last == NudgeKind::offer(guessed));
}

// After hours lasts two hours from the end of work: 1050 + 120 = 1170 minutes, which is 19:30 and
// no longer included. The last column is the gate for the whole engine and does not depend on the
// moment, which is why it is true even at times with no work.
void TestWorkdayEngine::hours_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<bool>("workTime");
    QTest::addColumn<bool>("afterHours");
    QTest::addColumn<bool>("dayOff");
    QTest::addColumn<bool>("rulesRun");

    QTest::newRow("before work") << "office" << workdayAt(monday, 8, 59) << false << false << false << true;
    QTest::newRow("start of work") << "office" << workdayAt(monday, 9, 0) << true << false << false << true;
    // Lunch is neither work nor after hours, so no wrap-up can come at noon.
    QTest::newRow("lunch") << "office" << workdayAt(monday, 12, 30) << false << false << false << true;
    QTest::newRow("end of lunch") << "office" << workdayAt(monday, 13, 0) << true << false << false << true;
    QTest::newRow("last working minute") << "office" << workdayAt(monday, 17, 29) << true << false << false << true;
    QTest::newRow("end of work") << "office" << workdayAt(monday, 17, 30) << false << true << false << true;
    QTest::newRow("last minute of the evening") << "office" << workdayAt(monday, 19, 29) << false << true << false << true;
    QTest::newRow("evening over") << "office" << workdayAt(monday, 19, 30) << false << false << false << true;
    // A day outside the schedule has no evening either, although its clock times are the same as
    // on Monday.
    QTest::newRow("not a work day") << "office" << workdayAt(saturday, 10, 0) << false << false << false << true;
    QTest::newRow("not a work day's evening") << "office" << workdayAt(saturday, 17, 45) << false << false << false << true;
    // A day off removes work time and the evening but leaves the gate open, so the engine is still
    // ticked and simply finds nothing to do.
    QTest::newRow("day off") << "day off" << workdayAt(monday, 10, 0) << false << false << true << true;
    QTest::newRow("day off's evening") << "day off" << workdayAt(monday, 17, 45) << false << false << true << true;
    QTest::newRow("day off ends at midnight")
        << "day off" << workdayAt(monday.addDays(1), 10, 0) << true << false << false << true;
    // The muted day is compared with the day of the moment, so an old value needs no clearing.
    QTest::newRow("off yesterday") << "off yesterday" << workdayAt(monday, 10, 0) << true << false << false << true;
    QTest::newRow("Focus asks for quiet") << "quiet" << workdayAt(monday, 10, 0) << false << false << false << false;
    // The evening is still reported during quiet; it is the closed gate that keeps the wrap-up
    // away.
    QTest::newRow("quiet evening") << "quiet" << workdayAt(monday, 17, 45) << false << true << false << false;
    // A work Focus adds working time outside the schedule, here on a day that has none.
    QTest::newRow("Focus reports work on a Saturday")
        << "filter work" << workdayAt(saturday, 10, 0) << true << false << false << true;
    // The Focus state is the same as above, but without the setting to follow it, it has no
    // effect.
    QTest::newRow("Focus work, not followed")
        << "filter work, not followed" << workdayAt(saturday, 10, 0) << false << false << false << true;
    QTest::newRow("only Focus: work") << "only filter work" << workdayAt(monday, 10, 0) << true << false << false << true;
    // With work hours off there is no end of work to count from, so 17:45 stays working time for
    // as long as the Focus lasts.
    QTest::newRow("only Focus: never after hours")
        << "only filter work" << workdayAt(monday, 17, 45) << true << false << false << true;
    // Neither source provides working time, so the gate is closed instead of running with nothing
    // to do.
    QTest::newRow("only Focus, not at work")
        << "only filter, no work" << workdayAt(monday, 10, 0) << false << false << false << false;
    QTest::newRow("work hours off") << "work hours off" << workdayAt(monday, 10, 0) << false << false << false << false;
    QTest::newRow("overnight, late") << "overnight" << workdayAt(monday, 23, 0) << true << false << false << true;
    // 06:30 would be within two hours of the 06:00 end, yet a schedule that wraps past midnight
    // gets no after hours.
    QTest::newRow("overnight, after its end") << "overnight" << workdayAt(monday, 6, 30) << false << false << false << true;
    QTest::newRow("overnight, morning") << "overnight" << workdayAt(monday, 7, 0) << false << false << false << true;
}

// The four answers are checked separately because callers combine them: runDay asks for the gate
// first and then for work time and after hours.
void TestWorkdayEngine::hours()
{
    QFETCH(QString, setup);
    QFETCH(QDateTime, when);
    QFETCH(bool, workTime);
    QFETCH(bool, afterHours);
    QFETCH(bool, dayOff);
    QFETCH(bool, rulesRun);

    const WorkdayHours hours = hoursFor(setup);
    QCOMPARE(hours.isWorkTime(when), workTime);
    QCOMPARE(hours.isAfterHours(when), afterHours);
    QCOMPARE(hours.isDayOff(when), dayOff);
    QCOMPARE(hours.rulesRun(), rulesRun);
}

void TestWorkdayEngine::hoursAndOptionsFromSettings()
{
    // Each object is built from the one before it, and destruction runs in reverse, so the storage
    // outlives what uses it.
    ScopedStorage storage;
    UserDefaults defaults(storage.configFolder() + QStringLiteral("/settings.json"));
    SettingsStore settings(defaults);

    // Fresh settings: every nudge on, no work hours, so the rules do not run.
    QVERIFY(WorkdayEngine::Options::fromSettings(settings) == WorkdayEngine::Options());
    QVERIFY(!WorkdayHours::fromSettings(settings, false, false).rulesRun());

    settings.setStoredWorkHours(true);
    settings.setLunchBreak(true);
    settings.setMutedDay(DayKey::of(monday));
    settings.setMorningPrompt(false);
    settings.setAskWhenDrifting(false);
    // The two flags describe the current Focus and are passed in, while following it is a setting.
    // That is why focusFilterWork can be true with focusFilter still false.
    const WorkdayHours hours = WorkdayHours::fromSettings(settings, true, false);
    QVERIFY(hours.workHours);
    QVERIFY(!hours.focusFilter);
    QVERIFY(hours.focusFilterWork);
    QVERIFY(hours.schedule == settings.schedule());
    QVERIFY(hours.isDayOff(workdayAt(monday, 10, 0)));
    // Work hours alone open the gate, even on the day that is muted.
    QVERIFY(hours.rulesRun());

    // Starts from the defaults, so the comparison also shows that the two options not touched
    // above stay as they were.
    WorkdayEngine::Options expected;
    expected.morning = false;
    expected.askWhenDrifting = false;
    QVERIFY(WorkdayEngine::Options::fromSettings(settings) == expected);
}

// Here the moments come from the clock and the schedule, so the rows show the counting rules and
// the hours working together. Most start shortly before an edge, such as 08:58, so that a nudge
// coming too early would be listed as well.
void TestWorkdayEngine::dayInTwoSecondSteps_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("workedToday");
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("to");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("morning at the start of work")
        << "office"
        << "relevant" << true << workdayAt(monday, 8, 58) << workdayAt(monday, 9, 1) << QStringList { "Mon 09:00:00 morning" };
    // The check-in at 09:00:00 is not counted, so the 90 calls run from 09:00:02 to 09:03:00. Each
    // later offer comes 1200 seconds after the last.
    QTest::newRow("offers every twenty minutes")
        << "office"
        << "relevant" << true << workdayAt(monday, 8, 58) << workdayAt(monday, 9, 45)
        << QStringList { "Mon 09:00:00 morning", "Mon 09:03:00 offer", "Mon 09:23:00 offer", "Mon 09:43:00 offer" };
    // 60 calls from 09:00:02 end at 09:02:00, and each question is followed by 900 quiet seconds.
    QTest::newRow("drift questions every fifteen minutes")
        << "office"
        << "distracting" << true << workdayAt(monday, 8, 58) << workdayAt(monday, 9, 33)
        << QStringList { "Mon 09:00:00 morning", "Mon 09:02:00 driftCheck", "Mon 09:17:00 driftCheck",
               "Mon 09:32:00 driftCheck" };
    // Work that stops at noon does not count towards an offer after lunch.
    QTest::newRow("lunch resets and is silent") << "office"
                                                << "relevant" << true << workdayAt(monday, 11, 58) << workdayAt(monday, 13, 4)
                                                << QStringList { "Mon 11:58:00 morning", "Mon 13:02:58 offer" };
    QTest::newRow("day off: nothing all day")
        << "day off"
        << "relevant" << true << workdayAt(monday, 8, 58) << workdayAt(monday, 19, 32) << QStringList();
    QTest::newRow("off yesterday: a normal day")
        << "off yesterday"
        << "relevant" << true << workdayAt(monday, 8, 58) << workdayAt(monday, 9, 1) << QStringList { "Mon 09:00:00 morning" };
    QTest::newRow("not a work day") << "office"
                                    << "relevant" << true << workdayAt(saturday, 8, 58) << workdayAt(saturday, 19, 32)
                                    << QStringList();
    // The run begins in working time, so its first tick brings the check-in. The 59 calls up to
    // 17:29:58 make 118 seconds, too few for an offer before the wrap-up.
    QTest::newRow("evening wrap-up once") << "office"
                                          << "relevant" << true << workdayAt(monday, 17, 28) << workdayAt(monday, 19, 32)
                                          << QStringList { "Mon 17:28:00 morning", "Mon 17:30:00 endOfDay" };
    QTest::newRow("no wrap-up without ten focused minutes")
        << "office"
        << "relevant" << false << workdayAt(monday, 17, 28) << workdayAt(monday, 19, 32) << QStringList { "Mon 17:28:00 morning" };
    // 05:58 on Monday is working time because Monday itself is a listed day. The run goes past
    // 08:00 to cover the two hours in which a daytime schedule would have its wrap-up.
    QTest::newRow("overnight work has no wrap-up")
        << "overnight"
        << "relevant" << true << workdayAt(monday, 5, 58) << workdayAt(monday, 8, 10) << QStringList { "Mon 05:58:00 morning" };
    QTest::newRow("Focus asks for quiet")
        << "quiet"
        << "distracting" << true << workdayAt(monday, 8, 58) << workdayAt(monday, 19, 32) << QStringList();
    // The check-in and the offer follow the same timing as on a scheduled day: 90 calls after
    // 10:00:00 is 10:03:00.
    QTest::newRow("Focus reports work on a Saturday")
        << "filter work"
        << "relevant" << true << workdayAt(saturday, 10, 0) << workdayAt(saturday, 10, 4)
        << QStringList { "Sat 10:00:00 morning", "Sat 10:03:00 offer" };
    QTest::newRow("work hours off") << "work hours off"
                                    << "distracting" << true << workdayAt(monday, 8, 58) << workdayAt(monday, 19, 32)
                                    << QStringList();
}

// The engine keeps its default options, with every nudge switched on, so a row also fails on a
// nudge it does not list.
void TestWorkdayEngine::dayInTwoSecondSteps()
{
    QFETCH(QString, setup);
    QFETCH(QString, user);
    QFETCH(bool, workedToday);
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, to);
    QFETCH(QStringList, expected);

    WorkdayEngine engine;
    QCOMPARE(runDay(engine, hoursFor(setup), user, workedToday, from, to), expected);
}

void TestWorkdayEngine::keepWorkingBringsTheWrapUpBackLater()
{
    const WorkdayHours hours = hoursFor(QStringLiteral("office"));
    WorkdayEngine engine;
    // From and to are equal, so this is a single tick.
    QCOMPARE(runDay(engine, hours, QStringLiteral("relevant"), true, workdayAt(monday, 17, 40), workdayAt(monday, 17, 40)),
        QStringList { "Mon 17:40:00 endOfDay" });

    // "Keep working" on the card at 17:40.
    engine.snoozeEndOfDay(workdayAt(monday, 17, 40));
    // The mark for today must be gone, or the wrap-up would count as done and not return.
    QVERIFY(!engine.endDay);
    // Starts one step after the first run, so no moment is ticked twice. The snooze lasts 30
    // minutes, and 18:10 is still inside the evening that ends at 19:30. Running on to 19:40 shows
    // that the wrap-up returns only once.
    QCOMPARE(runDay(engine, hours, QStringLiteral("relevant"), true, workdayAt(monday, 17, 40, 2), workdayAt(monday, 19, 40)),
        QStringList { "Mon 18:10:00 endOfDay" });
    // Left alone once passed.
    QCOMPARE(engine.endSnoozedUntil, std::optional(workdayAt(monday, 18, 10)));
}

// One engine runs from Monday morning to Tuesday evening without being reset, so the second day's
// nudges depend on the day key changing at midnight.
void TestWorkdayEngine::newDayRearmsMorningAndWrapUp()
{
    const WorkdayHours hours = hoursFor(QStringLiteral("office"));
    WorkdayEngine engine;
    // Without these two, the list would fill with offers; what remains are the nudges that come
    // once a day.
    engine.options.offer = false;
    engine.options.askWhenDrifting = false;
    const QStringList events
        = runDay(engine, hours, QStringLiteral("relevant"), true, workdayAt(monday, 8, 0), workdayAt(monday.addDays(1), 19, 40));
    QCOMPARE(events,
        (QStringList {
            "Mon 09:00:00 morning", "Mon 17:30:00 endOfDay", "Tue 09:00:00 morning", "Tue 17:30:00 endOfDay" }));
    // The mark holds the latest day only; Tuesday has replaced Monday.
    QCOMPARE(engine.morningDay, std::optional(DayKey::of(monday.addDays(1))));
}

void TestWorkdayEngine::nudgeEquality()
{
    const QDateTime noon = workdayAt(monday, 12, 0);
    // Shared by the list and the guest comparison further down, which changes a single field of a
    // copy.
    const GuestVisit duck { Guest::rubberDuck, QStringLiteral("DAY 256."), QStringLiteral("Explain your bug.") };
    // A new kind needs an entry here at its place in the enum, or the size and order checks below
    // fail.
    const QList<NudgeKind> all {
        NudgeKind::offer(guessed),
        NudgeKind::driftCheck(QStringLiteral("YouTube")),
        NudgeKind::checkIn(QStringLiteral("Write intro"), 25),
        NudgeKind::stuck(25),
        NudgeKind::jarAtBreak(3),
        NudgeKind::calendarStarted(QStringLiteral("Deep work"), noon),
        NudgeKind::achievement(QStringLiteral("firstSession"), std::nullopt),
        NudgeKind::guest(duck),
        NudgeKind::paperclip(PaperclipTip::letter),
        NudgeKind::morning(),
        NudgeKind::endOfDay(),
    };
    // One of each case, in case order, each equal only to itself.
    QCOMPARE(all.size(), qsizetype(allCases<NudgeKind::Kind>().size()));
    // Compares every pair in both directions, so two kinds whose payloads happen to look alike,
    // such as the morning and the wrap-up with none at all, must still differ by kind.
    for (qsizetype i = 0; i < all.size(); ++i) {
        QVERIFY(all[i].kind == allCases<NudgeKind::Kind>()[i]);
        for (qsizetype j = 0; j < all.size(); ++j)
            QCOMPARE(all[i] == all[j], i == j);
    }

    // Payloads count; stray fields of other cases do not.
    QVERIFY(!(NudgeKind::offer(guessed) == NudgeKind::offer(TaskGuess { guessed.task, true, std::nullopt })));
    // From here on both sides are of the same kind and differ in one payload field, so a field
    // left out of the comparison makes its line fail.
    QVERIFY(!(NudgeKind::driftCheck(QStringLiteral("YouTube")) == NudgeKind::driftCheck(QStringLiteral("Reddit"))));
    QVERIFY(!(NudgeKind::checkIn(QStringLiteral("A"), 25) == NudgeKind::checkIn(QStringLiteral("A"), 30)));
    QVERIFY(!(NudgeKind::checkIn(QStringLiteral("A"), 25) == NudgeKind::checkIn(QStringLiteral("B"), 25)));
    QVERIFY(!(NudgeKind::stuck(25) == NudgeKind::stuck(30)));
    QVERIFY(!(NudgeKind::jarAtBreak(3) == NudgeKind::jarAtBreak(4)));
    QVERIFY(!(NudgeKind::calendarStarted(QStringLiteral("Deep work"), noon)
        == NudgeKind::calendarStarted(QStringLiteral("Deep work"), noon.addSecs(60))));
    // An absent value and a present one must differ as well.
    QVERIFY(!(NudgeKind::achievement(QStringLiteral("firstSession"), std::nullopt)
        == NudgeKind::achievement(QStringLiteral("firstSession"), QStringLiteral("today"))));
    GuestVisit otherLine = duck;
    otherLine.line = QStringLiteral("Quack.");
    QVERIFY(!(NudgeKind::guest(duck) == NudgeKind::guest(otherLine)));
    QVERIFY(!(NudgeKind::paperclip(PaperclipTip::letter) == NudgeKind::paperclip(PaperclipTip::found)));

    // A morning nudge has no payload, so a label and minutes left in the object must not make it
    // unequal.
    NudgeKind morning = NudgeKind::morning();
    morning.label = QStringLiteral("left over");
    morning.minutes = 5;
    QVERIFY(morning == NudgeKind::morning());
    // For this kind the minutes count but the task does not, although the task does count for a
    // check-in.
    NudgeKind stuck = NudgeKind::stuck(25);
    stuck.task = QStringLiteral("left over");
    QVERIFY(stuck == NudgeKind::stuck(25));

    // The event lists above are built from these names, so renaming a case changes the expected
    // strings too.
    QCOMPARE(toString(NudgeKind::Kind::calendarStarted), QStringLiteral("calendarStarted"));
    QVERIFY(fromString<NudgeKind::Kind>(u"endOfDay") == NudgeKind::Kind::endOfDay);
    QCOMPARE(toString(Guest::rubberDuck), QStringLiteral("rubberDuck"));
    QCOMPARE(title(Guest::fairyLights), QStringLiteral("Fairy lights"));
    QCOMPARE(allCases<Guest>().size(), std::size_t(11));
    // Names are matched with their exact case, and an unknown one gives an empty result rather
    // than some default guest.
    QVERIFY(!fromString<Guest>(u"RubberDuck"));
}

QTEST_GUILESS_MAIN(TestWorkdayEngine)
#include "TestWorkdayEngine.moc"
