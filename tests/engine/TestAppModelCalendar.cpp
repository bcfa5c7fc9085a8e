#include "EngineFakes.h"

#include "storage/DayKey.h"

#include <QSignalSpy>
#include <QTest>

#include <time.h>

namespace {

QDateTime monday(int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2026, 3, 9), QTime(hour, minute, second), Qt::UTC);
}

CalendarEvent calendarEvent(const QString &id, const QString &title, const QDateTime &start, const QDateTime &end)
{
    CalendarEvent made;
    made.identifier = id;
    made.title = title;
    made.start = start;
    made.end = end;
    return made;
}

} // namespace

// Calendar sync on with the usual keywords, work hours off so that only the calendar speaks.
struct CalendarRig : ModelRig
{
    CalendarRig() { makeSettings().setStoredCalendarSync(true); }
    AppModel &start()
    {
        build();
        link();
        return *model;
    }
    // The calendar step runs on every fifth tick: the next one lands on `moment`.
    void stepAt(const QDateTime &moment)
    {
        const int ticks = int(5 - model->ticks() % 5);
        clock.set(moment.addSecs(-ticks));
        run(ticks);
    }
};

class TestAppModelCalendar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void focusBlockStartsASession_data();
    void focusBlockStartsASession();
    void oncePerBlock();
    void waitsForTheSessionToEnd();
    void noStart_data();
    void noStart();
    void meetings_data();
    void meetings();
    void permissionWithdrawn();
    void nothingWithSyncOff();
};

void TestAppModelCalendar::initTestCase()
{
    // Day keys and days off are local time; the rig's clock is UTC, so make local time UTC too.
    // Each test file runs as its own process.
    qputenv("TZ", "UTC");
    tzset();
}

void TestAppModelCalendar::focusBlockStartsASession_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("tomorrowFirst");
    QTest::addColumn<QDateTime>("seenAt");
    QTest::addColumn<QString>("task");
    QTest::addColumn<int>("minutes");

    QTest::newRow("three seconds in") << QStringLiteral("Focus time") << QString() << monday(14, 0, 3)
                                      << QStringLiteral("Focus time") << 59;
    QTest::newRow("three minutes left") << QStringLiteral("Focus time") << QString() << monday(14, 57)
                                        << QStringLiteral("Focus time") << 5;
    QTest::newRow("nine minutes and a half left")
        << QStringLiteral("Focus time") << QString() << monday(14, 50, 30) << QStringLiteral("Focus time") << 9;
    QTest::newRow("keyword title, line for today") << QStringLiteral("focus") << QStringLiteral("Write the report")
                                                   << monday(14, 0) << QStringLiteral("Write the report") << 60;
    QTest::newRow("other keyword title, line for today")
        << QStringLiteral("DEEP WORK") << QStringLiteral("Plan") << monday(14, 0) << QStringLiteral("Plan") << 60;
    QTest::newRow("keyword title, no line")
        << QStringLiteral("Focus") << QString() << monday(14, 0) << QStringLiteral("Focus") << 60;
    QTest::newRow("keyword inside the title") << QStringLiteral("Focus: write report") << QStringLiteral("Plan")
                                              << monday(14, 0) << QStringLiteral("Focus: write report") << 60;
}

void TestAppModelCalendar::focusBlockStartsASession()
{
    QFETCH(QString, title);
    QFETCH(QString, tomorrowFirst);
    QFETCH(QDateTime, seenAt);
    QFETCH(QString, task);
    QFETCH(int, minutes);

    CalendarRig rig;
    rig.makeSettings().setTomorrowFirst(tomorrowFirst);
    rig.calendar.calendar = { calendarEvent(QStringLiteral("block"), title, monday(14, 0), monday(15, 0)) };
    AppModel &model = rig.start();
    rig.stepAt(seenAt);

    QVERIFY(model.phase() == Phase::focus);
    QCOMPARE(model.session()->task, task);
    QCOMPARE(model.session()->minutes, minutes);
    QCOMPARE(model.session()->startedAt, seenAt);
    QVERIFY(model.session()->origin == SessionOrigin::calendar);
    QCOMPARE(model.nudge(), std::optional(NudgeKind::calendarStarted(task, monday(15, 0))));
    QVERIFY(!model.inMeeting());
}

void TestAppModelCalendar::oncePerBlock()
{
    CalendarRig rig;
    rig.calendar.calendar
        = { calendarEvent(QStringLiteral("a"), QStringLiteral("Focus A"), monday(14, 0), monday(14, 20)),
              calendarEvent(QStringLiteral("b"), QStringLiteral("Focus B"), monday(14, 0), monday(14, 30)) };
    AppModel &model = rig.start();
    rig.stepAt(monday(14, 0));
    QVERIFY(model.session());
    // The first in the calendar's order.
    QCOMPARE(model.session()->task, QStringLiteral("Focus A"));
    QCOMPARE(model.session()->minutes, 20);

    // Ended early: while the block is on, it is still the one in front and starts nothing more.
    model.endSession(false);
    rig.run(60);
    QVERIFY(model.phase() == Phase::idle);
    rig.clock.set(monday(14, 19, 50));
    rig.run(9);
    QVERIFY(model.phase() == Phase::idle);
    // Once it is over, the overlapping block that is still on starts its session.
    rig.stepAt(monday(14, 20));
    QVERIFY(model.phase() == Phase::focus);
    QCOMPARE(model.session()->task, QStringLiteral("Focus B"));
    QCOMPARE(model.session()->minutes, 10);
    model.endSession(false);
    rig.run(60);
    QVERIFY(model.phase() == Phase::idle);
    QCOMPARE(model.calendarStarted(),
        (QSet<QString> { CalendarBlock::makeId(QStringLiteral("a"), monday(14, 0)),
            CalendarBlock::makeId(QStringLiteral("b"), monday(14, 0)) }));
}

void TestAppModelCalendar::waitsForTheSessionToEnd()
{
    CalendarRig rig;
    rig.calendar.calendar
        = { calendarEvent(QStringLiteral("a"), QStringLiteral("Deep work"), monday(14, 0), monday(15, 0)) };
    AppModel &model = rig.start();
    rig.stepAt(monday(13, 50));
    model.startSession(QStringLiteral("Email"), 0, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
    rig.stepAt(monday(14, 0));
    rig.run(60);
    QCOMPARE(model.session()->task, QStringLiteral("Email"));
    QVERIFY(model.calendarStarted().isEmpty());

    // A break holds it back too.
    model.startBreak();
    rig.run(60);
    QVERIFY(model.phase() == Phase::rest);

    // Idle again with 2.5 minutes of the block left: a session of five.
    model.endBreak(false);
    rig.stepAt(monday(14, 57, 30));
    QVERIFY(model.phase() == Phase::focus && model.session());
    QCOMPARE(model.session()->task, QStringLiteral("Deep work"));
    QCOMPARE(model.session()->minutes, 5);
}

void TestAppModelCalendar::noStart_data()
{
    QTest::addColumn<bool>("dayOff");
    QTest::addColumn<bool>("calendarStarts");
    QTest::newRow("day off") << true << true;
    QTest::newRow("calendarStarts off") << false << false;
}

void TestAppModelCalendar::noStart()
{
    QFETCH(bool, dayOff);
    QFETCH(bool, calendarStarts);
    CalendarRig rig;
    SettingsStore &settings = rig.makeSettings();
    settings.setCalendarStarts(calendarStarts);
    if (dayOff)
        settings.setMutedDay(DayKey::of(monday(12, 0)));
    const CalendarEvent focus
        = calendarEvent(QStringLiteral("a"), QStringLiteral("Focus"), monday(14, 0), monday(15, 0));
    const CalendarEvent meeting
        = calendarEvent(QStringLiteral("m"), QStringLiteral("Standup"), monday(14, 0), monday(14, 15));
    rig.calendar.calendar = { focus, meeting };
    AppModel &model = rig.start();
    rig.stepAt(monday(14, 0));
    rig.run(30);
    QVERIFY(model.phase() == Phase::idle);
    QVERIFY(!model.nudge());
    QVERIFY(model.calendarStarted().isEmpty());
    // The meeting is still followed.
    QCOMPARE(model.inMeeting().value_or(CalendarBlock()).title, QStringLiteral("Standup"));
}

void TestAppModelCalendar::meetings_data()
{
    QTest::addColumn<bool>("pauses");
    QTest::newRow("meetings pause") << true;
    QTest::newRow("meetings do not pause") << false;
}

void TestAppModelCalendar::meetings()
{
    QFETCH(bool, pauses);
    CalendarRig rig;
    SettingsStore &settings = rig.makeSettings();
    settings.setCalendarPausesMeetings(pauses);
    settings.setCalendarStarts(false);
    rig.calendar.calendar = { calendarEvent(QStringLiteral("f"), QStringLiteral("Focus"), monday(10, 0), monday(12, 0)),
        calendarEvent(QStringLiteral("m1"), QStringLiteral("Standup"), monday(10, 0), monday(10, 30)),
        calendarEvent(QStringLiteral("m2"), QStringLiteral("Review"), monday(10, 15), monday(11, 0)) };
    AppModel &model = rig.start();
    QSignalSpy changes(&model, &AppModel::inMeetingChanged);

    rig.stepAt(monday(9, 59, 59));
    rig.run(4);
    QVERIFY(!model.inMeeting());
    // Seen at the next step, every fifth tick; a focus block is never the meeting.
    rig.run(1);
    QCOMPARE(model.inMeeting().has_value(), pauses);
    if (!pauses) {
        rig.clock.set(monday(10, 20));
        rig.run(60);
        QVERIFY(!model.inMeeting());
        QCOMPARE(changes.count(), 0);
        return;
    }
    QCOMPARE(model.inMeeting()->title, QStringLiteral("Standup"));
    QVERIFY(!model.inMeeting()->isFocus);
    // The same meeting is not announced again; the first one in order wins while both run.
    rig.clock.set(monday(10, 20));
    rig.run(60);
    QCOMPARE(model.inMeeting()->title, QStringLiteral("Standup"));
    QCOMPARE(changes.count(), 1);
    rig.clock.set(monday(10, 30));
    rig.run(60);
    QCOMPARE(model.inMeeting()->title, QStringLiteral("Review"));
    QCOMPARE(changes.count(), 2);
    rig.clock.set(monday(11, 0));
    rig.run(60);
    QVERIFY(!model.inMeeting());
    QCOMPARE(changes.count(), 3);

    // Switching the setting off clears it at the next step.
    rig.clock.set(monday(10, 40));
    rig.run(60);
    QVERIFY(model.inMeeting());
    settings.setCalendarPausesMeetings(false);
    rig.run(5);
    QVERIFY(!model.inMeeting());
}

void TestAppModelCalendar::permissionWithdrawn()
{
    CalendarRig rig;
    rig.calendar.calendar
        = { calendarEvent(QStringLiteral("m"), QStringLiteral("Standup"), monday(10, 0), monday(11, 0)) };
    AppModel &model = rig.start();
    rig.stepAt(monday(10, 5));
    QVERIFY(model.inMeeting());
    rig.calendar.status = CalendarAuthorization::denied;
    rig.run(4);
    QVERIFY(model.inMeeting());
    rig.run(1);
    QVERIFY(!model.inMeeting());
    // No permission, no focus blocks either.
    rig.calendar.calendar
        = { calendarEvent(QStringLiteral("f"), QStringLiteral("Focus"), monday(10, 0), monday(11, 0)) };
    rig.run(30);
    QVERIFY(model.phase() == Phase::idle);
}

void TestAppModelCalendar::nothingWithSyncOff()
{
    CalendarRig rig;
    SettingsStore &settings = rig.makeSettings();
    rig.calendar.calendar
        = { calendarEvent(QStringLiteral("m"), QStringLiteral("Standup"), monday(10, 0), monday(10, 30)) };
    AppModel &model = rig.start();
    rig.stepAt(monday(10, 5));
    QVERIFY(model.inMeeting());

    settings.setStoredCalendarSync(false);
    rig.calendar.fetches.clear();
    rig.calendar.calendar << calendarEvent(QStringLiteral("f"), QStringLiteral("Focus"), monday(10, 0), monday(12, 0));
    rig.clock.set(monday(10, 40));
    rig.run(60);
    // Nothing asked, nothing started, and the last meeting kept.
    QVERIFY(rig.calendar.fetches.isEmpty());
    QVERIFY(model.phase() == Phase::idle);
    QCOMPARE(model.inMeeting()->title, QStringLiteral("Standup"));
}

QTEST_GUILESS_MAIN(TestAppModelCalendar)
#include "TestAppModelCalendar.moc"
