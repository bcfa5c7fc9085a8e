/*
 * Drives the work-day settings pane with simulated clicks and keys against a freshly built model,
 * and compares three places that have to agree: what the pane shows, what the live settings store
 * returns and what "settings.json" holds on disk. Before each test a new rig, model and counting
 * folder chooser are set up, and they are torn down after it, so a pane must be gone before its
 * rig is. Wording and row lookup are tested as plain functions on data tables, without a pane. The
 * calendar tests also watch that the main thread stays out of the chosen folder, and one of them
 * runs the real folder dialog.
 */
#include "settings/WorkdayPane.h"

#include "engine/EngineFakes.h"
#include "sensing/CalendarWatcher.h"
#include "settings/MinuteOfDayPicker.h"
#include "settings/SettingSwitch.h"
#include "settings/WeekdayPicker.h"

#include "SlowFolder.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

#include <memory>

// QTest calls init() and cleanup() around each test function, and around each data row of the
// table-driven ones, so no row sees settings left by another. The pane under test is a local of
// the test function and is therefore destroyed before cleanup() takes its model away.
class TestWorkdayPane : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void dayOffTexts();
    void focusStatus_data();
    void focusStatus();
    void calendarStatus_data();
    void calendarStatus();
    void folderLine_data();
    void folderLine();
    void checkInRows_data();
    void checkInRows();
    void switchesWriteTheirSetting_data();
    void switchesWriteTheirSetting();
    void daysTimesAndCheckInsWrite();
    void valuesOutsideTheControlsSurviveOpening();
    void workHoursOffDimsTwoSections();
    void lunchAndAutoStartKeepTheirValues();
    void dayOffButtonAndMidnight();
    void focusRowFollowsTheModel();
    void switchingTheCalendarOnAsksForAFolderOnce();
    void openingWithTheCalendarOnAsksNothing();
    void theFolderDialogLetsTheSwitchAnswer();
    void focusWords();

private:
    // Reads the file on disk, not the store, so a comparison with it proves that a change was
    // really written.
    QJsonObject stored() const;
    std::unique_ptr<WorkdayPane> openPane();

    std::unique_ptr<ModelRig> m_rig;
    // Both pointers lead into m_rig and hold only between init() and cleanup(); resetting the rig
    // ends what they point to.
    AppModel *m_model = nullptr;
    SettingsStore *m_settings = nullptr;
    // How often the pane asked for a folder since init().
    int m_asked = 0;
    QString m_answer;
};

void TestWorkdayPane::init()
{
    m_rig = std::make_unique<ModelRig>();
    m_model = &m_rig->build();
    m_settings = &m_model->settings();
    m_asked = 0;
    m_answer.clear();
    // The chooser is static, shared by all panes, and this one captures the test object. It
    // answers at once without opening a dialog, so a test can check m_asked right after the click
    // that caused the question.
    WorkdayPane::setFolderChooser([this](QWidget *, const QString &) {
        ++m_asked;
        return m_answer;
    });
}

void TestWorkdayPane::cleanup()
{
    WorkdayPane::setFolderChooser({});
    m_rig.reset();
}

QJsonObject TestWorkdayPane::stored() const
{
    QFile file(m_rig->storage.configFolder() + QStringLiteral("/settings.json"));
    // A file that can't be opened reads as an empty object, in which each key is absent and
    // converts to false, 0 or an empty string. The test on a cancelled folder choice relies on
    // telling an absent key from a stored one, so it asks contains() instead.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

std::unique_ptr<WorkdayPane> TestWorkdayPane::openPane()
{
    auto pane = std::make_unique<WorkdayPane>(*m_model);
    pane->resize(560, 1400);
    // Needed before the isVisible() checks: in Qt a child of a window that has not been shown
    // counts as invisible, whatever its own state.
    pane->show();
    return pane;
}

void TestWorkdayPane::dayOffTexts()
{
    QCOMPARE(WorkdayTexts::dayOffText(true), QStringLiteral("Today is a day off."));
    QCOMPARE(WorkdayTexts::dayOffButton(true), QStringLiteral("Back on today"));
    QCOMPARE(WorkdayTexts::dayOffText(false), QStringLiteral("Today counts as a work day if it's in your hours."));
    QCOMPARE(WorkdayTexts::dayOffButton(false), QStringLiteral("Take today off"));
}

void TestWorkdayPane::focusStatus_data()
{
    QTest::addColumn<bool>("work");
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << false << false << "No ZU! Focus filter active right now.";
    QTest::newRow("work") << true << false << "Focus filter says: work hours.";
    QTest::newRow("quiet") << false << true << "Focus filter says: quiet.";
    QTest::newRow("work wins over quiet") << true << true << "Focus filter says: work hours.";
}

void TestWorkdayPane::focusStatus()
{
    QFETCH(bool, work);
    QFETCH(bool, quiet);
    QFETCH(QString, text);
    QCOMPARE(WorkdayTexts::focusStatus(work, quiet), text);
}

// The rows fix the order in which the line is decided: first the authorization, then slowness,
// then the counts. A refusal therefore hides any counts, and only a readable folder can be called
// slow.
void TestWorkdayPane::calendarStatus_data()
{
    QTest::addColumn<int>("status");
    // -1: the calendar has not looked yet.
    QTest::addColumn<int>("found");
    QTest::addColumn<int>("read");
    QTest::addColumn<bool>("slow");
    QTest::addColumn<QString>("text");
    QTest::newRow("no folder") << int(CalendarAuthorization::notDetermined) << -1 << 0 << false
                               << "Not asked yet: no folder chosen";
    QTest::newRow("restricted") << int(CalendarAuthorization::restricted) << -1 << 0 << false
                                << "Not allowed: can't read this folder";
    // Counts from an earlier look are still passed here and must not show once the folder is
    // refused.
    QTest::newRow("unreadable") << int(CalendarAuthorization::denied) << 3 << 3 << false
                                << "Not allowed: can't read this folder";
    QTest::newRow("not looked yet") << int(CalendarAuthorization::fullAccess) << -1 << 0 << false << "Allowed";
    QTest::newRow("empty folder") << int(CalendarAuthorization::fullAccess) << 0 << 0 << false
                                  << "Allowed, but no .ics files here yet";
    QTest::newRow("one file") << int(CalendarAuthorization::fullAccess) << 1 << 1 << false
                              << "Allowed: reading 1 .ics file";
    QTest::newRow("many files") << int(CalendarAuthorization::fullAccess) << 12 << 12 << false
                                << "Allowed: reading 12 .ics files";
    QTest::newRow("some left out") << int(CalendarAuthorization::fullAccess) << 1000 << 300 << false
                                   << "Allowed: reading 300 of 1000 .ics files";
    // The singular is used only when the one file found was also read. With 1 found and 0 read the
    // text takes the "0 of 1" form and says "files".
    QTest::newRow("none read") << int(CalendarAuthorization::fullAccess) << 1 << 0 << false
                               << "Allowed: reading 0 of 1 .ics files";
    QTest::newRow("write only") << int(CalendarAuthorization::writeOnly) << 2 << 2 << false
                                << "Write only (needs full access)";
    // A readable folder whose look is past its time is slow, not refused.
    QTest::newRow("slow, not looked yet")
        << int(CalendarAuthorization::fullAccess) << -1 << 0 << true << "Allowed, but this folder is slow to answer";
    // Slowness wins over counts already known: 4 of 12 were read before, yet the line speaks only
    // of the wait.
    QTest::newRow("slow, some read before")
        << int(CalendarAuthorization::fullAccess) << 12 << 4 << true << "Allowed, but this folder is slow to answer";
    QTest::newRow("slow after a refusal")
        << int(CalendarAuthorization::denied) << -1 << 0 << true << "Not allowed: can't read this folder";
    // 9 is none of the named states. It falls back to the text for a folder not chosen, even with
    // 2 files found and read.
    QTest::newRow("unknown value") << 9 << 2 << 2 << false << "Not asked yet: no folder chosen";
}

void TestWorkdayPane::calendarStatus()
{
    QFETCH(int, status);
    QFETCH(int, found);
    QFETCH(int, read);
    QFETCH(bool, slow);
    QFETCH(QString, text);
    // Turns the table's -1 into an empty optional, which is not the same as zero files: no look
    // yet gives plain "Allowed", while a look that found 0 says there are no .ics files.
    const std::optional<CalendarFiles> files = found < 0 ? std::nullopt : std::optional(CalendarFiles { found, read });
    QCOMPARE(WorkdayTexts::calendarStatus(CalendarAuthorization(status), files, slow), text);
}

void TestWorkdayPane::checkInRows_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("row");
    QTest::newRow("off") << 0 << 0;
    QTest::newRow("15") << 15 << 1;
    QTest::newRow("60") << 60 << 4;
    // 20 minutes is not among the choices, so there is no row for it. -1 is also the index
    // QComboBox uses for no selection, so the pane's box stays blank instead of showing a wrong
    // interval.
    QTest::newRow("none of them") << 20 << -1;
}

void TestWorkdayPane::checkInRows()
{
    QFETCH(int, minutes);
    QFETCH(int, row);
    QCOMPARE(WorkdayTexts::checkInRow(minutes), row);
    // Checks the way back as well: row 4, found for 60, must hold 60 in the list of choices. The
    // row of -1 is left out because it is no valid index.
    if (row >= 0)
        QCOMPARE(WorkdayTexts::checkInChoices().at(row).second, minutes);
}

namespace {

// Looks up the live value of a switch by its key in the settings file, so one test body can serve
// all rows. The table is rebuilt from the getters at each call and so is never stale. A key that
// is not in it gives false, so a new row in the data needs an entry here too.
bool flag(const SettingsStore &settings, const QString &key)
{
    const QHash<QString, bool> values { { "workHours", settings.workHours() },
        { "morningPrompt", settings.morningPrompt() }, { "offerSessions", settings.offerSessions() },
        { "autoStartOffers", settings.autoStartOffers() }, { "askWhenDrifting", settings.askWhenDrifting() },
        { "endOfDay", settings.endOfDay() }, { "focusFilter", settings.focusFilter() },
        { "calendarSync", settings.calendarSync() }, { "calendarStarts", settings.calendarStarts() },
        { "calendarPausesMeetings", settings.calendarPausesMeetings() } };
    return values.value(key);
}

} // namespace

// The titles are the ones the pane shows and feature() searches by, so a reworded switch has to be
// changed here as well. "Use my calendar" has no row, since switching it on can ask for a folder;
// it has tests of its own below.
void TestWorkdayPane::switchesWriteTheirSetting_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("key");
    QTest::newRow("work hours") << "Work hours mode"
                                << "workHours";
    QTest::newRow("morning") << "Morning check-in"
                             << "morningPrompt";
    QTest::newRow("offer") << "Offer to watch when I'm already working"
                           << "offerSessions";
    QTest::newRow("auto start") << "Start watching if I ignore the offer"
                                << "autoStartOffers";
    QTest::newRow("drift") << "Ask when I drift with no session"
                           << "askWhenDrifting";
    QTest::newRow("end of day") << "End-of-day wrap-up"
                                << "endOfDay";
    QTest::newRow("focus filter") << "Follow Focus filters"
                                  << "focusFilter";
    QTest::newRow("calendar starts") << "Focus blocks start a session"
                                     << "calendarStarts";
    QTest::newRow("meetings") << "Stay quiet in meetings"
                              << "calendarPausesMeetings";
}

// Every switch writes its key to "settings.json" and the live store the model reads, both ways,
// and a change made elsewhere moves the switch without writing again.
void TestWorkdayPane::switchesWriteTheirSetting()
{
    QFETCH(QString, title);
    QFETCH(QString, key);
    // Work hours are on for each row but their own, because the switches that depend on them are
    // disabled otherwise and would ignore the click. The "workHours" row starts from off, so its
    // first click switches on.
    m_settings->setStoredWorkHours(key != QStringLiteral("workHours"));
    m_rig->calendar.status = CalendarAuthorization::fullAccess;
    // Set before the pane opens, together with full access, so that the calendar rows are visible
    // and no folder is asked for.
    m_settings->setStoredCalendarSync(true);
    auto pane = openPane();
    SettingSwitch *row = pane->feature(title);
    QVERIFY(row);
    QVERIFY(row->isVisible());
    QVERIFY(row->isEnabled());
    const bool before = flag(*m_settings, key);
    QCOMPARE(row->box()->isChecked(), before);

    // The point lies 4 pixels from the left edge, at half height, where the check mark is. Without
    // a point QTest clicks the middle of the widget, which can be beyond the part of a wide check
    // box that reacts.
    QTest::mouseClick(row->box(), Qt::LeftButton, {}, QPoint(4, row->box()->height() / 2));
    QCOMPARE(flag(*m_settings, key), !before);
    QCOMPARE(stored().value(key).toBool(), !before);
    // The second click must bring back the starting value in the file, which shows that false is
    // written as well as true.
    QTest::mouseClick(row->box(), Qt::LeftButton, {}, QPoint(4, row->box()->height() / 2));
    QCOMPARE(stored().value(key).toBool(), before);

    // Created after the clicks, so it counts only the change made below.
    QSignalSpy writes(m_settings, &SettingsStore::settingChanged);
    // A change made elsewhere moves the switch and is announced once, by the store alone.
    if (key == QStringLiteral("workHours"))
        m_settings->setStoredWorkHours(!before);
    else if (key == QStringLiteral("focusFilter"))
        m_settings->setStoredFocusFilter(!before);
    else
        return;
    QCOMPARE(row->box()->isChecked(), !before);
    // A switch that wrote back when the store moved it would announce the setting a second time
    // and make this 2.
    QCOMPARE(writes.count(), 1);
}

void TestWorkdayPane::daysTimesAndCheckInsWrite()
{
    m_settings->setStoredWorkHours(true);
    auto pane = openPane();

    // Days count from 1 = Sunday, and the stored week starts as Monday to Friday, 2 to 6. Chip 1
    // therefore adds Sunday at the front, and chip 4 then takes Wednesday out.
    QTest::mouseClick(pane->days()->chip(1), Qt::LeftButton);
    QCOMPARE(m_settings->workDays(), QList<int>({ 1, 2, 3, 4, 5, 6 }));
    QCOMPARE(stored().value("workDays").toArray(), QJsonArray({ 1, 2, 3, 4, 5, 6 }));
    QTest::mouseClick(pane->days()->chip(4), Qt::LeftButton);
    QCOMPARE(stored().value("workDays").toArray(), QJsonArray({ 1, 2, 3, 5, 6 }));
    // The model's schedule follows: Wednesday is no longer a work day.
    QVERIFY(!m_settings->schedule().days.contains(4));

    // The two lunch pickers can be found and set although the lunch break is off and their rows
    // are hidden.
    const QList<QPair<QString, QString>> pickers { { "Start", "workStart" }, { "End", "workEnd" },
        { "Lunch from", "lunchStart" }, { "Lunch until", "lunchEnd" } };
    for (const auto &[title, key] : pickers) {
        MinuteOfDayPicker *picker = pane->timePicker(title);
        QVERIFY2(picker, qPrintable(title));
        picker->setTime(QTime(8, 5));
        // Times are stored as minutes since midnight: 8:05 is 8 × 60 + 5 = 485. All four settings
        // end up at 485, so an end equal to its start is stored as given and not moved.
        QCOMPARE(stored().value(key).toInt(), 485);
    }
    QCOMPARE(m_settings->workStart(), 485);

    QComboBox *checkIns = pane->checkIns();
    QCOMPARE(checkIns->currentText(), QStringLiteral("Every 30 min"));
    QStringList choices;
    for (int i = 0; i < checkIns->count(); ++i)
        choices << checkIns->itemText(i);
    QCOMPARE(choices, QStringList({ "Off", "Every 15 min", "Every 30 min", "Every 45 min", "Every 60 min" }));
    checkIns->setFocus();
    // One row down from "Every 30 min" is "Every 45 min", so the key press has to store 45.
    QTest::keyClick(checkIns, Qt::Key_Down);
    QCOMPARE(m_settings->checkInMinutes(), 45);
    QCOMPARE(stored().value("checkInMinutes").toInt(), 45);
    // The other direction: a change in the store moves the box, and 0 minutes is the row "Off".
    m_settings->setCheckInMinutes(0);
    QCOMPARE(checkIns->currentText(), QStringLiteral("Off"));
}

// Values no control offers stay as stored when the pane opens and when the store changes.
void TestWorkdayPane::valuesOutsideTheControlsSurviveOpening()
{
    // None of these fits its control: 20 minutes has no row, 1500 is past the last minute of a day
    // (23 × 60 + 59 = 1439), and the days are unsorted, hold 2 twice and contain 9, which has no
    // chip. Filling the controls must not write back what they are able to show, or merely opening
    // the pane would change the user's file.
    m_settings->setCheckInMinutes(20);
    m_settings->setWorkStart(1500);
    m_settings->setWorkDays({ 6, 2, 2, 9 });
    auto pane = openPane();
    QCOMPARE(pane->checkIns()->currentIndex(), -1);
    QCOMPARE(stored().value("checkInMinutes").toInt(), 20);
    QCOMPARE(stored().value("workStart").toInt(), 1500);
    QCOMPARE(stored().value("workDays").toArray(), QJsonArray({ 6, 2, 2, 9 }));
    QCOMPARE(m_settings->workStart(), 1500);
    // The same rule with the pane already open: 2000 is out of range too, and the picker's refresh
    // must leave it alone.
    m_settings->setWorkEnd(2000);
    QCOMPARE(stored().value("workEnd").toInt(), 2000);
}

void TestWorkdayPane::workHoursOffDimsTwoSections()
{
    // A new rig starts with work hours off, so nothing is set before opening.
    auto pane = openPane();
    QVERIFY(!pane->hoursSection()->isEnabled());
    QVERIFY(!pane->duringSection()->isEnabled());
    QVERIFY(!pane->dayOffButton()->isEnabled());
    // Still showing their values.
    QVERIFY(pane->days()->chip(2)->isChecked());
    // Focus filters and the calendar do not depend on work hours and stay usable.
    QVERIFY(pane->feature("Follow Focus filters")->isEnabled());
    QVERIFY(pane->feature("Use my calendar")->isEnabled());
    // A disabled button ignores the click, so no day is marked as off.
    QTest::mouseClick(pane->dayOffButton(), Qt::LeftButton);
    QCOMPARE(m_settings->mutedDay(), QString());

    m_settings->setStoredWorkHours(true);
    QVERIFY(pane->hoursSection()->isEnabled());
    QVERIFY(pane->duringSection()->isEnabled());
}

void TestWorkdayPane::lunchAndAutoStartKeepTheirValues()
{
    m_settings->setStoredWorkHours(true);
    m_settings->setAutoStartOffers(true);
    auto pane = openPane();
    // The lunch break is off in a new rig. Its two rows are hidden, not just disabled, unlike the
    // sections above.
    QVERIFY(!pane->timePicker("Lunch from")->isVisible());
    m_settings->setLunchBreak(true);
    QVERIFY(pane->timePicker("Lunch from")->isVisible());
    QCOMPARE(pane->timePicker("Lunch from")->time(), QTime(12, 0));
    QCOMPARE(pane->timePicker("Lunch until")->time(), QTime(13, 0));
    m_settings->setLunchBreak(false);
    QVERIFY(!pane->timePicker("Lunch until")->isVisible());
    // Hiding the rows leaves the times as they were, 12 × 60 = 720 and 13 × 60 = 780, so they are
    // back when lunch is switched on again.
    QCOMPARE(m_settings->lunchStart(), 720);
    QCOMPARE(m_settings->lunchEnd(), 780);

    SettingSwitch *autoStart = pane->feature("Start watching if I ignore the offer");
    QVERIFY(autoStart->isEnabled());
    // Starting by itself only makes sense for an offer, so the row is disabled without offers. It
    // keeps its check mark and its stored value, and nothing has to be set again when offers
    // return.
    m_settings->setOfferSessions(false);
    QVERIFY(!autoStart->isEnabled());
    QVERIFY(autoStart->box()->isChecked());
    QVERIFY(m_settings->autoStartOffers());
}

void TestWorkdayPane::dayOffButtonAndMidnight()
{
    m_settings->setStoredWorkHours(true);
    auto pane = openPane();
    QCOMPARE(pane->dayOffLabel()->text(), QStringLiteral("Today counts as a work day if it's in your hours."));
    QCOMPARE(pane->dayOffButton()->text(), QStringLiteral("Take today off"));
    QTest::mouseClick(pane->dayOffButton(), Qt::LeftButton);
    // The day off is stored as the date it applies to, here the rig's current day, and not as a
    // yes or no. That is what lets it run out at midnight.
    QCOMPARE(stored().value("mutedDay").toString(), QStringLiteral("2026-03-09"));
    QVERIFY(m_model->isDayOff());
    QCOMPARE(pane->dayOffLabel()->text(), QStringLiteral("Today is a day off."));
    QCOMPARE(pane->dayOffButton()->text(), QStringLiteral("Back on today"));

    QTest::mouseClick(pane->dayOffButton(), Qt::LeftButton);
    QVERIFY(!m_model->isDayOff());
    QCOMPARE(pane->dayOffButton()->text(), QStringLiteral("Take today off"));

    QTest::mouseClick(pane->dayOffButton(), Qt::LeftButton);
    QCOMPARE(pane->dayOffButton()->text(), QStringLiteral("Back on today"));
    // The next day is a work day again without anyone pressing anything.
    m_rig->clock.set(QDateTime(QDate(2026, 3, 10), QTime(0, 0, 5), Qt::UTC));
    // The clock is a fake that moves only when set, so the model is ticked by hand. The pane must
    // then update its text and button from the model, without being opened again.
    m_model->tick();
    QCOMPARE(pane->dayOffButton()->text(), QStringLiteral("Take today off"));
    QCOMPARE(pane->dayOffLabel()->text(), QStringLiteral("Today counts as a work day if it's in your hours."));
}

void TestWorkdayPane::focusRowFollowsTheModel()
{
    auto pane = openPane();
    QVERIFY(!pane->focusStatusLabel()->isVisible());
    m_settings->setStoredFocusFilter(true);
    QVERIFY(pane->focusStatusLabel()->isVisible());
    QCOMPARE(pane->focusStatusLabel()->text(), QStringLiteral("No ZU! Focus filter active right now."));
    // The first argument is work, the second quiet. With both true, as in the next call, work
    // hours win, the same order the text function has.
    m_model->applyFocusFilter(false, true);
    QCOMPARE(pane->focusStatusLabel()->text(), QStringLiteral("Focus filter says: quiet."));
    m_model->applyFocusFilter(true, true);
    QCOMPARE(pane->focusStatusLabel()->text(), QStringLiteral("Focus filter says: work hours."));
    m_settings->setStoredFocusFilter(false);
    QVERIFY(!pane->focusStatusLabel()->isVisible());
}

void TestWorkdayPane::folderLine_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("shown");
    const QString usual = QStringLiteral("/home/me/.local/share/evolution/calendar/system");
    QTest::newRow("a usual path") << usual << usual;
    // Exactly as long as the limit allows, so it must come through without an ellipsis.
    const QString edge(WorkdayTexts::maxShownFolder, QLatin1Char('a'));
    QTest::newRow("just fits") << edge << edge;
    // The middle is cut out and both ends stay readable. The head is "/start" (6) plus half the
    // limit less 6, so half the limit; the tail is half less 4 plus "end" (3), so half less 1.
    // With the ellipsis in between that makes twice the half, which is never over the limit.
    QTest::newRow("a megabyte written by hand")
        << QStringLiteral("/start") + QString(1 << 20, QLatin1Char('x')) + QStringLiteral("end")
        << QStringLiteral("/start") + QString(WorkdayTexts::maxShownFolder / 2 - 6, QLatin1Char('x')) + QChar(0x2026)
            + QString(WorkdayTexts::maxShownFolder / 2 - 4, QLatin1Char('x')) + QStringLiteral("end");
}

// The folder's line stays short whatever the settings file holds: a line as wide as a long path
// would make the whole pane that wide, and drawing it took seconds.
void TestWorkdayPane::folderLine()
{
    QFETCH(QString, folder);
    QFETCH(QString, shown);
    QCOMPARE(WorkdayTexts::shownFolder(folder), shown);
    QVERIFY(shown.size() <= WorkdayTexts::maxShownFolder);
    m_rig->calendar.status = CalendarAuthorization::fullAccess;
    m_settings->setStoredCalendarSync(true);
    m_settings->setCalendarFolder(folder);
    auto pane = openPane();
    QLabel *line = nullptr;
    // The line is found by its text, so this also proves that the pane shows the shortened path
    // and not the full one.
    for (QLabel *label : pane->findChildren<QLabel *>()) {
        if (label->text() == shown)
            line = label;
    }
    QVERIFY(line);
    // The tooltip shows more of the path than the line does but has a limit of its own. It is
    // converted from plain text so that characters such as < in a folder name are not taken for
    // markup.
    QCOMPARE(line->toolTip(), Qt::convertFromPlainText(folder.left(WorkdayTexts::maxFolderTip)));
}

// Switched on with no folder chosen, the pane asks for one once; the chosen folder is stored
// and the files the calendar read are shown, as it says them. With an unreadable folder it asks
// nothing. The pane itself never touches the folder, which may be on a disk slow to answer.
void TestWorkdayPane::switchingTheCalendarOnAsksForAFolderOnce()
{
    QTemporaryDir folder;
    for (const char *name : { "work.ics", "home.ICS", "notes.txt" }) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Watching starts after the test has created its files, so its own calls are not counted as
    // looks by the main thread.
    SlowFolder::watch(folder.path());
    // A failed check returns from the function at once, so the watch is ended by a guard. Locals
    // go in reverse order, which stops the watch before the temporary folder is deleted.
    const auto stop = qScopeGuard([] { SlowFolder::stopWatching(); });
    m_rig->calendar.status = CalendarAuthorization::notDetermined;
    // Has the model's calendar take over the status just set on the fake, before the pane opens
    // and reads it.
    m_model->calendar().refreshStatus();
    auto pane = openPane();
    QVERIFY(!pane->calendarStatusLabel()->isVisible());
    // Must be set before the click, because the chooser is called while the click is being
    // handled.
    m_answer = folder.path();
    // The chosen folder makes the source readable (main() ties the folder to the source).
    connect(m_settings, &SettingsStore::calendarFolderChanged, this,
        [this] { m_rig->calendar.status = CalendarAuthorization::fullAccess; });
    QTest::mouseClick(pane->feature("Use my calendar")->box(), Qt::LeftButton, {},
        QPoint(4, pane->feature("Use my calendar")->box()->height() / 2));
    QCOMPARE(m_asked, 1);
    QCOMPARE(stored().value("calendarSync").toBool(), true);
    QCOMPARE(stored().value("calendarFolder").toString(), folder.path());
    QVERIFY(pane->calendarStatusLabel()->isVisible());
    // No count yet: the fake has not reported any files, and the pane does not go and count them
    // itself.
    QCOMPARE(pane->calendarStatusLabel()->text(), QStringLiteral("Allowed"));
    // The calendar's look comes in later, and the line follows it.
    m_rig->calendar.calendarFiles = CalendarFiles { 2, 2 };
    emit m_rig->calendar.eventsChanged();
    QCOMPARE(pane->calendarStatusLabel()->text(), QStringLiteral("Allowed: reading 2 .ics files"));
    m_rig->calendar.calendarFiles = CalendarFiles { 1000, 300 };
    emit m_rig->calendar.eventsChanged();
    QCOMPARE(pane->calendarStatusLabel()->text(), QStringLiteral("Allowed: reading 300 of 1000 .ics files"));
    // A look that takes too long is said to be slow, and the count comes back with its answer.
    m_rig->calendar.slowToAnswer = true;
    emit m_rig->calendar.eventsChanged();
    QCOMPARE(pane->calendarStatusLabel()->text(), QStringLiteral("Allowed, but this folder is slow to answer"));
    m_rig->calendar.slowToAnswer = false;
    emit m_rig->calendar.eventsChanged();
    QCOMPARE(pane->calendarStatusLabel()->text(), QStringLiteral("Allowed: reading 300 of 1000 .ics files"));
    // Coming back on screen refreshes the status, and that must not reach into the folder either.
    pane->hide();
    pane->show();
    QCOMPARE(SlowFolder::mainThreadLooks(), 0);

    // Off and on again with access: nothing asked.
    m_settings->setStoredCalendarSync(false);
    m_settings->setStoredCalendarSync(true);
    QCOMPARE(m_asked, 1);

    // Refused is not the same as not chosen: switching on asks nothing now, and the button is the
    // way to another folder. Only its click brings the count to 2.
    m_rig->calendar.status = CalendarAuthorization::denied;
    m_model->calendar().refreshStatus();
    m_settings->setStoredCalendarSync(false);
    m_settings->setStoredCalendarSync(true);
    QCOMPARE(m_asked, 1);
    QCOMPARE(pane->calendarStatusLabel()->text(), QStringLiteral("Not allowed: can't read this folder"));
    QVERIFY(pane->chooseFolderButton()->isVisible());
    QTest::mouseClick(pane->chooseFolderButton(), Qt::LeftButton);
    QCOMPARE(m_asked, 2);
    QVERIFY2(SlowFolder::mainThreadLooks() == 0, SlowFolder::lastMainThreadCall().constData());
}

void TestWorkdayPane::openingWithTheCalendarOnAsksNothing()
{
    m_rig->calendar.status = CalendarAuthorization::notDetermined;
    m_model->calendar().refreshStatus();
    // Stored before the pane exists, so the switch is already on when it opens. Only switching it
    // on in an open pane may bring up the question.
    m_settings->setStoredCalendarSync(true);
    auto pane = openPane();
    QCOMPARE(m_asked, 0);
    QCOMPARE(pane->calendarStatusLabel()->text(), QStringLiteral("Not asked yet: no folder chosen"));
    // A cancelled choice stores nothing.
    QTest::mouseClick(pane->chooseFolderButton(), Qt::LeftButton);
    QCOMPARE(m_asked, 1);
    QVERIFY(!stored().contains("calendarFolder"));
    // Coming on screen reads the status again.
    m_rig->calendar.status = CalendarAuthorization::denied;
    pane->hide();
    pane->show();
    QCOMPARE(pane->calendarStatusLabel()->text(), QStringLiteral("Not allowed: can't read this folder"));
}

// "Use my calendar" toggled through the accessibility bus (as a screen reader or switch access
// does) answers at once: the folder dialog opens afterwards, without a loop of its own inside the
// toggle. It opens where its folder answered: with the home on a disk that holds every call, at
// the root, and nothing on the main thread ever waits for the home.
void TestWorkdayPane::theFolderDialogLetsTheSwitchAnswer()
{
    WorkdayPane::setFolderChooser({});
    QTemporaryDir home;
    QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("calendar"))));
    const QByteArray savedHome = qgetenv("HOME");
    // Qt takes the home folder from HOME on Unix, so the dialog's usual starting place becomes the
    // held folder. The old value is put back by the guard below, even when a check fails.
    qputenv("HOME", QFile::encodeName(home.path()));
    m_rig->calendar.status = CalendarAuthorization::notDetermined;
    m_model->calendar().refreshStatus();
    auto pane = openPane();
    // A failing test still ends: a dialog in a loop of its own is closed after a while.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, this, [] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QFileDialog *>(window); dialog && dialog->isVisible())
                dialog->reject();
        }
    });
    // Longer than the 10 seconds the test waits for the dialog, so it does not close one that is
    // merely late.
    guard.start(15000);
    SlowFolder::watch(home.path());
    // From here on calls into the home do not return until hold(false), like a disk that has
    // stopped answering.
    SlowFolder::hold(true);
    const auto restore = qScopeGuard([&] {
        SlowFolder::stopWatching();
        qputenv("HOME", savedHome);
    });

    QAccessibleInterface *box = QAccessible::queryAccessibleInterface(pane->feature("Use my calendar")->box());
    QVERIFY(box && box->actionInterface());
    box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    // If the toggle had run the dialog in a loop of its own, doAction() would have returned only
    // after the timer had closed that dialog. A single-shot timer that has fired is no longer
    // active, so an active one proves that the toggle came back by itself.
    QVERIFY2(guard.isActive(), "the toggle waited for the dialog to close");
    QVERIFY(m_settings->calendarSync());
    QFileDialog *dialog = nullptr;
    // The dialog opens from the event loop after the toggle, so this keeps processing events and
    // searching again until it is visible.
    QTRY_VERIFY_WITH_TIMEOUT((dialog = pane->window()->findChild<QFileDialog *>()) && dialog->isVisible(), 10000);
    QCOMPARE(dialog->directory().absolutePath(), QDir::rootPath());
    QVERIFY2(SlowFolder::mainThreadLooks() == 0, SlowFolder::lastMainThreadCall().constData());
    // Shows that the home really was tried, away from the main thread. Without this the zero above
    // would also hold if nobody had looked at all.
    QVERIFY(SlowFolder::heldLooks() > 0);
    SlowFolder::hold(false);

    // Chosen: stored, and the calendar asked to read it. The dialog is taken into the folder
    // itself, which its selection then names whether or not its listing has come in.
    dialog->setDirectory(home.filePath(QStringLiteral("calendar")));
    // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the file
    // dialog's own version still runs.
    static_cast<QDialog *>(dialog)->accept();
    QTRY_COMPARE(m_settings->calendarFolder(), home.filePath(QStringLiteral("calendar")));
}

void TestWorkdayPane::focusWords()
{
    m_rig->calendar.status = CalendarAuthorization::fullAccess;
    m_settings->setStoredCalendarSync(true);
    m_settings->setCalendarKeywords({ "Focus" });
    auto pane = openPane();
    auto *field = pane->keywordEditor()->findChild<QLineEdit *>();
    QVERIFY(field);
    // Blanks and tabs around the words are dropped, while the space inside "Heads down" stays.
    QTest::keyClicks(field, QStringLiteral(" \tHeads down\t "));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(stored().value("calendarKeywords").toArray(), QJsonArray({ "Focus", "Heads down" }));
    QVERIFY(field->text().isEmpty());
    // Differs from the stored "Focus" only in case, so it counts as a duplicate: the list stays as
    // it is, and the field is emptied just as after a real addition.
    QTest::keyClicks(field, QStringLiteral("FOCUS"));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(m_settings->calendarKeywords(), QStringList({ "Focus", "Heads down" }));
    QVERIFY(field->text().isEmpty());

    // The words only matter when focus blocks start sessions. Switching that off disables the
    // editor but keeps the list.
    m_settings->setCalendarStarts(false);
    QVERIFY(!pane->keywordEditor()->isEnabled());
    QCOMPARE(m_settings->calendarKeywords(), QStringList({ "Focus", "Heads down" }));
}

QTEST_MAIN(TestWorkdayPane)
#include "TestWorkdayPane.moc"
