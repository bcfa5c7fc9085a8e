#include "platform/linux/HelperProcess.h"
#include "platform/linux/IcsCalendarSource.h"
#include "sensing/CalendarWatcher.h"

#include "CaseDeadline.h"
#include "SlowFolder.h"
#include "SpecialFiles.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <QScopeGuard>

#include <cerrno>
#include <csignal>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QDateTime utc(int year, int month, int day, int hour, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC);
}

QDateTime local(int year, int month, int day, int hour, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime).toUTC();
}

// A calendar file around the given events, with the line ends the format asks for.
QByteArray calendar(const QByteArray &body)
{
    QByteArray text = "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Test//EN\n" + body + "END:VCALENDAR\n";
    return text.replace("\n", "\r\n");
}

QStringList titles(const QList<CalendarEvent> &events)
{
    QStringList result;
    for (const CalendarEvent &event : events)
        result.append(event.title.value_or(QStringLiteral("<none>")));
    return result;
}

const CalendarEvent *find(const QList<CalendarEvent> &events, const QString &title)
{
    for (const CalendarEvent &event : events) {
        if (event.title == title)
            return &event;
    }
    return nullptr;
}

// A weekly meeting on Mondays at 10:00 in Berlin since January 2023, skipped on 11 March 2024,
// and moved to 14:00 on 25 March 2024.
const QByteArray weekly = R"(BEGIN:VEVENT
UID:weekly-1
DTSTART;TZID=Europe/Berlin:20230102T100000
DTEND;TZID=Europe/Berlin:20230102T110000
RRULE:FREQ=WEEKLY;BYDAY=MO
EXDATE;TZID=Europe/Berlin:20240311T100000
SUMMARY:Weekly sync
END:VEVENT
BEGIN:VEVENT
UID:weekly-1
RECURRENCE-ID;TZID=Europe/Berlin:20240325T100000
DTSTART;TZID=Europe/Berlin:20240325T140000
DTEND;TZID=Europe/Berlin:20240325T150000
SUMMARY:Weekly sync (moved)
END:VEVENT
)";

struct ZoneRow
{
    const char *name;
    QByteArray start;
    QDateTime expected;
};

// Each zone's meeting, one event apiece in one file, told apart by their titles.
QList<ZoneRow> zoneRows()
{
    return {
        { "UTC", "DTSTART:20240715T090000Z", utc(2024, 7, 15, 9) },
        { "zone by name", "DTSTART;TZID=America/New_York:20240715T090000", utc(2024, 7, 15, 13) },
        { "zone by name, winter", "DTSTART;TZID=America/New_York:20240115T090000", utc(2024, 1, 15, 14) },
        { "zone defined in the file", "DTSTART;TZID=Office Time:20240715T090000", utc(2024, 7, 15, 6) },
        { "Windows zone name", "DTSTART;TZID=Tokyo Standard Time:20240715T090000", utc(2024, 7, 15, 0) },
        { "unknown zone is local", "DTSTART;TZID=Nowhere/Land:20240715T090000", utc(2024, 7, 15, 7) },
        { "floating is local", "DTSTART:20240715T090000", utc(2024, 7, 15, 7) },
    };
}

struct TitleRow
{
    const char *name;
    QByteArray summary;
    QString title;
};

QList<TitleRow> titleRows()
{
    return {
        { "right-to-left override", "Pay \xE2\x80\xAEtxt.exe", QStringLiteral("Pay txt.exe") },
        { "isolates", "\xE2\x81\xA6Standup\xE2\x81\xA9", QStringLiteral("Standup") },
        { "tab and escaped line break", "One\tTwo\\nThree", QStringLiteral("One Two Three") },
        { "spaces at the ends", "  Review  ", QStringLiteral("Review") },
    };
}

// One calendar file, read once by a source of its own for every row of a test function: each row
// then asks about its own moment, which that first read covers, so the rows share one helper and
// each answer still comes through the source's own choice of what falls within the range.
class ReadOnce
{
public:
    ReadOnce(const QByteArray &bytes, const QDateTime &from, const QDateTime &to)
        : m_source(m_dir.path())
    {
        QFile file(m_dir.filePath(QStringLiteral("shared.ics")));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        file.close();
        m_source.setReadInBackground(false);
        m_source.events(from, to);
    }
    IcsCalendarSource &source() { return m_source; }
    const QString function = QString::fromLatin1(QTest::currentTestFunction());

private:
    QTemporaryDir m_dir;
    IcsCalendarSource m_source;
};

} // namespace

class TestIcsCalendarSource : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void statusFollowsTheFolder();
    void plainEventsAndTheirFields();
    void allDayCancelledAndFree();
    void timesInZones_data();
    void timesInZones();
    void weeklyMeeting_data();
    void weeklyMeeting();
    void countsExtraDatesAndExceptions();
    void badFilesDoNotStopTheOthers();
    void oversizedAndStrayFilesAreSkipped();
    void endlessRuleStaysBounded();
    void rulesThatNeverEndAreLeftBehind_data();
    void rulesThatNeverEndAreLeftBehind();
    void neverWaitsForTheHelper();
    void brokenHelperSkipsTheFileUntilItChanges_data();
    void brokenHelperSkipsTheFileUntilItChanges();
    void seriesShareTheCap_data();
    void seriesShareTheCap();
    void titlesAreCleaned_data();
    void titlesAreCleaned();
    void zoneNamesNeverReachOtherFiles();
    void longSeriesReachesToday();
    void changedFileIsReadAgain();
    void specialFilesNeverBlock_data();
    void specialFilesNeverBlock();
    void capsOnEventsRulesAndOccurrences_data();
    void capsOnEventsRulesAndOccurrences();
    void readOnlyWhenAFileChanges();
    void zonesAfterTheirEvents();
    void readsInTheBackground();
    void goesWhileReading();
    void neverWaitsOnASlowFolder();
    void oneFilePerEventMissesNothing();
    void pastTheCapTheLatestFilesAreRead();
    void aSlowReadStopsInTimeWithTheNewestFiles();

private:
    void write(const QString &name, const QByteArray &bytes);
    QList<CalendarEvent> around(const QDateTime &moment);
    // The source every row of the running test function shares, made by its first row.
    IcsCalendarSource &readOnce(const QByteArray &bytes, const QDateTime &from, const QDateTime &to);

    std::unique_ptr<ReadOnce> m_rows;

    std::unique_ptr<ScopedStorage> m_storage;
    QString m_folder;
    std::unique_ptr<IcsCalendarSource> m_source;
};

void TestIcsCalendarSource::initTestCase()
{
    // A local zone away from UTC, with summer time, so floating and all-day times show.
    qputenv("TZ", "Europe/Berlin");
    tzset();
}

void TestIcsCalendarSource::cleanupTestCase()
{
    m_rows.reset();
}

IcsCalendarSource &TestIcsCalendarSource::readOnce(const QByteArray &bytes, const QDateTime &from, const QDateTime &to)
{
    if (!m_rows || m_rows->function != QLatin1String(QTest::currentTestFunction()))
        m_rows = std::make_unique<ReadOnce>(bytes, from, to);
    return m_rows->source();
}

void TestIcsCalendarSource::init()
{
    m_storage = std::make_unique<ScopedStorage>();
    m_folder = m_storage->root() + QStringLiteral("/calendars");
    QVERIFY(QDir().mkpath(m_folder));
    m_source = std::make_unique<IcsCalendarSource>(m_folder);
    m_source->setReadInBackground(false);
}

void TestIcsCalendarSource::cleanup()
{
    m_source.reset();
    m_storage.reset();
}

void TestIcsCalendarSource::write(const QString &name, const QByteArray &bytes)
{
    QFile file(m_folder + QLatin1Char('/') + name);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QList<CalendarEvent> TestIcsCalendarSource::around(const QDateTime &moment)
{
    return m_source->events(moment.addSecs(-43200), moment.addSecs(43200));
}

namespace {

// The status once the source looked at its folder, on the calling thread.
CalendarAuthorization lookedAt(IcsCalendarSource &source)
{
    source.setReadInBackground(false);
    source.check();
    return source.authorizationStatus();
}

} // namespace

void TestIcsCalendarSource::statusFollowsTheFolder()
{
    QVERIFY(lookedAt(*m_source) == CalendarAuthorization::fullAccess);
    QCOMPARE(m_source->files(), CalendarFiles {});

    IcsCalendarSource none;
    QVERIFY(lookedAt(none) == CalendarAuthorization::notDetermined);
    QVERIFY(none.events(utc(2024, 3, 4, 0), utc(2024, 3, 5, 0)).isEmpty());

    // Before the first look, a folder counts as readable, as it was when it was picked.
    IcsCalendarSource gone(m_folder + QStringLiteral("/missing"));
    QVERIFY(gone.authorizationStatus() == CalendarAuthorization::fullAccess);
    QVERIFY(lookedAt(gone) == CalendarAuthorization::denied);
    QVERIFY(!gone.files());

    write(QStringLiteral("plain.ics"), calendar("BEGIN:VEVENT\nUID:x\nDTSTART:20240304T090000Z\nEND:VEVENT\n"));
    IcsCalendarSource notAFolder(m_folder + QStringLiteral("/plain.ics"));
    QVERIFY(lookedAt(notAFolder) == CalendarAuthorization::denied);
    QVERIFY(notAFolder.events(utc(2024, 3, 4, 0), utc(2024, 3, 5, 0)).isEmpty());

    // The folder disappearing later takes the access with it, and coming back brings it back.
    IcsCalendarSource later(m_folder + QStringLiteral("/sub"));
    QVERIFY(QDir().mkpath(m_folder + QStringLiteral("/sub")));
    QVERIFY(lookedAt(later) == CalendarAuthorization::fullAccess);
    QVERIFY(QDir(m_folder + QStringLiteral("/sub")).removeRecursively());
    QVERIFY(lookedAt(later) == CalendarAuthorization::denied);
    QVERIFY(QDir().mkpath(m_folder + QStringLiteral("/sub")));
    QVERIFY(lookedAt(later) == CalendarAuthorization::fullAccess);

    if (::geteuid() != 0) {
        QVERIFY(QFile::setPermissions(m_folder, QFile::WriteOwner));
        QVERIFY(lookedAt(*m_source) == CalendarAuthorization::denied);
        QVERIFY(QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    m_source->setFolder(QString());
    QVERIFY(lookedAt(*m_source) == CalendarAuthorization::notDetermined);
}

void TestIcsCalendarSource::plainEventsAndTheirFields()
{
    write(QStringLiteral("work.ics"), calendar(R"(BEGIN:VEVENT
UID:standup@example.org
DTSTART:20240304T090000Z
DTEND:20240304T093000Z
SUMMARY:Standup
END:VEVENT
BEGIN:VEVENT
UID:untitled@example.org
DTSTART:20240304T100000Z
DURATION:PT45M
END:VEVENT
BEGIN:VEVENT
UID:empty@example.org
DTSTART:20240304T110000Z
DTEND:20240304T113000Z
SUMMARY:
STATUS:TENTATIVE
END:VEVENT
BEGIN:VEVENT
DTSTART:20240304T120000
DTEND:20240304T130000
SUMMARY:Lunch with\nAlex\, 2 lines
END:VEVENT
BEGIN:VEVENT
DTSTART:20240304T130000Z
DTEND:20240304T133000Z
SUMMARY:No id either
END:VEVENT
BEGIN:VEVENT
UID:yesterday@example.org
DTSTART:20240302T090000Z
DTEND:20240302T100000Z
SUMMARY:Too early
END:VEVENT
)"));

    const QList<CalendarEvent> events = around(utc(2024, 3, 4, 10));
    QCOMPARE(titles(events), (QStringList { "Standup", "<none>", "", "Lunch with Alex, 2 lines", "No id either" }));

    QCOMPARE(events[0].identifier, QStringLiteral("standup@example.org"));
    QCOMPARE(events[0].start, utc(2024, 3, 4, 9));
    QCOMPARE(events[0].end, utc(2024, 3, 4, 9, 30));
    QVERIFY(!events[0].isAllDay);
    QVERIFY(events[0].availability == CalendarEvent::Availability::busy);
    QVERIFY(events[0].status == CalendarEvent::Status::none);

    // A duration instead of an end.
    QCOMPARE(events[1].end, utc(2024, 3, 4, 10, 45));
    QVERIFY(events[2].status == CalendarEvent::Status::tentative);
    // A time without a zone is local time.
    QCOMPARE(events[3].start, local(2024, 3, 4, 12));
    QCOMPARE(events[3].start, utc(2024, 3, 4, 11));
    // Events without an id still get one each.
    QVERIFY(!events[3].identifier.isEmpty());
    QVERIFY(events[3].identifier != events[4].identifier);
}

void TestIcsCalendarSource::allDayCancelledAndFree()
{
    write(QStringLiteral("mixed.ics"), calendar(R"(BEGIN:VEVENT
UID:holiday
DTSTART;VALUE=DATE:20240304
DTEND;VALUE=DATE:20240305
SUMMARY:Holiday
END:VEVENT
BEGIN:VEVENT
UID:cancelled
DTSTART:20240304T090000Z
DTEND:20240304T100000Z
STATUS:CANCELLED
SUMMARY:Cancelled
END:VEVENT
BEGIN:VEVENT
UID:free
DTSTART:20240304T090000Z
DTEND:20240304T100000Z
TRANSP:TRANSPARENT
SUMMARY:Free
END:VEVENT
BEGIN:VEVENT
UID:busy
DTSTART:20240304T090000Z
DTEND:20240304T100000Z
TRANSP:OPAQUE
STATUS:CONFIRMED
SUMMARY:Busy
END:VEVENT
)"));

    const QList<CalendarEvent> events = around(utc(2024, 3, 4, 9));
    QCOMPARE(events.size(), 4);

    const CalendarEvent *holiday = find(events, QStringLiteral("Holiday"));
    QVERIFY(holiday);
    QVERIFY(holiday->isAllDay);
    QCOMPARE(holiday->start, local(2024, 3, 4, 0));
    QCOMPARE(holiday->end, local(2024, 3, 5, 0));

    const CalendarEvent *cancelled = find(events, QStringLiteral("Cancelled"));
    QVERIFY(cancelled && cancelled->status == CalendarEvent::Status::canceled);
    const CalendarEvent *free = find(events, QStringLiteral("Free"));
    QVERIFY(free && free->availability == CalendarEvent::Availability::free);
    const CalendarEvent *busy = find(events, QStringLiteral("Busy"));
    QVERIFY(busy && busy->availability == CalendarEvent::Availability::busy);
    QVERIFY(busy->status == CalendarEvent::Status::confirmed);
}

void TestIcsCalendarSource::timesInZones_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QDateTime>("expected");

    const QList<ZoneRow> rows = zoneRows();
    for (qsizetype i = 0; i < rows.size(); ++i)
        QTest::newRow(rows[i].name) << QStringLiteral("Zone ") + QString::number(i) << rows[i].expected;
}

void TestIcsCalendarSource::timesInZones()
{
    QFETCH(QString, title);
    QFETCH(QDateTime, expected);

    QByteArray events;
    const QList<ZoneRow> rows = zoneRows();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        events += "BEGIN:VEVENT\nUID:zoned-" + QByteArray::number(i) + "\n" + rows[i].start
            + "\nDURATION:PT1H\nSUMMARY:Zone " + QByteArray::number(i) + "\nEND:VEVENT\n";
    }
    IcsCalendarSource &source = readOnce(calendar(R"(BEGIN:VTIMEZONE
TZID:Office Time
BEGIN:STANDARD
DTSTART:19700101T000000
TZOFFSETFROM:+0300
TZOFFSETTO:+0300
END:STANDARD
END:VTIMEZONE
)" + events),
        utc(2024, 1, 1, 0), utc(2024, 8, 1, 0));

    QList<CalendarEvent> mine;
    for (const CalendarEvent &event : source.events(expected.addSecs(-43200), expected.addSecs(43200))) {
        if (event.title == title)
            mine << event;
    }
    QCOMPARE(mine.size(), 1);
    QCOMPARE(mine[0].start, expected);
    QCOMPARE(mine[0].end, expected.addSecs(3600));
}

void TestIcsCalendarSource::weeklyMeeting_data()
{
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QList<QDateTime>>("starts");
    QTest::addColumn<QString>("title");

    QTest::newRow("a Monday in winter") << utc(2024, 3, 4, 9) << QList<QDateTime> { utc(2024, 3, 4, 9) }
                                        << "Weekly sync";
    QTest::newRow("the skipped Monday") << utc(2024, 3, 11, 9) << QList<QDateTime>() << "";
    QTest::newRow("the moved Monday") << utc(2024, 3, 25, 9) << QList<QDateTime> { utc(2024, 3, 25, 13) }
                                      << "Weekly sync (moved)";
    QTest::newRow("a Monday in summer") << utc(2024, 4, 1, 8) << QList<QDateTime> { utc(2024, 4, 1, 8) }
                                        << "Weekly sync";
    QTest::newRow("the first one") << utc(2023, 1, 2, 9) << QList<QDateTime> { utc(2023, 1, 2, 9) } << "Weekly sync";
    QTest::newRow("before the first one") << utc(2022, 12, 26, 9) << QList<QDateTime>() << "";
    QTest::newRow("a Thursday") << utc(2024, 3, 7, 9) << QList<QDateTime>() << "";
}

void TestIcsCalendarSource::weeklyMeeting()
{
    QFETCH(QDateTime, moment);
    QFETCH(QList<QDateTime>, starts);
    QFETCH(QString, title);

    IcsCalendarSource &source = readOnce(calendar(weekly), utc(2022, 12, 1, 0), utc(2024, 5, 1, 0));
    const QList<CalendarEvent> events = source.events(moment.addSecs(-43200), moment.addSecs(43200));
    QList<QDateTime> found;
    for (const CalendarEvent &event : events) {
        found.append(event.start);
        QCOMPARE(event.title, title);
        QCOMPARE(event.identifier, QStringLiteral("weekly-1"));
        QCOMPARE(event.start.secsTo(event.end), 3600);
    }
    QCOMPARE(found, starts);
}

void TestIcsCalendarSource::countsExtraDatesAndExceptions()
{
    write(QStringLiteral("rules.ics"), calendar(R"(BEGIN:VEVENT
UID:three-days
DTSTART:20240301T090000Z
DURATION:PT1H
RRULE:FREQ=DAILY;COUNT=3
SUMMARY:Three days
END:VEVENT
BEGIN:VEVENT
UID:until
DTSTART:20240101T090000Z
DURATION:PT1H
RRULE:FREQ=DAILY;UNTIL=20240303T090000Z
SUMMARY:Until Sunday
END:VEVENT
BEGIN:VEVENT
UID:extra
DTSTART:20240201T100000Z
DURATION:PT1H
RDATE:20240304T100000Z
SUMMARY:Extra date
END:VEVENT
BEGIN:VEVENT
UID:daily
DTSTART;VALUE=DATE:20240101
RRULE:FREQ=DAILY
EXDATE;VALUE=DATE:20240304
SUMMARY:Daily all-day
END:VEVENT
BEGIN:VEVENT
UID:hourly
DTSTART:20240304T080000Z
DURATION:PT30M
RRULE:FREQ=HOURLY;INTERVAL=2;COUNT=3
EXDATE:20240304T100000Z
SUMMARY:Every two hours
END:VEVENT
)"));

    const QList<CalendarEvent> events = m_source->events(utc(2024, 3, 4, 0), utc(2024, 3, 5, 0));
    QCOMPARE(titles(events), (QStringList { "Every two hours", "Extra date", "Every two hours", "Daily all-day" }));
    QCOMPARE(events[0].start, utc(2024, 3, 4, 8));
    QCOMPARE(events[1].start, utc(2024, 3, 4, 10));
    QCOMPARE(events[2].start, utc(2024, 3, 4, 12));
    // The all-day series skips the 4th in local days; the 5th begins at local midnight, inside
    // the range.
    QCOMPARE(events[3].start, local(2024, 3, 5, 0));
    QVERIFY(events[3].isAllDay);
}

void TestIcsCalendarSource::badFilesDoNotStopTheOthers()
{
    write(QStringLiteral("a-garbage.ics"), QByteArray("this is not a calendar\n") + QByteArray(1, '\0') + "\x01\xff");
    write(QStringLiteral("b-empty.ics"), QByteArray());
    write(
        QStringLiteral("c-cut-off.ics"), QByteArray("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:cut\r\nDTSTART:20240304T"));
    write(QStringLiteral("d-nonsense.ics"), calendar(R"(BEGIN:VEVENT
UID:no-start
SUMMARY:No start
END:VEVENT
BEGIN:VEVENT
UID:bad-date
DTSTART:20241340T250000Z
SUMMARY:Bad date
END:VEVENT
BEGIN:VEVENT
UID:bad-rule
DTSTART:20240304T090000Z
RRULE:FREQ=SOMETIMES;BYDAY=XX
SUMMARY:Bad rule
END:VEVENT
BEGIN:VEVENT
UID:backwards
DTSTART:20240304T090000Z
DTEND:20240304T080000Z
SUMMARY:Backwards
END:VEVENT
)"));
    write(QStringLiteral("e-good.ics"), calendar(R"(BEGIN:VEVENT
UID:good
DTSTART:20240304T090000Z
DTEND:20240304T100000Z
SUMMARY:Good
END:VEVENT
)"));
    // Two calendars in one file are both read.
    write(QStringLiteral("f-two.ics"),
        calendar("BEGIN:VEVENT\nUID:t1\nDTSTART:20240304T091000Z\nSUMMARY:First\nEND:VEVENT\n")
            + calendar("BEGIN:VEVENT\nUID:t2\nDTSTART:20240304T092000Z\nSUMMARY:Second\nEND:VEVENT\n"));

    const QList<CalendarEvent> events = around(utc(2024, 3, 4, 9));
    QVERIFY2(find(events, QStringLiteral("Good")), qPrintable(titles(events).join(u',')));
    QVERIFY(find(events, QStringLiteral("First")));
    QVERIFY(find(events, QStringLiteral("Second")));
    QVERIFY(!find(events, QStringLiteral("No start")));
    QVERIFY(!find(events, QStringLiteral("Bad date")));
    const CalendarEvent *backwards = find(events, QStringLiteral("Backwards"));
    QVERIFY(backwards);
    QCOMPARE(backwards->end, backwards->start);
}

void TestIcsCalendarSource::oversizedAndStrayFilesAreSkipped()
{
    const QByteArray event = "BEGIN:VEVENT\nUID:%1\nDTSTART:20240304T090000Z\nDURATION:PT1H\nSUMMARY:%1\nEND:VEVENT\n";
    QByteArray huge = calendar(QByteArray(event).replace("%1", "Huge"));
    huge.append(QByteArray(IcsCalendarSource::maxFileBytes, ' '));
    write(QStringLiteral("huge.ics"), huge);
    write(QStringLiteral("notes.txt"), calendar(QByteArray(event).replace("%1", "Text file")));
    write(QStringLiteral("UPPER.ICS"), calendar(QByteArray(event).replace("%1", "Upper case")));
    QVERIFY(QDir().mkpath(m_folder + QStringLiteral("/nested.ics")));
    QVERIFY(QDir().mkpath(m_folder + QStringLiteral("/sub")));
    write(QStringLiteral("sub/deeper.ics"), calendar(QByteArray(event).replace("%1", "Deeper")));
    write(QStringLiteral("small.ics"), calendar(QByteArray(event).replace("%1", "Small")));

    QStringList found = titles(around(utc(2024, 3, 4, 9)));
    found.sort();
    QCOMPARE(found, (QStringList { "Small", "Upper case" }));
}

void TestIcsCalendarSource::endlessRuleStaysBounded()
{
    write(QStringLiteral("busy.ics"), calendar(R"(BEGIN:VEVENT
UID:every-second
DTSTART:19700101T000000Z
DURATION:PT1S
RRULE:FREQ=SECONDLY
SUMMARY:Every second
END:VEVENT
BEGIN:VEVENT
UID:many
DTSTART:19700101T000000Z
DURATION:PT1M
RRULE:FREQ=MINUTELY;COUNT=2000000000
SUMMARY:Every minute
END:VEVENT
BEGIN:VEVENT
UID:real
DTSTART:20240304T090000Z
DURATION:PT1H
SUMMARY:Real meeting
END:VEVENT
)"));

    // The rules' own caps end them well within the helper's budget, which counts the helper's own
    // time and not what a loaded machine keeps it waiting: a rule that ran on would have the
    // helper stopped and the whole file skipped, the real meeting with it.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("skipped until they change")));
    const QList<CalendarEvent> events = around(utc(2024, 3, 4, 9));
    QVERIFY2(find(events, QStringLiteral("Real meeting")), "a runaway rule held the helper past its budget");
}

void TestIcsCalendarSource::rulesThatNeverEndAreLeftBehind_data()
{
    QTest::addColumn<QByteArray>("rule");
    // Whether the helper runs out of time on it (and the file is skipped and said so).
    QTest::addColumn<bool>("late");
    // The helper's time for one file, in ms of its own time. A rule meant to run out gets a
    // fifth of what libical takes on this machine before it gives up on the rule by itself
    // (some 5 s of processor time for the hourly one), so it runs out on any machine; one meant
    // to end gets room for a loaded one.
    QTest::addColumn<int>("budget");

    // Rules with no occurrence at all: libical looks for the next one within a single call.
    QTest::newRow("never, every second") << QByteArray("FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30") << true << 1000;
    QTest::newRow("never, every minute") << QByteArray("FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=30") << true << 1000;
    QTest::newRow("never, every hour") << QByteArray("FREQ=HOURLY;BYMONTH=2;BYMONTHDAY=31") << true << 1000;
    QTest::newRow("a huge count") << QByteArray("FREQ=SECONDLY;COUNT=2000000000") << false << 5000;
    QByteArray seconds = "FREQ=SECONDLY;BYSECOND=";
    for (int i = 0; i < 5000; ++i)
        seconds += QByteArray::number(i % 60) + (i + 1 < 5000 ? "," : "");
    QTest::newRow("thousands of values") << seconds + ";BYMONTH=2;BYMONTHDAY=30" << false << 5000;
}

void TestIcsCalendarSource::rulesThatNeverEndAreLeftBehind()
{
    QFETCH(QByteArray, rule);
    QFETCH(bool, late);
    QFETCH(int, budget);
    if (late) {
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("calendar files skipped until they change .*: 1$")));
    }
    write(QStringLiteral("a-hazard.ics"),
        calendar("BEGIN:VEVENT\nUID:h\nDTSTART:19700101T000000Z\nDURATION:PT1S\nRRULE:" + rule
            + "\nSUMMARY:Hazard\nEND:VEVENT\n"));
    write(QStringLiteral("b-good.ics"),
        calendar("BEGIN:VEVENT\nUID:g\nDTSTART:20240304T090000Z\nDURATION:PT1H\nSUMMARY:Good\nEND:VEVENT\n"));

    // What matters is that it ends. The budget also holds the helper that follows the killed one,
    // for the good file, on a loaded machine: it counts the helper's own time, which a loaded
    // machine stretches on the wall by as much as the helper is kept waiting for a processor,
    // and the wait for the read allows for a loaded 2-core machine's share.
    constexpr int readBoundMs = 120000;
    IcsCalendarSource source(m_folder);
    source.setHelperBudget(budget);
    QSignalSpy changed(&source, &CalendarSource::eventsChanged);
    const QDateTime from = utc(2024, 3, 4, 0);
    const QDateTime to = utc(2024, 3, 5, 0);
    // Asked again and again while the file is read (that the asking never waits for the read is
    // neverWaitsForTheHelper's), until the other files arrive.
    QVERIFY(QTest::qWaitFor(
        [&] {
            source.events(from, to);
            return !changed.isEmpty();
        },
        readBoundMs));
    QCOMPARE(changed.size(), 1);
    QVERIFY(find(source.events(from, to), QStringLiteral("Good")));
}

// A helper that holds its file for longer than the test may run, with a budget longer still:
// the events are asked for, and the source goes, while it holds the file, and nothing waits
// for it; the source that goes kills it.
void TestIcsCalendarSource::neverWaitsForTheHelper()
{
    const QString helper = m_storage->root() + QStringLiteral("/helper.sh");
    const QString pidFile = m_storage->root() + QStringLiteral("/helper.pid");
    {
        QFile file(helper);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Ready first (an empty frame on its standard input, the socket), as the helper says;
        // then it says who it is and answers nothing.
        file.write("#!/bin/sh\nprintf '\\000\\000\\000\\000' >&0\necho $$ > '" + QFile::encodeName(pidFile)
            + ".new'\nmv '" + QFile::encodeName(pidFile) + ".new' '" + QFile::encodeName(pidFile)
            + "'\nexec sleep 600\n");
        file.close();
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    write(QStringLiteral("cal.ics"),
        calendar("BEGIN:VEVENT\nUID:g\nDTSTART:20240304T090000Z\nDURATION:PT1H\nSUMMARY:Good\nEND:VEVENT\n"));
    m_source.reset();

    auto source = std::make_unique<IcsCalendarSource>(m_folder);
    source->setHelperProgram(helper);
    constexpr int longerThanTheTest = 10 * 60 * 1000;
    source->setHelperBudget(longerThanTheTest);
    QSignalSpy changed(source.get(), &CalendarSource::eventsChanged);
    const QDateTime from = utc(2024, 3, 4, 0);
    const QDateTime to = utc(2024, 3, 5, 0);
    QVERIFY(source->events(from, to).isEmpty());
    QVERIFY(source->busy());
    // The helper has the file.
    QVERIFY(QTest::qWaitFor([&] { return QFile::exists(pidFile); }, 60000));
    QFile file(pidFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const pid_t pid = pid_t(file.readAll().trimmed().toLongLong());
    QVERIFY(pid > 0);
    // Asked while it holds the file: the answer is what the last read found, nothing yet.
    for (int i = 0; i < 10; ++i)
        QVERIFY(source->events(from, to).isEmpty());
    QVERIFY(source->busy());
    QCOMPARE(changed.size(), 0);
    QCOMPARE(::kill(pid, 0), 0);

    // Gone while the helper still holds the file; the read left behind stops, and kills it.
    source.reset();
    QVERIFY(QTest::qWaitFor([pid] { return ::kill(pid, 0) != 0 && errno == ESRCH; }, 60000));
}

void TestIcsCalendarSource::brokenHelperSkipsTheFileUntilItChanges_data()
{
    QTest::addColumn<QByteArray>("script");

    QTest::newRow("ends at once") << QByteArray("exit 0");
    QTest::newRow("crashes") << QByteArray("head -c 4 >/dev/null; kill -SEGV $$");
    // The ones that go on answer nothing for longer than the test may run: a read that waited
    // for them would never come back.
    QTest::newRow("never answers") << QByteArray("exec sleep 600");
    QTest::newRow("garbled answer") << QByteArray(R"(printf '\000\000\000\003abc' >&0; exec sleep 600)");
    QTest::newRow("answer too long") << QByteArray(R"(printf '\177\377\377\377' >&0; exec sleep 600)");
}

void TestIcsCalendarSource::brokenHelperSkipsTheFileUntilItChanges()
{
    QFETCH(QByteArray, script);
    const QString helper = m_storage->root() + QStringLiteral("/helper.sh");
    const QString starts = m_storage->root() + QStringLiteral("/starts");
    const auto started = [&starts] {
        QFile file(starts);
        return file.open(QIODevice::ReadOnly) ? file.readAll().count('\n') : qsizetype(0);
    };
    {
        QFile file(helper);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Ready first (an empty frame on its standard input, the socket), as the helper says;
        // each start leaves a line behind.
        file.write("#!/bin/sh\necho started >> '" + QFile::encodeName(starts) + "'\nprintf '\\000\\000\\000\\000' >&0\n"
            + script + "\n");
        file.close();
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    const QByteArray body
        = calendar("BEGIN:VEVENT\nUID:g\nDTSTART:20240304T090000Z\nDURATION:PT1H\nSUMMARY:Good\nEND:VEVENT\n");
    write(QStringLiteral("cal.ics"), body);
    m_source->setHelperProgram(helper);
    constexpr int budget = 1000;
    m_source->setHelperBudget(budget);

    // Skipped and said once, the helper given up on within the budget.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("skipped until they change .*: 1$")));
    QVERIFY(around(utc(2024, 3, 4, 9)).isEmpty());
    QCOMPARE(m_source->reads(), 1);
    QCOMPARE(started(), 1);

    // Not tried again: a range that needs a new read leaves it out without a word, and starts no
    // helper for it.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    QVERIFY(around(utc(2024, 3, 8, 9)).isEmpty());
    QCOMPARE(m_source->reads(), 2);
    QCOMPARE(started(), 1);

    // Once it changed, it is tried again, here by a helper that works, with a budget that holds
    // its start on a loaded machine.
    m_source->setHelperProgram(HelperProcess::defaultProgram());
    m_source->setHelperBudget(60000);
    write(QStringLiteral("cal.ics"), body + "\r\n");
    QCOMPARE(titles(around(utc(2024, 3, 4, 9))), QStringList { "Good" });
}

void TestIcsCalendarSource::seriesShareTheCap_data()
{
    QTest::addColumn<QByteArray>("series");
    QTest::addColumn<bool>("sameFile");

    const auto every = [](const QByteArray &uid, const QByteArray &rule) {
        return "BEGIN:VEVENT\nUID:" + uid + "\nDTSTART:20240303T000000Z\nDURATION:PT1M\nRRULE:" + rule
            + "\nSUMMARY:Tick\nEND:VEVENT\n";
    };
    // Each fills the cap on its own long before the meeting at 14:00.
    const QByteArray minutely = every("m", "FREQ=MINUTELY");
    const QByteArray thrice = every("s", "FREQ=MINUTELY;BYSECOND=0,20,40");
    const QByteArray three = every("m1", "FREQ=MINUTELY") + every("m2", "FREQ=MINUTELY") + every("m3", "FREQ=MINUTELY");
    QTest::newRow("every minute, another file") << minutely << false;
    QTest::newRow("every twenty seconds, another file") << thrice << false;
    QTest::newRow("three every minute, another file") << three << false;
    QTest::newRow("every twenty seconds, same file") << thrice << true;
    QTest::newRow("three every minute, same file") << three << true;
}

// However early and often one series repeats, it keeps only its share of the cap: the meeting of
// another series, in its file or another, is still there, and the log names the file that
// filled the cap.
void TestIcsCalendarSource::seriesShareTheCap()
{
    QFETCH(QByteArray, series);
    QFETCH(bool, sameFile);
    const QByteArray meeting
        = "BEGIN:VEVENT\nUID:f\nDTSTART:20240304T140000Z\nDURATION:PT1H\nSUMMARY:Focus block\nEND:VEVENT\n";
    if (sameFile) {
        write(QStringLiteral("a.ics"), calendar(series + meeting));
    } else {
        write(QStringLiteral("a.ics"), calendar(series));
        write(QStringLiteral("b.ics"), calendar(meeting));
    }
    QTest::ignoreMessage(QtWarningMsg,
        QRegularExpression(QStringLiteral("^more than 2000 calendar events fall within two days; "
                                          "some are left out of \"a\\.ics\"$")));
    const QList<CalendarEvent> events = m_source->events(utc(2024, 3, 4, 0), utc(2024, 3, 5, 0));
    QVERIFY(find(events, QStringLiteral("Focus block")));
    // The series keeps its earliest occurrences.
    QVERIFY(find(events, QStringLiteral("Tick")));
    QVERIFY(events.first().start <= utc(2024, 3, 4, 0));
}

void TestIcsCalendarSource::titlesAreCleaned_data()
{
    QTest::addColumn<QDateTime>("day");
    QTest::addColumn<QString>("title");

    const QList<TitleRow> rows = titleRows();
    for (qsizetype i = 0; i < rows.size(); ++i)
        QTest::newRow(rows[i].name) << utc(2024, 3, 4 + int(i), 9) << rows[i].title;
}

// Each title on a day of its own in one file.
void TestIcsCalendarSource::titlesAreCleaned()
{
    QFETCH(QDateTime, day);
    QFETCH(QString, title);
    QByteArray events;
    const QList<TitleRow> rows = titleRows();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        events += "BEGIN:VEVENT\nUID:t" + QByteArray::number(i) + "\nDTSTART:202403"
            + QByteArray::number(4 + i).rightJustified(2, '0') + "T090000Z\nDURATION:PT1H\nSUMMARY:" + rows[i].summary
            + "\nEND:VEVENT\n";
    }
    IcsCalendarSource &source = readOnce(calendar(events), utc(2024, 3, 1, 0), utc(2024, 3, 10, 0));
    QCOMPARE(titles(source.events(day.addSecs(-43200), day.addSecs(43200))), QStringList { title });
}

void TestIcsCalendarSource::zoneNamesNeverReachOtherFiles()
{
    // A pipe no one writes to: opening it for reading would wait forever.
    const QString pipe = m_storage->root() + QStringLiteral("/pipe");
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QByteArray name = "../../../../../../../.." + QFile::encodeName(pipe);
    write(QStringLiteral("sneaky.ics"),
        calendar("BEGIN:VEVENT\nUID:s\nDTSTART;TZID=" + name + ":20240304T090000\nDTEND;TZID=" + name
            + ":20240304T100000\nEXDATE;TZID=" + name
            + ":20240305T090000\nRRULE:FREQ=DAILY;COUNT=2\nSUMMARY:Sneaky\nEND:VEVENT\n"));

    const QList<CalendarEvent> events = around(utc(2024, 3, 4, 9));
    QCOMPARE(events.size(), 1);
    QCOMPARE(events[0].start, local(2024, 3, 4, 9));
    QCOMPARE(events[0].end, local(2024, 3, 4, 10));
}

void TestIcsCalendarSource::longSeriesReachesToday()
{
    // Far more days than a fetch could step through one by one.
    write(QStringLiteral("old.ics"), calendar(R"(BEGIN:VEVENT
UID:since-1800
DTSTART;TZID=Europe/Berlin:18000101T090000
DURATION:PT1H
RRULE:FREQ=DAILY
SUMMARY:Daily since 1800
END:VEVENT
)"));
    const QList<CalendarEvent> events = around(utc(2024, 3, 4, 12));
    QCOMPARE(events.size(), 1);
    QCOMPARE(events[0].start, utc(2024, 3, 4, 8));
}

void TestIcsCalendarSource::changedFileIsReadAgain()
{
    write(QStringLiteral("cal.ics"),
        calendar("BEGIN:VEVENT\nUID:c\nDTSTART:20240304T090000Z\nDURATION:PT1H\nSUMMARY:Before\nEND:VEVENT\n"));
    QCOMPARE(titles(around(utc(2024, 3, 4, 9))), QStringList { "Before" });
    QCOMPARE(titles(around(utc(2024, 3, 4, 9))), QStringList { "Before" });

    write(QStringLiteral("cal.ics"),
        calendar("BEGIN:VEVENT\nUID:c\nDTSTART:20240304T090000Z\nDURATION:PT1H\nSUMMARY:After the edit\nEND:VEVENT\n"));
    QCOMPARE(titles(around(utc(2024, 3, 4, 9))), QStringList { "After the edit" });

    QVERIFY(QFile::remove(m_folder + QStringLiteral("/cal.ics")));
    QVERIFY(around(utc(2024, 3, 4, 9)).isEmpty());
}

namespace {

// `count` events of an hour, one line each but the ones the format needs, starting at `start`.
QByteArray manyEvents(int count, const QByteArray &start, const QByteArray &prefix = "e")
{
    QByteArray body;
    body.reserve(qsizetype(count) * 64);
    for (int i = 0; i < count; ++i)
        body += "BEGIN:VEVENT\nUID:" + prefix + QByteArray::number(i) + "\nDTSTART:" + start
            + "\nDURATION:PT1H\nEND:VEVENT\n";
    return body;
}

QByteArray ruledEvent(int rules)
{
    QByteArray body = "BEGIN:VEVENT\nUID:ruled\nDTSTART:20240301T000000Z\nDURATION:PT1M\nSUMMARY:Ruled\n";
    for (int i = 0; i < rules; ++i)
        body += "RRULE:FREQ=DAILY;BYHOUR=" + QByteArray::number(1 + i % 20)
            + ";BYMINUTE=" + QByteArray::number(i / 20 % 60) + "\n";
    return body + "END:VEVENT\n";
}

} // namespace

void TestIcsCalendarSource::specialFilesNeverBlock_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("pipe") << "pipe";
    QTest::newRow("link to a pipe") << "link to a pipe";
    QTest::newRow("link to /dev/zero") << "link to /dev/zero";
    QTest::newRow("directory") << "directory";
    QTest::newRow("dangling link") << "dangling link";
    QTest::newRow("oversized file") << "oversized file";
}

void TestIcsCalendarSource::specialFilesNeverBlock()
{
    QFETCH(QString, kind);
    const QString pipe = m_storage->root() + QStringLiteral("/pipe");
    QVERIFY(SpecialFiles::makePipe(pipe));
    const QString bad = m_folder + QStringLiteral("/bad.ics");
    const QByteArray badName = QFile::encodeName(bad);
    QString unblock = pipe;
    if (kind == u"pipe") {
        QVERIFY(SpecialFiles::makePipe(bad));
        unblock = bad;
    } else if (kind == u"link to a pipe") {
        QCOMPARE(::symlink(QFile::encodeName(pipe).constData(), badName.constData()), 0);
    } else if (kind == u"link to /dev/zero") {
        QCOMPARE(::symlink("/dev/zero", badName.constData()), 0);
    } else if (kind == u"directory") {
        QVERIFY(QDir().mkpath(bad));
    } else if (kind == u"dangling link") {
        QCOMPARE(::symlink("/nonexistent/calendar.ics", badName.constData()), 0);
    } else {
        write(QStringLiteral("bad.ics"),
            calendar("BEGIN:VEVENT\nUID:big\nDTSTART:20240304T090000Z\nSUMMARY:Big\nEND:VEVENT\n")
                + QByteArray(IcsCalendarSource::maxFileBytes, ' '));
    }
    write(QStringLiteral("good.ics"),
        calendar("BEGIN:VEVENT\nUID:g\nDTSTART:20240304T090000Z\nDURATION:PT1H\nSUMMARY:Good\nEND:VEVENT\n"));

    QList<CalendarEvent> events;
    const QString folder = m_folder;
    const bool finished = SpecialFiles::finishesWithoutWriter(unblock, [&events, folder] {
        IcsCalendarSource source(folder);
        source.setReadInBackground(false);
        events = source.events(utc(2024, 3, 4, 0), utc(2024, 3, 5, 0));
    });
    QVERIFY2(finished, "reading the calendar folder waited on a special file");
    QCOMPARE(titles(events), QStringList { "Good" });
}

void TestIcsCalendarSource::capsOnEventsRulesAndOccurrences_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("warning");

    const int occurrences = IcsCalendarSource::maxOccurrences;
    const int events = IcsCalendarSource::maxEvents;
    QTest::newRow("occurrences at the cap") << manyEvents(occurrences, "20240304T090000Z") << occurrences << QString();
    QTest::newRow("occurrences over the cap")
        << manyEvents(occurrences + 50, "20240304T090000Z") << occurrences << "more than 2000 calendar events fall";
    // A series every minute fills the cap within the read's range; the earliest are kept.
    QTest::newRow("one series over the cap")
        << QByteArray("BEGIN:VEVENT\nUID:m\nDTSTART:20240304T000000Z\nDURATION:PT1M\nRRULE:FREQ=MINUTELY\nEND:VEVENT\n")
        << 1440 << "more than 2000 calendar events fall";
    QTest::newRow("events at the cap") << manyEvents(events - 1, "20200101T090000Z")
            + manyEvents(1, "20240304T090000Z", "late")
                                       << 1 << QString();
    QTest::newRow("events over the cap") << manyEvents(events, "20200101T090000Z")
            + manyEvents(1, "20240304T090000Z", "late")
                                         << 0 << "holds more than 50000 events";
    QTest::newRow("rules at the cap") << ruledEvent(IcsCalendarSource::maxRulesPerEvent)
                                      << IcsCalendarSource::maxRulesPerEvent << QString();
    QTest::newRow("rules over the cap") << ruledEvent(10) << IcsCalendarSource::maxRulesPerEvent
                                        << "repeats too often to follow";
    QTest::newRow("a hundred thousand rules")
        << ruledEvent(100000) << IcsCalendarSource::maxRulesPerEvent << "repeats too often to follow";
    QTest::newRow("an event too long to read") << QByteArray(
        "BEGIN:VEVENT\nUID:x\nDTSTART:20240304T090000Z\nDURATION:PT1H\nEXDATE:" + QByteArray(100 * 1024, '1')
        + "\nEND:VEVENT\n") << 1 << "parts of calendar events too long";
}

void TestIcsCalendarSource::capsOnEventsRulesAndOccurrences()
{
    QFETCH(QByteArray, body);
    QFETCH(int, expected);
    QFETCH(QString, warning);
    write(QStringLiteral("cal.ics"), calendar(body));

    if (warning.isEmpty())
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    else
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(warning)));
    const QDateTime from = utc(2024, 3, 4, 0);
    const QDateTime to = utc(2024, 3, 5, 0);
    // The caps are counted, not timed: the budget holds tens of thousands of events read by a
    // sanitized helper on a loaded machine.
    m_source->setHelperBudget(60000);
    QCOMPARE(m_source->events(from, to).size(), expected);

    // Said once: asking again without a change reads nothing and says nothing.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    QCOMPARE(m_source->events(from, to).size(), expected);
    QCOMPARE(m_source->reads(), 1);
}

void TestIcsCalendarSource::readOnlyWhenAFileChanges()
{
    const QByteArray first
        = calendar("BEGIN:VEVENT\nUID:a\nDTSTART:20240304T090000Z\nDURATION:PT1H\nSUMMARY:Alpha\nEND:VEVENT\n");
    const QByteArray second
        = calendar("BEGIN:VEVENT\nUID:b\nDTSTART:20240304T090000Z\nDURATION:PT1H\nSUMMARY:Bravo\nEND:VEVENT\n");
    write(QStringLiteral("cal.ics"), first);
    const QDateTime nine = utc(2024, 3, 4, 9);
    QCOMPARE(titles(around(nine)), QStringList { "Alpha" });
    QCOMPARE(titles(around(nine)), QStringList { "Alpha" });
    QCOMPARE(m_source->reads(), 1);

    // A range that moves within what was read is answered from it; one beyond is read anew.
    QVERIFY(around(nine.addDays(1)).isEmpty());
    QCOMPARE(m_source->reads(), 1);
    QVERIFY(around(nine.addDays(3)).isEmpty());
    QCOMPARE(m_source->reads(), 2);
    QCOMPARE(titles(around(nine)), QStringList { "Alpha" });
    QCOMPARE(m_source->reads(), 3);

    const QString path = m_folder + QStringLiteral("/cal.ics");
    const auto setTime = [](const QString &file, time_t seconds) {
        const struct timespec times[2] = { { seconds, 0 }, { seconds, 0 } };
        return ::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0) == 0;
    };
    // Another time on the same file.
    QVERIFY(setTime(path, 1700000000));
    QCOMPARE(titles(around(nine)), QStringList { "Alpha" });
    QCOMPARE(m_source->reads(), 4);

    // A file of the same size and time put in its place: only the inode tells.
    write(QStringLiteral("next.tmp"), second);
    QVERIFY(setTime(m_folder + QStringLiteral("/next.tmp"), 1700000000));
    QCOMPARE(::rename(QFile::encodeName(m_folder + QStringLiteral("/next.tmp")).constData(),
                 QFile::encodeName(path).constData()),
        0);
    QCOMPARE(titles(around(nine)), QStringList { "Bravo" });
    QCOMPARE(m_source->reads(), 5);

    write(QStringLiteral("more.ics"), first);
    QCOMPARE(titles(around(nine)).size(), 2);
    QCOMPARE(m_source->reads(), 6);
    QVERIFY(QFile::remove(path));
    QCOMPARE(titles(around(nine)), QStringList { "Alpha" });
    QCOMPARE(m_source->reads(), 7);
}

void TestIcsCalendarSource::zonesAfterTheirEvents()
{
    // Each event is read on its own: a zone defined after it, a folded title and an alarm inside
    // it must read as they did in one piece.
    write(QStringLiteral("late-zone.ics"), calendar(R"(BEGIN:VEVENT
UID:z
DTSTART;TZID=Custom Five:20240304T090000
DTEND;TZID=Custom Five:20240304T100000
SUMMARY:Folded
  title
DESCRIPTION:Ignored
BEGIN:VALARM
ACTION:DISPLAY
DTSTART:19990101T000000Z
SUMMARY:Alarm
END:VALARM
END:VEVENT
BEGIN:VTIMEZONE
TZID:Custom Five
BEGIN:STANDARD
DTSTART:19700101T000000
TZOFFSETFROM:+0500
TZOFFSETTO:+0500
END:STANDARD
END:VTIMEZONE
)"));
    const QList<CalendarEvent> events = around(utc(2024, 3, 4, 4));
    QCOMPARE(titles(events), QStringList { "Folded title" });
    QCOMPARE(events[0].start, utc(2024, 3, 4, 4));
    QCOMPARE(events[0].end, utc(2024, 3, 4, 5));
}

void TestIcsCalendarSource::readsInTheBackground()
{
    const CaseDeadline within;
    write(QStringLiteral("cal.ics"),
        calendar("BEGIN:VEVENT\nUID:a\nDTSTART:20240304T090000Z\nDURATION:PT1H\nSUMMARY:Meeting\nEND:VEVENT\n"));
    IcsCalendarSource source(m_folder);
    QSignalSpy changed(&source, &CalendarSource::eventsChanged);
    const QDateTime from = utc(2024, 3, 4, 0);
    const QDateTime to = utc(2024, 3, 5, 0);
    // The first answer comes before the read is in; the news comes by signal.
    source.events(from, to);
    QVERIFY(within.until([&] { return changed.size() == 1; }));
    QCOMPARE(titles(source.events(from, to)), QStringList { "Meeting" });

    QCOMPARE(source.reads(), 1);

    // Asking again (as just above) only checks: nothing changed, so nothing new is said once
    // the check is in.
    QVERIFY(source.busy());
    QVERIFY(within.until([&] { return !source.busy(); }));
    QCOMPARE(source.reads(), 1);
    QCOMPARE(changed.size(), 1);
}

void TestIcsCalendarSource::goesWhileReading()
{
    const CaseDeadline within;
    // A folder that takes a while to read, left while it is read and then dropped.
    write(QStringLiteral("big.ics"), calendar(manyEvents(40000, "20240304T090000Z")));
    const QString other = m_storage->root() + QStringLiteral("/other");
    QVERIFY(QDir().mkpath(other));
    QFile small(other + QStringLiteral("/small.ics"));
    QVERIFY(small.open(QIODevice::WriteOnly));
    small.write(calendar("BEGIN:VEVENT\nUID:s\nDTSTART:20240304T090000Z\nDURATION:PT1H\nSUMMARY:Other\nEND:VEVENT\n"));
    small.close();

    const QDateTime from = utc(2024, 3, 4, 0);
    const QDateTime to = utc(2024, 3, 5, 0);
    int said = 0;
    {
        IcsCalendarSource source(m_folder);
        // Counted outside the source, so what was said can be looked at once it is gone.
        QObject::connect(&source, &CalendarSource::eventsChanged, [&said] { ++said; });
        source.events(from, to);
        QVERIFY(source.busy());
        source.setFolder(other);
        // What the old folder held never shows under the new one.
        QVERIFY(within.until([&] { return titles(source.events(from, to)) == QStringList { "Other" }; }));
        QVERIFY(within.until([&] { return !source.busy(); }));
        // Only the new folder's read was said; the old one's was dropped.
        QCOMPARE(said, 1);
        QCOMPARE(source.reads(), 1);
        source.setFolder(m_folder);
        source.events(from, to);
        // It goes with the big folder's read under way.
        QVERIFY(source.busy());
    }
    // The read that was under way when it went neither reached it nor outlived it: its
    // thread is done and nothing more was said, however long the loop runs on.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(said, 1);
}

// The folder sits on a disk that stops answering: nothing on the main thread ever touches it,
// not the status, the events, the watcher or a check. Past the budget the folder is slow, not
// refused: what the last look found stands, and once the disk answers, the calendar reads it.
void TestIcsCalendarSource::neverWaitsOnASlowFolder()
{
    const CaseDeadline within;
    write(QStringLiteral("cal.ics"),
        calendar("BEGIN:VEVENT\nUID:a\nDTSTART:20240304T090000Z\nDURATION:PT1H\nSUMMARY:Meeting\nEND:VEVENT\n"));
    m_source.reset();
    SlowFolder::watch(m_folder);
    const auto stop = qScopeGuard([] { SlowFolder::stopWatching(); });
    SlowFolder::hold(true);

    IcsCalendarSource source(m_folder);
    source.setListingBudget(300);
    CalendarWatcher watcher(source);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("did not answer within 300 ms")));
    QSignalSpy filesChanged(&watcher, &CalendarWatcher::filesChanged);
    QVERIFY(watcher.status() == CalendarAuthorization::fullAccess);
    QVERIFY(!watcher.slow());
    QVERIFY(watcher.current(utc(2024, 3, 4, 9, 30), {}).isEmpty());
    watcher.refreshStatus();
    QVERIFY(source.busy());
    // The first look is held; past its budget the folder is slow, still readable, with nothing
    // read yet.
    QVERIFY(within.until([&] { return watcher.slow(); }));
    QVERIFY(filesChanged.size() > 0);
    QVERIFY(SlowFolder::heldLooks() > 0);
    QVERIFY(watcher.status() == CalendarAuthorization::fullAccess);
    QVERIFY(!source.files());
    QVERIFY(watcher.current(utc(2024, 3, 4, 9, 30), {}).isEmpty());
    // Asked again meanwhile, it starts nothing more.
    watcher.refreshStatus();
    source.events(utc(2024, 3, 4, 0), utc(2024, 3, 5, 0));

    SlowFolder::hold(false);
    QVERIFY(within.until([&] { return !watcher.slow(); }));
    QVERIFY(within.until(
        [&] { return titles(source.events(utc(2024, 3, 4, 0), utc(2024, 3, 5, 0))) == QStringList { "Meeting" }; }));
    QVERIFY(within.until([&] { return source.files() == CalendarFiles({ 1, 1 }); }));
    QVERIFY(within.until([&] { return watcher.current(utc(2024, 3, 4, 9, 30), {}).size() == 1; }));

    // Slow again later: the meeting and the count the last look found stay in use while the
    // look is held, and the log heard of it once.
    QVERIFY(within.until([&] { return !source.busy(); }));
    QTest::failOnWarning(QRegularExpression(QStringLiteral("did not answer")));
    SlowFolder::hold(true);
    watcher.refreshStatus();
    QVERIFY(source.busy());
    QVERIFY(within.until([&] { return watcher.slow(); }));
    QVERIFY(source.busy());
    QVERIFY(watcher.status() == CalendarAuthorization::fullAccess);
    QCOMPARE(source.files(), CalendarFiles({ 1, 1 }));
    QCOMPARE(watcher.current(utc(2024, 3, 4, 9, 45), {}).size(), 1);
    SlowFolder::hold(false);
    QVERIFY(within.until([&] { return !watcher.slow() && !source.busy(); }));
    QVERIFY(watcher.status() == CalendarAuthorization::fullAccess);
    QVERIFY2(SlowFolder::mainThreadLooks() == 0, SlowFolder::lastMainThreadCall().constData());
}

// A program that keeps one file per event, with names that say nothing of the date: a thousand
// of them around the meeting of the day, whose name sorts last. Every file is read, and the
// count says so.
void TestIcsCalendarSource::oneFilePerEventMissesNothing()
{
    for (int i = 0; i < 1000; ++i) {
        // Dates spread over two years, none on the meeting's day.
        const QDateTime start = utc(2023, 1, 1, 8).addDays(i % 700 >= 428 ? i % 700 + 1 : i % 700);
        const QByteArray stamp = start.toString(QStringLiteral("yyyyMMdd'T'hhmmss'Z'")).toLatin1();
        write(QString::number(quint64(i) * 2654435761u % 4294967291u, 16) + QStringLiteral(".ics"),
            calendar("BEGIN:VEVENT\nUID:u" + QByteArray::number(i) + "\nDTSTART:" + stamp
                + "\nDURATION:PT30M\nSUMMARY:Other " + QByteArray::number(i) + "\nEND:VEVENT\n"));
    }
    write(QStringLiteral("zzzz-meeting.ics"),
        calendar("BEGIN:VEVENT\nUID:m\nDTSTART:20240304T090000Z\nDURATION:PT1H\nSUMMARY:Meeting\nEND:VEVENT\n"));
    QCOMPARE(titles(around(utc(2024, 3, 4, 9, 30))), QStringList { "Meeting" });
    QCOMPARE(m_source->files(), CalendarFiles({ 1001, 1001 }));
}

// Past the cap on files, the ones written last are read, whatever their names; the count says
// how many of them were.
void TestIcsCalendarSource::pastTheCapTheLatestFilesAreRead()
{
    m_source->setFileCap(3);
    const QStringList names { "a.ics", "e.ics", "b.ics", "d.ics", "c.ics" };
    for (int i = 0; i < names.size(); ++i) {
        const QString path = m_folder + QLatin1Char('/') + names[i];
        write(names[i],
            calendar("BEGIN:VEVENT\nUID:" + names[i].toLatin1()
                + "\nDTSTART:20240304T090000Z\nDURATION:PT1H\nSUMMARY:" + names[i].toLatin1() + "\nEND:VEVENT\n"));
        // Written in the order of the list, a minute apart.
        const struct timespec times[2] = { { 1700000000 + 60 * i, 0 }, { 1700000000 + 60 * i, 0 } };
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    }
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("calendar files skipped .*: 2")));
    QList<CalendarEvent> events = around(utc(2024, 3, 4, 9));
    QStringList read = titles(events);
    read.sort();
    QCOMPARE(read, QStringList({ "b.ics", "c.ics", "d.ics" }));
    QCOMPARE(m_source->files(), CalendarFiles({ 5, 3 }));
}

// A folder on a disk that answers slowly: a read stops taking files once its time is up, keeps
// what it read, and says how much it left out. What it read first are the files written last,
// whatever their names, so the meetings to come are the ones kept.
void TestIcsCalendarSource::aSlowReadStopsInTimeWithTheNewestFiles()
{
    const CaseDeadline within;
    m_source.reset();
    // Written in the order of the list, a minute apart: the newest name sorts in the middle.
    const QStringList names { "c.ics", "f.ics", "a.ics", "e.ics", "b.ics", "d.ics" };
    for (int i = 0; i < names.size(); ++i) {
        write(names[i],
            calendar("BEGIN:VEVENT\nUID:" + names[i].toLatin1()
                + "\nDTSTART:20240304T090000Z\nDURATION:PT1H\nSUMMARY:" + names[i].toLatin1() + "\nEND:VEVENT\n"));
        const struct timespec times[2] = { { 1700000000 + 60 * i, 0 }, { 1700000000 + 60 * i, 0 } };
        QCOMPARE(
            ::utimensat(AT_FDCWD, QFile::encodeName(m_folder + QLatin1Char('/') + names[i]).constData(), times, 0), 0);
    }
    SlowFolder::watch(m_folder);
    const auto stop = qScopeGuard([] { SlowFolder::stopWatching(); });
    // Each open of a file takes longer than the whole read may.
    SlowFolder::delayEach(60);

    IcsCalendarSource source(m_folder);
    source.setReadBudget(40);
    QSignalSpy changed(&source, &CalendarSource::eventsChanged);
    QTest::ignoreMessage(QtWarningMsg,
        QRegularExpression(QStringLiteral("took longer than 40 ms; its oldest files are left out of this read: 5$")));
    const QDateTime from = utc(2024, 3, 4, 0);
    const QDateTime to = utc(2024, 3, 5, 0);
    source.events(from, to);
    QVERIFY(within.until([&] { return changed.size() == 1; }));
    QCOMPARE(titles(source.events(from, to)), QStringList { "d.ics" });
    QCOMPARE(source.files(), CalendarFiles({ 6, 1 }));
    QVERIFY2(SlowFolder::mainThreadLooks() == 0, SlowFolder::lastMainThreadCall().constData());
}

QTEST_GUILESS_MAIN(TestIcsCalendarSource)
#include "TestIcsCalendarSource.moc"
