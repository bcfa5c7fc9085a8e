/*
 * Checks how calendar events become the blocks that hold the user: which events count, when a
 * block is going on, which titles mark focus time and how a block's id is made. Events start from
 * one standard meeting that a test alters, pass through CalendarBlock::fromEvents() and are
 * compared as blocks. The functions under test get the events, keywords and moment as arguments,
 * so the tests share no state and can run in any order.
 */
#include "sensing/CalendarBlock.h"

#include <QTest>
#include <QTimeZone>

// Lets an event travel in a QVariant, which a test table column of this type needs.
Q_DECLARE_METATYPE(CalendarEvent)

class TestCalendarBlock : public QObject
{
    Q_OBJECT

private slots:
    void whichEventsCount_data();
    void whichEventsCount();
    void goingOnAtMoment_data();
    void goingOnAtMoment();
    void focusKeywords_data();
    void focusKeywords();
    void blocksKeepOrderAndTitles();
    void idsPerOccurrence();
};

namespace {

QDateTime at(int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2024, 3, 4), QTime(hour, minute, second), Qt::UTC);
}

// A meeting that counts as it stands, from 10:00 to 11:00 UTC. Tests change just the fields they
// are about, so a different result can be put down to that change.
CalendarEvent meeting(const QString &title = QStringLiteral("Standup"))
{
    CalendarEvent event;
    event.identifier = QStringLiteral("A1B2C3:standup");
    event.title = title;
    event.start = at(10, 0);
    event.end = at(11, 0);
    return event;
}

QStringList titles(const QList<CalendarBlock> &blocks)
{
    QStringList list;
    for (const CalendarBlock &block : blocks)
        list << block.title;
    return list;
}

} // namespace

void TestCalendarBlock::whichEventsCount_data()
{
    QTest::addColumn<CalendarEvent>("event");
    QTest::addColumn<bool>("counts");

    using Availability = CalendarEvent::Availability;
    using Status = CalendarEvent::Status;
    CalendarEvent event = meeting();
    QTest::newRow("busy") << event << true;
    // The row above already holds its own copy, so changing the event here does not turn "busy"
    // into an all-day event.
    event.isAllDay = true;
    QTest::newRow("all-day") << event << false;

    const auto with = [](Availability availability, Status status) {
        CalendarEvent changed = meeting();
        changed.availability = availability;
        changed.status = status;
        return changed;
    };
    // One reason is enough to drop an event: free though confirmed, or cancelled though busy.
    // Tentative counts in either field.
    QTest::newRow("free") << with(Availability::free, Status::confirmed) << false;
    QTest::newRow("cancelled") << with(Availability::busy, Status::canceled) << false;
    QTest::newRow("free and cancelled") << with(Availability::free, Status::canceled) << false;
    QTest::newRow("tentative availability") << with(Availability::tentative, Status::none) << true;
    QTest::newRow("tentative status") << with(Availability::busy, Status::tentative) << true;
    QTest::newRow("out of office") << with(Availability::unavailable, Status::confirmed) << true;
    QTest::newRow("availability unknown") << with(Availability::notSupported, Status::none) << true;
}

void TestCalendarBlock::whichEventsCount()
{
    QFETCH(CalendarEvent, event);
    QFETCH(bool, counts);

    QCOMPARE(CalendarBlock::counts(event), counts);
    // Ties the two functions together: what counts() rejects must also be left out by
    // fromEvents().
    QCOMPARE(CalendarBlock::fromEvents({ event }, {}).size(), counts ? 1 : 0);
}

void TestCalendarBlock::goingOnAtMoment_data()
{
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<bool>("goingOn");

    // A meeting from 10:00 to 11:00.
    QTest::newRow("a second before") << at(9, 59, 59) << false;
    QTest::newRow("at the start") << at(10, 0) << true;
    QTest::newRow("halfway") << at(10, 30) << true;
    QTest::newRow("last second") << at(10, 59, 59) << true;
    // The end is not part of the block, so of two meetings that follow each other only the later
    // is going on at the moment they meet.
    QTest::newRow("at the end") << at(11, 0) << false;
    // 11:30 at an offset of 3600 seconds is 10:30 UTC, halfway through. Moments are compared as
    // points in time, not by the hour on the clock.
    QTest::newRow("same time, another zone") << QDateTime(QDate(2024, 3, 4), QTime(11, 30), QTimeZone(3600)) << true;
}

void TestCalendarBlock::goingOnAtMoment()
{
    QFETCH(QDateTime, moment);
    QFETCH(bool, goingOn);

    const auto blocks = CalendarBlock::fromEvents({ meeting() }, {});
    QCOMPARE(blocks.size(), 1);
    QCOMPARE(blocks.first().isGoingOn(moment), goingOn);
    QCOMPARE(CalendarBlock::goingOn(blocks, moment).size(), goingOn ? 1 : 0);
}

void TestCalendarBlock::focusKeywords_data()
{
    QTest::addColumn<QStringList>("keywords");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("isFocus");

    // A keyword matches anywhere in the title and in any case, even inside a word, as REFOCUS
    // shows. The characters must otherwise agree: "Deep-work" lacks the space of "Deep work".
    const QStringList keywords { QStringLiteral("Focus"), QStringLiteral("Deep work") };
    QTest::newRow("Focus time") << keywords << "Focus time" << true;
    QTest::newRow("deep work: report") << keywords << "deep work: report" << true;
    QTest::newRow("REFOCUS") << keywords << "REFOCUS" << true;
    QTest::newRow("Deep-work") << keywords << "Deep-work" << false;
    QTest::newRow("Standup") << keywords << "Standup" << false;
    QTest::newRow("empty title") << keywords << "" << false;
    // Every title contains the empty string, so an empty keyword has to be skipped or it would
    // mark all blocks as focus.
    QTest::newRow("only empty keywords") << QStringList { QString(), QString() } << "Focus time" << false;
    QTest::newRow("no keywords") << QStringList() << "Focus time" << false;
    QTest::newRow("beyond ASCII") << QStringList { QStringLiteral("FOKUSZEIT Ü") } << "Fokuszeit ü am Morgen" << true;
}

void TestCalendarBlock::focusKeywords()
{
    QFETCH(QStringList, keywords);
    QFETCH(QString, title);
    QFETCH(bool, isFocus);

    const auto blocks = CalendarBlock::fromEvents({ meeting(title) }, keywords);
    QCOMPARE(blocks.size(), 1);
    // The match ignores case, but the block keeps the title as it was written.
    QCOMPARE(blocks.first().title, title);
    QCOMPARE(blocks.first().isFocus, isFocus);
}

void TestCalendarBlock::blocksKeepOrderAndTitles()
{
    CalendarEvent untitled = meeting();
    untitled.identifier = QStringLiteral("untitled");
    // No title at all, as opposed to an empty one; the block is then called "Busy".
    untitled.title.reset();
    CalendarEvent focus = meeting(QStringLiteral("Focus block"));
    focus.identifier = QStringLiteral("focus");
    focus.start = at(9, 0);
    focus.end = at(12, 0);
    CalendarEvent lunch = meeting(QStringLiteral("Lunch"));
    lunch.identifier = QStringLiteral("lunch");
    lunch.start = at(12, 0);
    lunch.end = at(13, 0);
    CalendarEvent holiday = meeting(QStringLiteral("Holiday"));
    holiday.isAllDay = true;
    CalendarEvent cancelled = meeting(QStringLiteral("Cancelled review"));
    cancelled.status = CalendarEvent::Status::canceled;

    // Deliberately not in order of time: the blocks must come out in the order of the events, with
    // the all-day and the cancelled one left out.
    const auto blocks
        = CalendarBlock::fromEvents({ lunch, holiday, untitled, cancelled, focus }, { QStringLiteral("focus") });
    QCOMPARE(titles(blocks), (QStringList { "Lunch", "Busy", "Focus block" }));
    QCOMPARE(blocks.at(2).isFocus, true);
    QCOMPARE(blocks.at(2).start, at(9, 0));
    QCOMPARE(blocks.at(2).end, at(12, 0));

    // At 10:15 both the untitled meeting, 10:00 to 11:00, and the focus block, 9:00 to 12:00, are
    // going on. Overlapping blocks are all returned, in list order.
    QCOMPARE(titles(CalendarBlock::goingOn(blocks, at(10, 15))), (QStringList { "Busy", "Focus block" }));
    // At 12:00 the focus block has just ended and lunch has just begun, so only lunch is left.
    QCOMPARE(titles(CalendarBlock::goingOn(blocks, at(12, 0))), QStringList { "Lunch" });
    QVERIFY(CalendarBlock::goingOn(blocks, at(13, 0)).isEmpty());
    QVERIFY(CalendarBlock::goingOn({}, at(10, 15)).isEmpty());
}

// Both events carry the same identifier, as repeats of one event may, so the start time has to go
// into the id to tell them apart.
void TestCalendarBlock::idsPerOccurrence()
{
    CalendarEvent monday = meeting();
    CalendarEvent nextMonday = meeting();
    nextMonday.start = monday.start.addDays(7);
    nextMonday.end = monday.end.addDays(7);

    const auto blocks = CalendarBlock::fromEvents({ monday, nextMonday }, {});
    // 1709546400 is 10:00 UTC on 4 March 2024 in seconds since 1970. The second id is higher by
    // 604800, which is seven days.
    QCOMPARE(blocks.at(0).id, QStringLiteral("A1B2C3:standup@1709546400.0"));
    QCOMPARE(blocks.at(1).id, QStringLiteral("A1B2C3:standup@1710151200.0"));
    // The seconds carry a decimal: 500 ms gives .5, and a whole second still gets .0, even at 0.
    QCOMPARE(CalendarBlock::makeId(QStringLiteral("x"), at(10, 0).addMSecs(500)), QStringLiteral("x@1709546400.5"));
    QCOMPARE(
        CalendarBlock::makeId(QStringLiteral("x"), QDateTime::fromSecsSinceEpoch(0, Qt::UTC)), QStringLiteral("x@0.0"));
    QVERIFY(!(blocks.at(0) == blocks.at(1)));
}

QTEST_GUILESS_MAIN(TestCalendarBlock)
#include "TestCalendarBlock.moc"
