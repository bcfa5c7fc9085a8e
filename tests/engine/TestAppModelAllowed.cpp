/*
 * Checks how an AppModel uses the allowed windows, daily spans in which a distraction counts as
 * neutral. The tests write windows and verdicts as short text, turn them into real values with the
 * helpers, store the windows in the settings, build the model and set its clock. applyAllowed()
 * then softens a verdict and records the window responsible in allowedNow, while nextAllowed()
 * only looks ahead for a window that starts later the same day. The tables give the expected
 * window as an index into the list that was stored.
 */
#include "EngineFakes.h"

#include <QSignalSpy>
#include <QTest>

#include <time.h>

namespace {

// Shared by the distracting verdict and the windows in the tables, which match it by this exact
// text.
const QString youtubeKey = QStringLiteral("domain:youtube.com");

// Windows written as "target start-end" joined by ", ", such as "* 720-780, domain:youtube.com 1080-120".
AllowedWindowList windowsFrom(const QString &text)
{
    // For "* 720-780" the target is "*", the start 720 (12:00) and the end 780 (13:00). Each entry
    // needs exactly one space and one dash, since the parts are taken by position.
    AllowedWindowList windows;
    for (const QString &entry : text.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
        const QStringList fields = entry.split(u' ');
        const QStringList range = fields.at(1).split(u'-');
        // Each call creates new ids, so the tests keep the list they stored and compare against
        // that one rather than parsing the text again.
        windows.append(AllowedWindow { QUuid::createUuid(), fields.at(0), QStringLiteral("label ") + entry,
            range.at(0).toInt(), range.at(1).toInt() });
    }
    return windows;
}

Relevance relevanceOf(const QString &kind)
{
    if (kind == QLatin1String("relevant"))
        return Relevance::relevant();
    if (kind == QLatin1String("neutral"))
        return Relevance::neutral();
    // Any other word ends up here, so a misspelt verdict in a table would count as distracting.
    return Relevance::distracting(QStringLiteral("YouTube"), youtubeKey);
}

// The model's clock reading at this time of the rig's first day.
QDateTime at(const QString &time)
{
    return QDateTime(QDate(2026, 3, 9), QTime::fromString(time, QStringLiteral("hh:mm")), Qt::UTC);
}

} // namespace

class TestAppModelAllowed : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void applyAllowed_data();
    void applyAllowed();
    void allowedNowChangesOnlyWithTheWindow();
    void nextAllowed_data();
    void nextAllowed();
};

// Qt Test calls this once before the other tests, so the zone is set before a model is built.
void TestAppModelAllowed::initTestCase()
{
    // Windows are minutes of the local day; the rig's clock is UTC, so local time is made UTC too.
    qputenv("TZ", "UTC");
    // Makes the C library read TZ again. From then on 12:30 from at() is minute 750 of the local
    // day, the number the windows are compared with.
    tzset();
}

// A window includes its start minute and excludes its end: with 720-780, 12:00 is inside and 13:00
// is outside. Where no window applies, the verdict comes back unchanged and allowedNow is empty.
void TestAppModelAllowed::applyAllowed_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("windows");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("window"); // index of allowedNow in the list; -1: none

    const QString lunch = QStringLiteral("* 720-780");
    QTest::newRow("inside a window for anything") << true << lunch << "12:30"
                                                  << "distracting"
                                                  << "neutral" << 0;
    QTest::newRow("its end is outside") << true << lunch << "13:00"
                                        << "distracting"
                                        << "distracting" << -1;
    QTest::newRow("its start is inside") << true << lunch << "12:00"
                                         << "distracting"
                                         << "neutral" << 0;

    // The start is greater than the end, so the window runs from 18:00 over midnight to 02:00.
    // Minutes 1439 and 119 are inside, 120 and 1079 are outside.
    const QString evening = QStringLiteral("domain:youtube.com 1080-120");
    QTest::newRow("overnight before midnight") << true << evening << "23:59"
                                               << "distracting"
                                               << "neutral" << 0;
    QTest::newRow("overnight after midnight") << true << evening << "01:59"
                                              << "distracting"
                                              << "neutral" << 0;
    QTest::newRow("overnight at its end") << true << evening << "02:00"
                                          << "distracting"
                                          << "distracting" << -1;
    QTest::newRow("overnight before its start") << true << evening << "17:59"
                                                << "distracting"
                                                << "distracting" << -1;

    // Equal ends make an empty window, not one that lasts the whole day.
    QTest::newRow("start equals end") << true << "* 600-600"
                                      << "10:00"
                                      << "distracting"
                                      << "distracting" << -1;
    // The window covers 10:00, so only its key keeps it from applying.
    QTest::newRow("another key") << true << "app:discord 0-1439"
                                 << "10:00"
                                 << "distracting"
                                 << "distracting" << -1;
    // Both windows cover minute 600. The second starts earlier and is wider, yet the first is
    // used, so position in the list decides.
    QTest::newRow("first in list order") << true << "domain:youtube.com 540-660, * 500-700"
                                         << "10:00"
                                         << "distracting"
                                         << "neutral" << 0;
    // The first entry covers the time but has the wrong key and is passed over. The other two both
    // apply, and the earlier of them, index 1, is taken.
    QTest::newRow("first that applies") << true << "app:discord 500-700, * 540-660, domain:youtube.com 500-700"
                                        << "10:00"
                                        << "distracting"
                                        << "neutral" << 1;
    // Only a distraction needs a window, so a relevant or neutral verdict records none even at a
    // time the window covers.
    QTest::newRow("relevant inside a window") << true << lunch << "12:30"
                                              << "relevant"
                                              << "relevant" << -1;
    QTest::newRow("neutral inside a window") << true << lunch << "12:30"
                                             << "neutral"
                                             << "neutral" << -1;
    QTest::newRow("setting off") << false << lunch << "12:30"
                                 << "distracting"
                                 << "distracting" << -1;
}

void TestAppModelAllowed::applyAllowed()
{
    QFETCH(bool, on);
    QFETCH(QString, windows);
    QFETCH(QString, time);
    QFETCH(QString, verdict);
    QFETCH(QString, result);
    QFETCH(int, window);

    ModelRig rig;
    SettingsStore &settings = rig.makeSettings();
    settings.setStoredAllowedWindowsOn(on);
    const AllowedWindowList list = windowsFrom(windows);
    settings.setAllowedWindows(list);
    AppModel &model = rig.build();
    // A window left over from an earlier verdict, so clearing shows.
    model.setAllowedNow(AllowedWindow { QUuid::createUuid(), QStringLiteral("*"), QStringLiteral("old"), 0, 1 });
    model.setNow(at(time));

    // The call comes before the checks on allowedNow because it is what sets or clears it.
    QVERIFY(model.applyAllowed(relevanceOf(verdict)) == relevanceOf(result));
    if (window < 0)
        QVERIFY(!model.allowedNow());
    else
        QVERIFY(model.allowedNow() == list.at(window));
}

// Follows the change signal through one run: entering a window, staying in it, moving to the next
// and leaving. Only a real change of window may emit.
void TestAppModelAllowed::allowedNowChangesOnlyWithTheWindow()
{
    ModelRig rig;
    SettingsStore &settings = rig.makeSettings();
    settings.setStoredAllowedWindowsOn(true);
    const AllowedWindowList list = windowsFrom(QStringLiteral("* 720-780, domain:youtube.com 780-840"));
    settings.setAllowedWindows(list);
    AppModel &model = rig.build();
    // Created before the first verdict, so entering the first window is counted.
    QSignalSpy changes(&model, &AppModel::allowedNowChanged);
    const Relevance youtube = relevanceOf(QStringLiteral("distracting"));

    model.setNow(at(QStringLiteral("12:30")));
    model.applyAllowed(youtube);
    model.setNow(at(QStringLiteral("12:59")));
    model.applyAllowed(youtube);
    // 12:30 and 12:59 are minutes 750 and 779, both in the first window, so the second call emits
    // nothing.
    QCOMPARE(changes.size(), 1);
    QVERIFY(model.allowedNow() == list.at(0));

    // The next window takes over at once.
    model.setNow(at(QStringLiteral("13:00")));
    QVERIFY(model.applyAllowed(youtube) == Relevance::neutral());
    // Minute 780 ends the first window and starts the second. The switch is one change, with no
    // empty step in between that would make it 3.
    QCOMPARE(changes.size(), 2);
    QVERIFY(model.allowedNow() == list.at(1));

    model.applyAllowed(Relevance::relevant());
    model.applyAllowed(Relevance::neutral());
    // The relevant verdict clears the window, which is the third change. The neutral one finds it
    // already empty and adds none.
    QCOMPARE(changes.size(), 3);
    QVERIFY(!model.allowedNow());
}

void TestAppModelAllowed::nextAllowed_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("windows");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<int>("window"); // index in the list; -1: none

    // The starts are deliberately out of order (720, 900, 660), so taking the first match in the
    // list would give the wrong answer. At 10:00, minute 600, all three lie ahead and 660 at index
    // 2 is the nearest.
    const QString day = QStringLiteral("domain:youtube.com 720-780, domain:youtube.com 900-960, * 660-700");
    QTest::newRow("earliest start of key and anything") << true << day << "10:00"
                                                        << "distracting" << 2;
    // At minute 750 index 0 is running and index 2 is over, which leaves index 1.
    QTest::newRow("the running one is not offered") << true << day << "12:30"
                                                    << "distracting" << 1;
    QTest::newRow("none left today") << true << day << "15:30"
                                     << "distracting" << -1;
    // The start must be strictly later than now: at minute 900 the window starting at 900 already
    // counts as running.
    QTest::newRow("one starting now is running") << true << day << "15:00"
                                                 << "distracting" << -1;
    QTest::newRow("only the running one") << true << "* 720-780"
                                          << "12:30"
                                          << "distracting" << -1;
    QTest::newRow("equal starts: the first in the list") << true << "* 900-960, domain:youtube.com 900-930"
                                                         << "10:00"
                                                         << "distracting" << 0;
    // It began at 18:00 and is still running at 23:00. Its start on the following day is not
    // offered.
    QTest::newRow("started earlier, past midnight") << true << "domain:youtube.com 1080-120"
                                                    << "23:00"
                                                    << "distracting" << -1;
    QTest::newRow("another key") << true << "app:discord 720-780"
                                 << "10:00"
                                 << "distracting" << -1;
    QTest::newRow("not a distraction") << true << day << "10:00"
                                       << "neutral" << -1;
    QTest::newRow("setting off") << false << day << "10:00"
                                 << "distracting" << -1;
}

// Unlike the test for applyAllowed(), this one leaves allowedNow empty at the outset, so a window
// stored by the call would show.
void TestAppModelAllowed::nextAllowed()
{
    QFETCH(bool, on);
    QFETCH(QString, windows);
    QFETCH(QString, time);
    QFETCH(QString, verdict);
    QFETCH(int, window);

    ModelRig rig;
    SettingsStore &settings = rig.makeSettings();
    settings.setStoredAllowedWindowsOn(on);
    const AllowedWindowList list = windowsFrom(windows);
    settings.setAllowedWindows(list);
    AppModel &model = rig.build();
    model.setNow(at(time));

    const std::optional<AllowedWindow> next = model.nextAllowed(relevanceOf(verdict));
    if (window < 0)
        QVERIFY(!next);
    else
        QVERIFY(next == list.at(window));
    // Looking ahead must not record anything, even in rows such as 12:30 where a window is running
    // at that moment.
    QVERIFY(!model.allowedNow());
}

// This main creates a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestAppModelAllowed)
#include "TestAppModelAllowed.moc"
