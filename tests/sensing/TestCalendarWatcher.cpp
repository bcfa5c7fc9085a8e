/*
 * Checks how a CalendarWatcher answers the question of what is going on now without asking its
 * calendar source each time. current() is given the moment and the keywords, fetches a window of
 * events when it has no usable cache, and filters the cached blocks down to that moment. The
 * source's access status decides whether it answers at all, and a new status, a new request for
 * access or news from the source drops the cache. Most tests use a fake source that records its
 * fetches; the last reads a real file through IcsCalendarSource.
 */
#include "platform/fake/FakeCalendarSource.h"
#include "platform/linux/IcsCalendarSource.h"
#include "sensing/CalendarWatcher.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QStringList keywords { QStringLiteral("Focus"), QStringLiteral("Deep work") };

QDateTime at(int hour, int minute = 0, int second = 0)
{
    return QDateTime(QDate(2024, 3, 4), QTime(hour, minute, second), Qt::UTC);
}

// The title is optional because an event without one and an event with an empty one are treated
// differently.
CalendarEvent makeEvent(const QString &id, std::optional<QString> title, const QDateTime &start, const QDateTime &end)
{
    CalendarEvent e;
    e.identifier = id;
    e.title = std::move(title);
    e.start = start;
    e.end = end;
    return e;
}

QStringList titles(const QList<CalendarBlock> &blocks)
{
    QStringList result;
    for (const CalendarBlock &block : blocks)
        result.append(block.title);
    return result;
}

} // namespace

// The watcher is told the time with each call, so the tests need no clock: they simply pass later
// or earlier moments.
class TestCalendarWatcher : public QObject
{
    Q_OBJECT

private slots:
    void startsWithTheSourceStatus();
    void fetchesTwelveHoursEitherSide();
    void answerKeptForThirtySeconds_data();
    void answerKeptForThirtySeconds();
    void onlyEventsThatHoldTheUser();
    void blocksGoingOnWithinOneFetch_data();
    void blocksGoingOnWithinOneFetch();
    void keywordsCountFromTheNextFetch();

    void withoutFullAccessNothing_data();
    void withoutFullAccessNothing();
    void statusChangeDropsTheCache();
    void pickingAFolderFetchesAtOnce();
    void newsFromTheSourceShowsAtOnce();
    void backgroundReadReachesTheWatcher();
};

// The watcher takes the status while it is being built, so it is right before any refresh and
// without a fetch.
void TestCalendarWatcher::startsWithTheSourceStatus()
{
    FakeCalendarSource source;
    source.status = CalendarAuthorization::denied;
    CalendarWatcher watcher(source);
    QVERIFY(watcher.status() == CalendarAuthorization::denied);
    QVERIFY(!watcher.cache());
    // There is no system page to open; nothing happens and nothing changes.
    watcher.openPrivacySettings();
    QVERIFY(watcher.status() == CalendarAuthorization::denied);
}

void TestCalendarWatcher::fetchesTwelveHoursEitherSide()
{
    FakeCalendarSource source;
    CalendarWatcher watcher(source);
    // Noon makes the window easy to read: twelve hours either side is midnight to midnight.
    watcher.current(at(12), keywords);
    QCOMPARE(source.fetches.size(), 1);
    QCOMPARE(source.fetches.first().first, at(0));
    QCOMPARE(source.fetches.first().second, QDateTime(QDate(2024, 3, 5), QTime(0, 0), Qt::UTC));
    QVERIFY(watcher.cache());
    QCOMPARE(watcher.cache()->at, at(12));
}

void TestCalendarWatcher::answerKeptForThirtySeconds_data()
{
    QTest::addColumn<int>("laterMs");
    QTest::addColumn<int>("fetches");

    QTest::newRow("29 s later") << 29000 << 1;
    QTest::newRow("29.999 s later") << 29999 << 1;
    QTest::newRow("30 s later") << 30000 << 2;
    // A moment slightly before the fetch is still answered from the cache; the row below shows
    // that this does not stretch to an hour.
    QTest::newRow("a second earlier") << -1000 << 1;
    // The clock was set back: the answer is not kept until it catches up.
    QTest::newRow("an hour earlier") << -3600000 << 2;
}

void TestCalendarWatcher::answerKeptForThirtySeconds()
{
    QFETCH(int, laterMs);
    QFETCH(int, fetches);

    FakeCalendarSource source;
    source.calendar = { makeEvent(QStringLiteral("a"), QStringLiteral("Standup"), at(9), at(13)) };
    CalendarWatcher watcher(source);
    QCOMPARE(titles(watcher.current(at(12), keywords)), QStringList { "Standup" });

    // The calendar changed in between: a cached answer does not show it.
    source.calendar.append(makeEvent(QStringLiteral("b"), QStringLiteral("Review"), at(9), at(13)));
    // Follows from the fetch count: with a single fetch the event added later must stay unseen,
    // with two it must appear.
    const QStringList expected = fetches == 1 ? QStringList { "Standup" } : QStringList { "Standup", "Review" };
    QCOMPARE(titles(watcher.current(at(12).addMSecs(laterMs), keywords)), expected);
    QCOMPARE(source.fetches.size(), fetches);
}

void TestCalendarWatcher::onlyEventsThatHoldTheUser()
{
    FakeCalendarSource source;
    // Runs from midnight to midnight and so covers the moment asked about; it is missing from the
    // answer only because it is all-day.
    CalendarEvent allDay = makeEvent(QStringLiteral("1"), QStringLiteral("Holiday"), at(0), at(0).addDays(1));
    allDay.isAllDay = true;
    CalendarEvent free = makeEvent(QStringLiteral("2"), QStringLiteral("Lunch"), at(9), at(11));
    free.availability = CalendarEvent::Availability::free;
    CalendarEvent cancelled = makeEvent(QStringLiteral("3"), QStringLiteral("Sync"), at(9), at(11));
    cancelled.status = CalendarEvent::Status::canceled;
    CalendarEvent tentative = makeEvent(QStringLiteral("4"), QStringLiteral("Maybe"), at(9), at(11));
    tentative.status = CalendarEvent::Status::tentative;
    const CalendarEvent untitled = makeEvent(QStringLiteral("5"), std::nullopt, at(9), at(11));
    const CalendarEvent emptyTitle = makeEvent(QStringLiteral("6"), QString(), at(9), at(11));
    source.calendar = { allDay, free, cancelled, tentative, untitled, emptyTitle };

    CalendarWatcher watcher(source);
    // An event with no title becomes "Busy", while an empty title stays empty.
    QCOMPARE(titles(watcher.current(at(10), keywords)), (QStringList { "Maybe", "Busy", "" }));
    // The events that do not count are dropped at the fetch, so the cache holds three blocks and
    // not six.
    QCOMPARE(watcher.cache()->blocks.size(), 3);
}

void TestCalendarWatcher::blocksGoingOnWithinOneFetch_data()
{
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QStringList>("going");

    QTest::newRow("9:59:59") << at(9, 59, 59) << QStringList();
    QTest::newRow("10:00") << at(10) << QStringList { "Planning" };
    QTest::newRow("10:59:59") << at(10, 59, 59) << QStringList { "Planning" };
    QTest::newRow("11:00") << at(11) << QStringList { "Focus time" };
}

void TestCalendarWatcher::blocksGoingOnWithinOneFetch()
{
    QFETCH(QDateTime, moment);
    QFETCH(QStringList, going);

    FakeCalendarSource source;
    source.calendar = { makeEvent(QStringLiteral("p"), QStringLiteral("Planning"), at(10), at(11)),
        makeEvent(QStringLiteral("f"), QStringLiteral("Focus time"), at(11), at(12)) };
    CalendarWatcher watcher(source);
    QCOMPARE(titles(watcher.current(moment, keywords)), going);
    // The same answer from the cache of a fetch made a little earlier.
    CalendarWatcher earlier(source);
    // For the 10:00 row this fetch is at 9:59:31, before Planning starts. The cache must therefore
    // keep blocks that are not yet going on, or the next call would miss it.
    earlier.current(moment.addSecs(-29), keywords);
    QCOMPARE(titles(earlier.current(moment, keywords)), going);
    // One fetch for each of the two watchers; the second call to the later one was answered from
    // its cache.
    QCOMPARE(source.fetches.size(), 2);
}

// Whether a block is focus is settled when it is fetched and kept with it, so new keywords do not
// alter a cached block.
void TestCalendarWatcher::keywordsCountFromTheNextFetch()
{
    FakeCalendarSource source;
    source.calendar = { makeEvent(QStringLiteral("w"), QStringLiteral("Writing"), at(9), at(12)) };
    CalendarWatcher watcher(source);
    QCOMPARE(watcher.current(at(10), keywords).value(0).isFocus, false);

    const QStringList writing { QStringLiteral("WRITING") };
    // 29 seconds after the fetch the old blocks are still in use, made with keywords that do not
    // match "Writing".
    QCOMPARE(watcher.current(at(10, 0, 29), writing).value(0).isFocus, false);
    // At 30 seconds the events are fetched again and matched with the new keywords, in any case.
    const QList<CalendarBlock> blocks = watcher.current(at(10, 0, 30), writing);
    QCOMPARE(blocks.size(), 1);
    QCOMPARE(blocks.first().isFocus, true);
    QCOMPARE(blocks.first().id, CalendarBlock::makeId(QStringLiteral("w"), at(9)));
}

void TestCalendarWatcher::withoutFullAccessNothing_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("not determined") << int(CalendarAuthorization::notDetermined);
    QTest::newRow("restricted") << int(CalendarAuthorization::restricted);
    QTest::newRow("denied") << int(CalendarAuthorization::denied);
    QTest::newRow("write only") << int(CalendarAuthorization::writeOnly);
}

void TestCalendarWatcher::withoutFullAccessNothing()
{
    QFETCH(int, status);

    FakeCalendarSource source;
    source.calendar = { makeEvent(QStringLiteral("m"), QStringLiteral("Meeting"), at(9), at(11)) };
    CalendarWatcher watcher(source);
    // Fills the cache while access is still there, so that the later checks can show it is no
    // longer used.
    QCOMPARE(watcher.current(at(10), keywords).size(), 1);

    // The status is read from outside only; until then the watcher keeps its own.
    source.status = CalendarAuthorization(status);
    QCOMPARE(watcher.current(at(10, 0, 10), keywords).size(), 1);

    // A cache left from the earlier access is not answered from once access is gone, and is
    // not fetched anew either.
    watcher.refreshStatus();
    QVERIFY(watcher.status() == CalendarAuthorization(status));
    // Only 20 seconds after the fetch, so age alone would still allow the cached meeting.
    QVERIFY(watcher.current(at(10, 0, 20), keywords).isEmpty());
    // An hour on, a cache would have run out and called for a fetch; the count below stays at 1,
    // so none was made.
    QVERIFY(watcher.current(at(11), keywords).isEmpty());
    QCOMPARE(source.fetches.size(), 1);
}

void TestCalendarWatcher::statusChangeDropsTheCache()
{
    FakeCalendarSource source;
    source.calendar = { makeEvent(QStringLiteral("m"), QStringLiteral("Meeting"), at(9), at(11)) };
    CalendarWatcher watcher(source);
    QSignalSpy changes(&watcher, &CalendarWatcher::statusChanged);

    watcher.current(at(10), keywords);
    // A refresh that finds the same status sends no signal and keeps the cache, so refreshing
    // often costs no extra fetches.
    watcher.refreshStatus();
    QCOMPARE(changes.count(), 0);
    QVERIFY(watcher.cache());

    source.status = CalendarAuthorization::denied;
    watcher.refreshStatus();
    QCOMPARE(changes.count(), 1);
    // The signal carries the new status, so a receiver need not ask the watcher for it.
    QVERIFY(changes.first().first().value<CalendarAuthorization>() == CalendarAuthorization::denied);
    QVERIFY(!watcher.cache());

    // Access back within what would have been the cache's 30 seconds: fetched at once.
    source.status = CalendarAuthorization::fullAccess;
    watcher.refreshStatus();
    QCOMPARE(changes.count(), 2);
    QCOMPARE(watcher.current(at(10, 0, 5), keywords).size(), 1);
    QCOMPARE(source.fetches.size(), 2);
}

void TestCalendarWatcher::pickingAFolderFetchesAtOnce()
{
    FakeCalendarSource source;
    source.status = CalendarAuthorization::notDetermined;
    source.calendar = { makeEvent(QStringLiteral("m"), QStringLiteral("Meeting"), at(9), at(11)) };
    CalendarWatcher watcher(source);
    QSignalSpy changes(&watcher, &CalendarWatcher::statusChanged);
    QVERIFY(watcher.current(at(10), keywords).isEmpty());
    // Without access the source is not asked at all, rather than asked and its events thrown away.
    QCOMPARE(source.fetches.size(), 0);

    source.status = CalendarAuthorization::fullAccess;
    // Takes over the source's new status by itself, with no refreshStatus() call needed.
    watcher.requestAccess();
    QCOMPARE(changes.count(), 1);
    QVERIFY(watcher.status() == CalendarAuthorization::fullAccess);
    QCOMPARE(watcher.current(at(10), keywords).size(), 1);
    QCOMPARE(source.fetches.size(), 1);

    // Picking again drops the cache even when the status stays the same.
    source.calendar.clear();
    watcher.requestAccess();
    QCOMPARE(changes.count(), 1);
    QVERIFY(!watcher.cache());
    // One second after the last answer the cache would still be valid had it been kept, and would
    // show the meeting that is now gone.
    QVERIFY(watcher.current(at(10, 0, 1), keywords).isEmpty());
    QCOMPARE(source.fetches.size(), 2);
}

void TestCalendarWatcher::newsFromTheSourceShowsAtOnce()
{
    FakeCalendarSource source;
    CalendarWatcher watcher(source);
    QVERIFY(watcher.current(at(10), keywords).isEmpty());
    QCOMPARE(source.fetches.size(), 1);

    // A read the source finished later is asked for at the next call, not 30 seconds on.
    source.calendar = { makeEvent(QStringLiteral("m"), QStringLiteral("Meeting"), at(9), at(11)) };
    // The slot runs within the emit, as both objects live in this thread, so the cache is already
    // gone on the next line.
    emit source.eventsChanged();
    QVERIFY(!watcher.cache());
    QCOMPARE(titles(watcher.current(at(10, 0, 1), keywords)), QStringList { "Meeting" });
    QCOMPARE(source.fetches.size(), 2);
}

void TestCalendarWatcher::backgroundReadReachesTheWatcher()
{
    // Goes through a real folder and file to check that a read finishing in the background leads
    // the watcher to fetch again.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFile file(folder.path() + QStringLiteral("/cal.ics"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:a\r\nDTSTART:20240304T090000Z\r\n"
               "DTEND:20240304T110000Z\r\nSUMMARY:Deep work\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    // Closing writes out what is still buffered, so the file is complete before the source exists
    // to read it.
    file.close();

    IcsCalendarSource source(folder.path());
    // The retries below pass the same moment each time, so a cached empty answer would never grow
    // old. Only the source's signal can drop it and let the event through.
    CalendarWatcher watcher(source);
    // The tick is answered at once, before the folder is read, and then as soon as it is: the
    // reading starts a helper program, which a loaded machine may take a while to start.
    QTRY_COMPARE_WITH_TIMEOUT(titles(watcher.current(at(10), keywords)), QStringList { "Deep work" }, 60000);
    // The list can be opened here because the check above has just found one block; its title is
    // one of the keywords, so it is focus time.
    QVERIFY(watcher.current(at(10), keywords).constFirst().isFocus);
}

QTEST_GUILESS_MAIN(TestCalendarWatcher)
#include "TestCalendarWatcher.moc"
