/*
 * Runs a real PrivacyPane on a model built from fakes and checks what it displays, which settings
 * it writes, what it exports and what it deletes. Before a test, init() builds a new model and
 * output folder and puts lambdas into the pane's three static hooks: save chooser, confirmation
 * and folder opener. The lambdas record the call and answer from fixture members, so a test sets
 * m_chosen, m_answer or m_whileChoosing first, triggers the pane next, and then compares the
 * recorded calls, the stores, the fake storage or the exported file. The two dialog tests near the
 * end empty one hook so that the pane shows its own dialog instead.
 */
#include "settings/PrivacyPane.h"

#include "engine/EngineFakes.h"
#include "sensing/LearnedRules.h"
#include "settings/DataExport.h"
#include "settings/PaneHeader.h"
#include "settings/SettingSwitch.h"
#include "storage/HistoryStore.h"
#include "storage/JarStore.h"
#include "storage/PlanStore.h"

#include "settings/StoredSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

// QtTest calls init() and cleanup() around each test function and around each of its data rows, so
// no row sees stores or files left by another. A slot ending in _data supplies the rows for the
// slot of the same name without that ending.
class TestPrivacyPane : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void scopeSentence_data();
    void scopeSentence();
    void storedCounts_data();
    void storedCounts();
    void scopeAndForegroundFollowTheSettings();
    void switchesWriteTheirSetting_data();
    void switchesWriteTheirSetting();
    void countsFollowTheStores();
    void exportMatchesTheGoldenFile();
    void exportOfEmptyStoresHasEveryMember();
    void exportReadsTheStoresAfterTheChoice();
    void exportHoldsHistoryKeptInMemoryOnly();
    void cancelledExportWritesNothing();
    void failedWriteIsReported_data();
    void failedWriteIsReported();
    void exportReplacesAnExistingFile();
    void clearAsksFirst();
    void clearEmptiesActivityAndKeepsTheJar();
    void folderButtonOpensTheDataFolder();
    void saveDialogProposesTheFileName();
    void clearDialogDefaultsToCancel();

private:
    // The pane keeps a connection to the model and follows its changes, so it has to be destroyed
    // before the rig. The tests hold it in a local variable, which goes out of scope before
    // cleanup() runs.
    std::unique_ptr<PrivacyPane> openPane();
    void stageStores();
    static void click(SettingSwitch *row);
    static QByteArray readFile(const QString &path);

    std::unique_ptr<ModelRig> m_rig;
    // Address of the reference that build() returned. Nothing here deletes it, and it is for use
    // between init() and cleanup() only.
    AppModel *m_model = nullptr;
    // Deletes the folder and its contents when reset, so exported files do not outlive their test.
    std::unique_ptr<QTemporaryDir> m_out;
    // What the fake save dialog answers, and what it was asked.
    QString m_chosen;
    // One entry for each time the chooser is called, so the size also tells how often the pane
    // asked.
    QStringList m_proposed;
    // Called inside the save chooser before the path is returned, which is the moment a real
    // dialog would be open. Left empty, it does nothing.
    std::function<void()> m_whileChoosing;
    // Counts the confirmations asked for. m_answer is the reply to them, and it starts as false so
    // that a test deletes nothing unless it says yes itself.
    int m_asked = 0;
    bool m_answer = false;
    QStringList m_opened;
};

void TestPrivacyPane::init()
{
    m_rig = std::make_unique<ModelRig>();
    m_model = &m_rig->build();
    m_rig->link();
    m_out = std::make_unique<QTemporaryDir>();
    // The path lies inside m_out, so the folder has to be created first. Tests for cancelled or
    // failing exports overwrite this value after init().
    m_chosen = m_out->filePath(QStringLiteral("zy-data.json"));
    m_proposed.clear();
    m_whileChoosing = nullptr;
    m_asked = 0;
    m_answer = false;
    m_opened.clear();
    PrivacyPane::setSaveChooser([this](QWidget *, const QString &proposed) {
        m_proposed << proposed;
        // Runs before m_chosen is read, so whatever the callback changes is in place when the pane
        // gets its path.
        if (m_whileChoosing)
            m_whileChoosing();
        return m_chosen;
    });
    // The count goes up before the answer is given, so a refused question is seen as well as an
    // accepted one.
    PrivacyPane::setConfirm([this](QWidget *) {
        ++m_asked;
        return m_answer;
    });
    PrivacyPane::setFolderOpener([this](const QString &folder) { m_opened << folder; });
}

// The hooks are static and their lambdas capture this fixture, so they would outlast it. They are
// emptied before the folder and the rig go, which leaves nothing that could call into members
// already released.
void TestPrivacyPane::cleanup()
{
    PrivacyPane::setSaveChooser({});
    PrivacyPane::setConfirm({});
    PrivacyPane::setFolderOpener({});
    m_out.reset();
    m_rig.reset();
}

std::unique_ptr<PrivacyPane> TestPrivacyPane::openPane()
{
    auto pane = std::make_unique<PrivacyPane>(*m_model);
    // Shown at a fixed size so that the rows are laid out by the time click() works out a position
    // from the height of a box.
    pane->resize(560, 900);
    pane->show();
    return pane;
}

// Clicks near the left edge instead of the centre, which is the default position. A check box
// reacts on its indicator and label, and the centre of a wide one can lie beyond both. A box 20
// pixels high is clicked at (4, 10).
void TestPrivacyPane::click(SettingSwitch *row)
{
    QTest::mouseClick(row->box(), Qt::LeftButton, {}, QPoint(4, row->box()->height() / 2));
}

// A file that cannot be opened gives the same empty array as an empty file. Callers that need real
// content must therefore check for emptiness themselves before they compare.
QByteArray TestPrivacyPane::readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Two days of statistics, a jar with an open and a done thought, two learned rules, a plan of
// three items (one of an earlier day) and two breadcrumbs, all with fixed ids and times.
void TestPrivacyPane::stageStores()
{
    HistoryFile history;
    DayStats monday;
    monday.focusSeconds = 3000;
    monday.driftSeconds = 420;
    monday.sessionsStarted = 2;
    monday.sessionsCompleted = 1;
    monday.caught = 1;
    monday.fastestRecovery = 12;
    // The hours add up to the totals of the day: 1800 + 1200 = 3000 seconds of focus, and 420
    // seconds of drift that are also the 420 seconds on reddit.com. Keep them in step when
    // changing one, and change the golden file with them.
    monday.hourFocus = { { QStringLiteral("9"), 1800 }, { QStringLiteral("10"), 1200 } };
    monday.hourDrift = { { QStringLiteral("10"), 420 } };
    DistractionStat reddit;
    reddit.count = 2;
    reddit.seconds = 420;
    monday.distractions.insert(QStringLiteral("reddit.com"), reddit);
    // Leaves drift, hours, completed sessions and recovery at their defaults, so the exported
    // document also covers a day that is only partly filled.
    DayStats friday;
    friday.focusSeconds = 600;
    friday.sessionsStarted = 1;
    DistractionStat chat;
    chat.count = 1;
    chat.seconds = 30;
    // Set for the application but not for the web site above, so the export meets a distraction
    // with a bundle id and one without.
    chat.bundleID = QStringLiteral("org.gnome.Chat.desktop");
    friday.distractions.insert(QStringLiteral("Chat"), chat);
    // The later day is inserted first, so the order of insertion differs from the order of the
    // dates.
    history.days.insert(QStringLiteral("2026-03-09"), monday);
    history.days.insert(QStringLiteral("2026-03-06"), friday);
    // The markup here and the quotation marks in the jar text below are characters that an export
    // could mangle. In JSON a quotation mark inside a string has to be escaped.
    history.recentTasks = { QStringLiteral("write the report"), QStringLiteral("Inbox <b>zero</b>") };
    m_model->history().setFile(history);

    JarItem open;
    open.id = QUuid(QStringLiteral("{0b5a6c1e-2f3d-4e5f-8a9b-0c1d2e3f4a5b}"));
    open.text = QStringLiteral("call the dentist");
    // Times are given in UTC so that the exported text does not depend on the time zone of the
    // machine running the test.
    open.createdAt = QDateTime(QDate(2026, 3, 9), QTime(8, 41, 7), Qt::UTC);
    JarItem done;
    done.id = QUuid(QStringLiteral("{c3d4e5f6-a7b8-4c9d-8e0f-1a2b3c4d5e6f}"));
    done.text = QStringLiteral("buy \"oat\" milk");
    done.createdAt = QDateTime(QDate(2026, 3, 6), QTime(16, 5, 0), Qt::UTC);
    done.done = true;
    m_model->jar().setItems({ open, done });

    // Two rules with three words between them. The pane counts rules, so this adds 2 to its line
    // and not 3.
    m_model->learned().setRules({ { QStringLiteral("domain:stackoverflow.com"), { QStringLiteral("parser") } },
        { QStringLiteral("app:org.gnome.Terminal.desktop"), { QStringLiteral("build"), QStringLiteral("deploy") } } });

    PlanFile plan;
    PlanItem first;
    first.id = QUuid(QStringLiteral("{11111111-2222-4333-8444-555555555555}"));
    first.text = QStringLiteral("write the report");
    first.estimate = 50;
    first.kind = TaskKind::deep;
    first.day = QStringLiteral("2026-03-09");
    first.spent = 1500;
    // Kind and spent time stay at their defaults here, while the first item sets both and the
    // earlier one sets just the kind.
    PlanItem second;
    second.id = QUuid(QStringLiteral("{aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee}"));
    second.text = QStringLiteral("answer mail");
    second.estimate = 15;
    second.day = QStringLiteral("2026-03-09");
    second.done = true;
    PlanItem earlier;
    earlier.id = QUuid(QStringLiteral("{99999999-8888-4777-8666-555555555555}"));
    earlier.text = QStringLiteral("tidy the desk");
    earlier.estimate = 10;
    earlier.kind = TaskKind::shallow;
    earlier.day = QStringLiteral("2026-03-06");
    plan.items = { first, second, earlier };
    Breadcrumb crumb;
    crumb.task = QStringLiteral("write the report");
    crumb.outcome = Outcome::partly;
    crumb.next = QStringLiteral("the summary section");
    crumb.at = QDateTime(QDate(2026, 3, 6), QTime(17, 30, 0), Qt::UTC);
    // Has no next step, unlike the crumb before it, so the export is also tried with that field
    // unset.
    Breadcrumb bare;
    bare.task = QStringLiteral("answer mail");
    bare.outcome = Outcome::done;
    bare.at = QDateTime(QDate(2026, 3, 9), QTime(8, 55, 0), Qt::UTC);
    plan.crumbs = { crumb, bare };
    m_model->plan().setFile(plan);
}

// The rows are the four combinations of the two flags. The sentences are written out in full
// because the joining words change with the number of parts: one extra part is added with "and",
// two with a comma and then "and".
void TestPrivacyPane::scopeSentence_data()
{
    QTest::addColumn<bool>("workHours");
    QTest::addColumn<bool>("breakCoach");
    QTest::addColumn<QString>("sentence");
    QTest::newRow("sessions only") << false << false
                                   << "ZU! only looks while a focus session is running, and everything stays on this "
                                      "computer.";
    QTest::newRow("work hours") << true << false
                                << "ZU! only looks while a focus session is running and during the work hours you "
                                   "set, and everything stays on this computer.";
    QTest::newRow("break coach") << false << true
                                 << "ZU! only looks while a focus session is running and during breaks (break "
                                    "coach), and everything stays on this computer.";
    QTest::newRow("both") << true << true
                          << "ZU! only looks while a focus session is running, during the work hours you set and "
                             "during breaks (break coach), and everything stays on this computer.";
}

void TestPrivacyPane::scopeSentence()
{
    QFETCH(bool, workHours);
    QFETCH(bool, breakCoach);
    QFETCH(QString, sentence);
    QCOMPARE(PrivacyTexts::lookingScope(workHours, breakCoach), sentence);

    // The pane says the same for the stored settings, and so does its header.
    m_model->settings().setStoredWorkHours(workHours);
    // Both settings are stored before the pane is opened, so this covers the text it starts with.
    // Changes made while it is open are covered by scopeAndForegroundFollowTheSettings().
    m_model->settings().setStoredBreakCoach(breakCoach);
    auto pane = openPane();
    QCOMPARE(pane->lookingScope(), sentence);
    QCOMPARE(pane->header()->text()->text(), sentence);
}

void TestPrivacyPane::storedCounts_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("jar");
    QTest::addColumn<int>("rules");
    QTest::addColumn<int>("plan");
    QTest::addColumn<QString>("line");
    // Zero takes the plural, the same as two or more. Only exactly one takes the singular.
    QTest::newRow("nothing") << 0 << 0 << 0 << 0
                             << "0 days of stats · 0 jar items · 0 learned rules · 0 plan items";
    QTest::newRow("one each") << 1 << 1 << 1 << 1 << "1 day of stats · 1 jar item · 1 learned rule · 1 plan item";
    // Four different numbers, so two counts that changed places would show up. 1234 also pins that
    // no thousands separator is put in.
    QTest::newRow("each in its place") << 61 << 2 << 0 << 1234
                                       << "61 days of stats · 2 jar items · 0 learned rules · 1234 plan items";
}

void TestPrivacyPane::storedCounts()
{
    QFETCH(int, days);
    QFETCH(int, jar);
    QFETCH(int, rules);
    QFETCH(int, plan);
    QFETCH(QString, line);
    QCOMPARE(PrivacyTexts::storedCounts(days, jar, rules, plan), line);
}

void TestPrivacyPane::scopeAndForegroundFollowTheSettings()
{
    SettingsStore &settings = m_model->settings();
    auto pane = openPane();
    // A new model has work hours and break coach off, so the pane starts with the shortest text.
    QCOMPARE(pane->foregroundValue()->text(), QStringLiteral("During sessions"));

    // Switched on elsewhere (the workday pane, a preset): the pane follows at once.
    settings.setStoredWorkHours(true);
    QCOMPARE(pane->foregroundValue()->text(), QStringLiteral("During sessions and work hours"));
    QVERIFY(pane->header()->text()->text().contains(QStringLiteral("during the work hours you set")));
    settings.setStoredBreakCoach(true);
    QCOMPARE(pane->header()->text()->text(), PrivacyTexts::lookingScope(true, true));
    settings.setStoredWorkHours(false);
    // Break coach is still on at this point. The foreground value depends on work hours alone,
    // while the header sentence goes on naming the breaks.
    QCOMPARE(pane->foregroundValue()->text(), QStringLiteral("During sessions"));
    QCOMPARE(pane->header()->text()->text(), PrivacyTexts::lookingScope(false, true));
}

void TestPrivacyPane::switchesWriteTheirSetting_data()
{
    // The key does two jobs: it is the name looked up in the stored settings, and it selects the
    // switch, the getter and the setter that belong together.
    QTest::addColumn<QString>("key");
    QTest::newRow("window title") << "trackWindowTitles";
    QTest::newRow("browser domain") << "trackBrowserDomains";
    QTest::newRow("keep history") << "keepHistory";
}

void TestPrivacyPane::switchesWriteTheirSetting()
{
    QFETCH(QString, key);
    SettingsStore &settings = m_model->settings();
    auto pane = openPane();
    SettingSwitch *row = key == QLatin1String("trackWindowTitles") ? pane->windowTitleSwitch()
        : key == QLatin1String("trackBrowserDomains")              ? pane->browserDomainSwitch()
                                                                   : pane->keepHistorySwitch();
    // Asks the store again on each call, so the same lambda serves before and after the click.
    const auto value = [&] {
        return key == QLatin1String("trackWindowTitles")  ? settings.trackWindowTitles()
            : key == QLatin1String("trackBrowserDomains") ? settings.trackBrowserDomains()
                                                          : settings.keepHistory();
    };
    // The three settings are on in a new model. That is a precondition here, because the click
    // below is expected to turn the setting off.
    QVERIFY(value());
    QVERIFY(row->isChecked());

    click(row);
    QVERIFY(!value());
    // The fallback is the opposite of the expected value, so a key missing from the stored
    // settings fails the comparison instead of passing as false. The check after switching back on
    // uses false as fallback for the same reason.
    QCOMPARE(storedSettings(*m_rig).value(key).toBool(true), false);

    // A change made elsewhere moves the switch and writes nothing back.
    const QByteArray before = storedBytes(*m_rig);
    // Created after the click, so it counts just the change made through the setter. If the switch
    // answered its own update by writing the setting again, a second signal could appear and the
    // count would not be 1.
    QSignalSpy written(&settings, &SettingsStore::settingChanged);
    if (key == QLatin1String("trackWindowTitles"))
        settings.setTrackWindowTitles(true);
    else if (key == QLatin1String("trackBrowserDomains"))
        settings.setTrackBrowserDomains(true);
    else
        settings.setKeepHistory(true);
    QVERIFY(row->isChecked());
    QCOMPARE(written.count(), 1);
    QVERIFY(storedBytes(*m_rig) != before);
    QCOMPARE(storedSettings(*m_rig).value(key).toBool(false), true);
}

void TestPrivacyPane::countsFollowTheStores()
{
    // Opened before the stores are filled, so the line has to change by itself while the pane is
    // showing.
    auto pane = openPane();
    QCOMPARE(pane->storedValue()->text(),
        QStringLiteral("0 days of stats · 0 jar items · 0 learned rules · 0 plan items"));
    stageStores();
    // Breadcrumbs are not plan items; done jar thoughts are jar items.
    QCOMPARE(pane->storedValue()->text(),
        QStringLiteral("2 days of stats · 2 jar items · 2 learned rules · 3 plan items"));
    // One new thought takes the jar from 2 to 3, and a word for a domain not yet known makes a new
    // rule, again from 2 to 3. Days and plan items stay as they were.
    m_model->jar().add(QStringLiteral("one more thought"));
    m_model->learned().learn(QStringLiteral("domain:docs.qt.io"), QStringLiteral("layout"));
    QCOMPARE(pane->storedValue()->text(),
        QStringLiteral("2 days of stats · 3 jar items · 3 learned rules · 3 plan items"));
}

void TestPrivacyPane::exportMatchesTheGoldenFile()
{
    stageStores();
    auto pane = openPane();
    QTest::mouseClick(pane->exportButton(), Qt::LeftButton);
    QCOMPARE(m_proposed, QStringList { QStringLiteral("zy-data.json") });

    const QByteArray written = readFile(m_chosen);
    const QByteArray golden = readFile(QFINDTESTDATA("data/privacy-export.json"));
    // readFile() returns an empty array for a missing file. Without this check, a golden file that
    // was not found and an export that wrote nothing would compare as equal.
    QVERIFY(!golden.isEmpty());
    // Keeps the differing document for comparison by hand. It goes to the system's temporary
    // folder because m_out is deleted in cleanup().
    if (written != golden) {
        QFile actual(QDir::temp().filePath(QStringLiteral("privacy-export.actual.json")));
        if (actual.open(QIODevice::WriteOnly))
            actual.write(written);
        qWarning("written document kept in %s", qPrintable(actual.fileName()));
    }
    QCOMPARE(written, golden);
    QVERIFY(pane->exportMessage()->isHidden());
}

void TestPrivacyPane::exportOfEmptyStoresHasEveryMember()
{
    auto pane = openPane();
    // Having nothing stored does not disable the buttons: an empty export is still a valid
    // document.
    QVERIFY(pane->exportButton()->isEnabled());
    QVERIFY(pane->clearButton()->isEnabled());
    pane->exportData();

    const QByteArray bytes = readFile(m_chosen);
    const QJsonObject document = QJsonDocument::fromJson(bytes).object();
    QCOMPARE(document.keys(),
        (QStringList { QStringLiteral("exportedAt"), QStringLiteral("history"), QStringLiteral("jar"),
            QStringLiteral("learned"), QStringLiteral("plan") }));
    // The members stand in this order in the text too, not only after parsing.
    qsizetype last = -1;
    // A parsed QJsonObject returns its keys sorted, so the order in the file has to be read from
    // the raw bytes. Starting at -1 lets the first key stand at any position from 0 up, and a key
    // that is not found also fails, since indexOf() then returns -1, which is not greater than
    // last.
    for (const QString &key : document.keys()) {
        const qsizetype at = bytes.indexOf(QByteArray("\"") + key.toUtf8() + "\":");
        QVERIFY2(at > last, qPrintable(key));
        last = at;
    }
    QCOMPARE(document.value(QStringLiteral("exportedAt")).toString(), QStringLiteral("2026-03-09T09:00:00Z"));
    const QJsonObject history = document.value(QStringLiteral("history")).toObject();
    // Checked apart from emptiness because toObject() returns an empty object for a missing member
    // too. The array comparisons below need no such step: a missing member is undefined and does
    // not equal an empty array.
    QVERIFY(history.value(QStringLiteral("days")).isObject());
    QVERIFY(history.value(QStringLiteral("days")).toObject().isEmpty());
    QCOMPARE(history.value(QStringLiteral("recentTasks")), QJsonValue(QJsonArray()));
    QCOMPARE(document.value(QStringLiteral("jar")), QJsonValue(QJsonArray()));
    QCOMPARE(document.value(QStringLiteral("learned")), QJsonValue(QJsonArray()));
    const QJsonObject plan = document.value(QStringLiteral("plan")).toObject();
    QCOMPARE(plan.value(QStringLiteral("items")), QJsonValue(QJsonArray()));
    QCOMPARE(plan.value(QStringLiteral("crumbs")), QJsonValue(QJsonArray()));
}

void TestPrivacyPane::exportReadsTheStoresAfterTheChoice()
{
    auto pane = openPane();
    // While the dialog is open the clock goes on and a thought lands in the jar.
    m_whileChoosing = [this] {
        // The fake clock starts at 09:00:00, so 95 seconds later the export has to carry 09:01:35.
        // A time or a jar read before the dialog would still show the old state.
        m_rig->clock.advance(95);
        m_model->jar().add(QStringLiteral("thought while saving"));
    };
    pane->exportData();
    const QJsonObject document = QJsonDocument::fromJson(readFile(m_chosen)).object();
    QCOMPARE(document.value(QStringLiteral("exportedAt")).toString(), QStringLiteral("2026-03-09T09:01:35Z"));
    const QJsonArray jar = document.value(QStringLiteral("jar")).toArray();
    QCOMPARE(jar.size(), 1);
    QCOMPARE(jar.at(0).toObject().value(QStringLiteral("text")).toString(), QStringLiteral("thought while saving"));
}

void TestPrivacyPane::exportHoldsHistoryKeptInMemoryOnly()
{
    // With history switched off the store goes on counting in memory but writes no file. The
    // export must therefore take the days from the store and not from the storage.
    m_model->settings().setKeepHistory(false);
    m_model->history().addFocusTime(600, false, m_rig->clock.now());
    m_model->history().saveIfNeeded();
    QVERIFY(!m_rig->storage.exists(HistoryStore::fileName));

    auto pane = openPane();
    pane->exportData();
    const QJsonObject days = QJsonDocument::fromJson(readFile(m_chosen))
                                 .object()
                                 .value(QStringLiteral("history"))
                                 .toObject()
                                 .value(QStringLiteral("days"))
                                 .toObject();
    QCOMPARE(days.keys(), QStringList { QStringLiteral("2026-03-09") });
    QCOMPARE(days.value(QStringLiteral("2026-03-09")).toObject().value(QStringLiteral("focusSeconds")).toInt(), 600);
    // Exporting must not save the history as a side effect.
    QVERIFY(!m_rig->storage.exists(HistoryStore::fileName));
}

void TestPrivacyPane::cancelledExportWritesNothing()
{
    stageStores();
    // An empty path is how the chooser reports that the user cancelled.
    m_chosen.clear();
    auto pane = openPane();
    const QString before = pane->storedValue()->text();
    pane->exportData();
    // Shows that the chooser was really reached. Otherwise an export that did nothing at all would
    // pass the checks below.
    QCOMPARE(m_proposed.size(), 1);
    QVERIFY(QDir(m_out->path()).isEmpty());
    QVERIFY(pane->exportMessage()->isHidden());
    QCOMPARE(pane->storedValue()->text(), before);
}

// Three targets that cannot be written: the parent folder does not exist, the parent is an
// ordinary file, and the target itself is a folder.
void TestPrivacyPane::failedWriteIsReported_data()
{
    QTest::addColumn<QString>("place");
    QTest::newRow("folder missing") << "missing/zy-data.json";
    QTest::newRow("under a file") << "plain-file/zy-data.json";
    QTest::newRow("a folder") << "a-folder";
}

void TestPrivacyPane::failedWriteIsReported()
{
    QFETCH(QString, place);
    // Both obstacles are created for each row, although a row uses one of them at most, so the
    // same checks on the folder's contents fit all three.
    QFile plainFile(m_out->filePath(QStringLiteral("plain-file")));
    QVERIFY(plainFile.open(QIODevice::WriteOnly));
    plainFile.close();
    QVERIFY(QDir(m_out->path()).mkdir(QStringLiteral("a-folder")));
    // Hidden entries are listed too, because a temporary file left by a failed save may have a
    // name starting with a dot.
    const QStringList before = QDir(m_out->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    m_chosen = m_out->filePath(place);

    stageStores();
    auto pane = openPane();
    pane->exportData();
    QVERIFY(!pane->exportMessage()->isHidden());
    const QString message = pane->exportMessage()->text();
    // Just the beginning and the end of the message are fixed. The part between them is left open.
    QVERIFY2(message.startsWith(QStringLiteral("Couldn't save “")), qPrintable(message));
    QVERIFY2(message.endsWith(QStringLiteral("Nothing was exported.")), qPrintable(message));
    // Nothing written anywhere, no leftover temporary file, the folder still a folder.
    QCOMPARE(QDir(m_out->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    QVERIFY(QDir(m_out->filePath(QStringLiteral("a-folder"))).isEmpty());
    QVERIFY(readFile(m_out->filePath(QStringLiteral("plain-file"))).isEmpty());

    // The next export that works takes the message away.
    m_chosen = m_out->filePath(QStringLiteral("zy-data.json"));
    pane->exportData();
    QVERIFY(pane->exportMessage()->isHidden());
    QVERIFY(!readFile(m_chosen).isEmpty());
}

void TestPrivacyPane::exportReplacesAnExistingFile()
{
    QFile old(m_chosen);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // Longer than the export of empty stores and made of a character that document does not
    // contain. If the file were overwritten without being cut to the new length, some of these
    // characters would remain at its end.
    old.write(QByteArray(5000, '#'));
    old.close();
    auto pane = openPane();
    pane->exportData();
    const QByteArray bytes = readFile(m_chosen);
    QVERIFY(!bytes.contains('#'));
    QVERIFY(QJsonDocument::fromJson(bytes).isObject());
    QVERIFY(pane->exportMessage()->isHidden());
}

void TestPrivacyPane::clearAsksFirst()
{
    m_model->history().addFocusTime(600, false, m_rig->clock.now());
    // The history has to be saved explicitly to get a file, while the rule and the plan item below
    // are in storage right after they are added.
    m_model->history().saveIfNeeded();
    m_model->learned().learn(QStringLiteral("domain:docs.qt.io"), QStringLiteral("layout"));
    m_model->plan().add(QStringLiteral("write the report"), 25, std::nullopt);
    const QByteArray history = m_rig->storage.read(HistoryStore::fileName);
    const QByteArray learned = m_rig->storage.read(QStringLiteral("learned.json"));
    const QByteArray plan = m_rig->storage.read(PlanStore::fileName);
    // The comparisons after the click mean something only if there were bytes to lose. Two empty
    // reads would be equal as well.
    QVERIFY(!history.isEmpty() && !learned.isEmpty() && !plan.isEmpty());

    auto pane = openPane();
    const QString counts = pane->storedValue()->text();
    m_answer = false;
    QTest::mouseClick(pane->clearButton(), Qt::LeftButton);
    QCOMPARE(m_asked, 1);
    QCOMPARE(pane->storedValue()->text(), counts);
    QCOMPARE(m_model->history().file().days.size(), 1);
    QCOMPARE(m_model->learned().rules().size(), 1);
    QCOMPARE(m_model->plan().file().items.size(), 1);
    // The storage is compared byte by byte in addition to the stores, so files that were deleted
    // or rewritten despite the refusal would be noticed.
    QCOMPARE(m_rig->storage.read(HistoryStore::fileName), history);
    QCOMPARE(m_rig->storage.read(QStringLiteral("learned.json")), learned);
    QCOMPARE(m_rig->storage.read(PlanStore::fileName), plan);
}

void TestPrivacyPane::clearEmptiesActivityAndKeepsTheJar()
{
    SettingsStore &settings = m_model->settings();
    // Moves one setting away from its default, so that a clear which also reset the settings would
    // change the stored bytes compared below.
    settings.setStoredWorkHours(true);
    m_model->history().addFocusTime(600, false, m_rig->clock.now());
    m_model->history().addRecentTask(QStringLiteral("write the report"));
    m_model->history().saveIfNeeded();
    m_model->jar().add(QStringLiteral("call the dentist"));
    m_model->jar().add(QStringLiteral("buy milk"));
    m_model->learned().learn(QStringLiteral("domain:docs.qt.io"), QStringLiteral("layout"));
    m_model->plan().add(QStringLiteral("write the report"), 25, std::nullopt);
    Breadcrumb crumb;
    crumb.task = QStringLiteral("write the report");
    crumb.at = m_rig->clock.now();
    m_model->plan().leave(crumb);
    // Files that do not belong to the cleared stores. They must come through unchanged, which a
    // clear that emptied the whole folder would not manage.
    m_rig->storage.write(QStringLiteral("progress.json"), QByteArray("{\"streak\": 3}"));
    m_rig->storage.write(QStringLiteral("buddies.json"), QByteArray("[]"));
    const QByteArray jar = m_rig->storage.read(QStringLiteral("jar.json"));
    const QByteArray stored = storedBytes(*m_rig);
    QVERIFY(m_rig->storage.exists(HistoryStore::fileName));
    QVERIFY(m_rig->storage.exists(QStringLiteral("learned.json")));
    QVERIFY(m_rig->storage.exists(PlanStore::fileName));

    auto pane = openPane();
    m_answer = true;
    QTest::mouseClick(pane->clearButton(), Qt::LeftButton);
    QCOMPARE(m_asked, 1);

    QCOMPARE(pane->storedValue()->text(),
        QStringLiteral("0 days of stats · 2 jar items · 0 learned rules · 0 plan items"));
    QVERIFY(m_model->history().file() == HistoryFile());
    // An unsaved change left behind by the clear could bring the file back at the next save, so
    // the emptied store must count as already saved. The same holds for the plan.
    QVERIFY(!m_model->history().hasUnsavedChanges());
    QVERIFY(m_model->learned().rules().isEmpty());
    QVERIFY(m_model->plan().file() == PlanFile());
    QVERIFY(!m_model->plan().hasUnsavedChanges());
    QVERIFY(!m_rig->storage.exists(HistoryStore::fileName));
    QVERIFY(!m_rig->storage.exists(QStringLiteral("learned.json")));
    QVERIFY(!m_rig->storage.exists(PlanStore::fileName));
    QCOMPARE(m_model->jar().items().size(), 2);
    QCOMPARE(m_rig->storage.read(QStringLiteral("jar.json")), jar);
    QCOMPARE(m_rig->storage.read(QStringLiteral("progress.json")), QByteArray("{\"streak\": 3}"));
    QCOMPARE(m_rig->storage.read(QStringLiteral("buddies.json")), QByteArray("[]"));
    QCOMPARE(storedBytes(*m_rig), stored);
    // Clearing deletes the data but does not turn the keeping of history off, so later sessions
    // are stored again.
    QVERIFY(m_model->history().persist());

    // A later save of the emptied stores writes nothing back.
    m_model->history().saveIfNeeded();
    m_model->learned().saveIfNeeded();
    m_model->plan().saveIfNeeded();
    QVERIFY(!m_rig->storage.exists(HistoryStore::fileName));
    QVERIFY(!m_rig->storage.exists(QStringLiteral("learned.json")));
    QVERIFY(!m_rig->storage.exists(PlanStore::fileName));
}

void TestPrivacyPane::folderButtonOpensTheDataFolder()
{
    auto pane = openPane();
    QTest::mouseClick(pane->folderButton(), Qt::LeftButton);
    // Compares the whole list, so opening the folder twice would fail as well as opening the wrong
    // one.
    QCOMPARE(m_opened, QStringList { m_rig->storage.supportFolder() });
}

void TestPrivacyPane::saveDialogProposesTheFileName()
{
    // Without a chooser the pane uses its own file dialog. The fixture's lambda is out of play in
    // this test, so m_proposed stays empty.
    PrivacyPane::setSaveChooser({});
    auto pane = openPane();
    // The dialog opens once its folder answered; the call returns at once.
    pane->exportData();
    QFileDialog *dialog = nullptr;
    // activeModalWidget() gives null until the dialog is up, and the cast passes that null on, so
    // the macro keeps running the event loop and trying again for up to 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT((dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())), 20000);
    QCOMPARE(QFileInfo(dialog->selectedFiles().value(0)).fileName(), QStringLiteral("zy-data.json"));
    QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
    dialog->reject();
    // Cancelled: nothing written, nothing said.
    QVERIFY(QDir(m_out->path()).isEmpty());
    QVERIFY(pane->exportMessage()->isHidden());
}

void TestPrivacyPane::clearDialogDefaultsToCancel()
{
    PrivacyPane::setConfirm({});
    m_model->learned().learn(QStringLiteral("domain:docs.qt.io"), QStringLiteral("layout"));
    m_model->plan().add(QStringLiteral("write the report"), 25, std::nullopt);
    auto pane = openPane();
    QString text;
    QString informative;
    QStringList buttons;
    // The click below does not return until the message box is closed, so the code that answers
    // the box must be queued beforehand. It runs in the event loop of the box, while this function
    // is still waiting in the click, which is why it may capture the local variables by reference.
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        text = box->text();
        informative = box->informativeText();
        // A button's text can contain an ampersand that marks its shortcut key. It is removed so
        // that the plain label can be compared.
        for (QAbstractButton *button : box->buttons())
            buttons << button->text().remove(QLatin1Char('&'));
        // Enter takes the default answer, which must not be the one that deletes.
        QTest::keyClick(box, Qt::Key_Return);
    });
    QTest::mouseClick(pane->clearButton(), Qt::LeftButton);
    QCOMPARE(text, QStringLiteral("Clear all activity history?"));
    QCOMPARE(informative,
        QStringLiteral("Deletes daily stats, recent tasks, learned rules, plans and breadcrumbs. The jar stays."));
    // Looks for the one label that matters, since the order of the buttons and the wording of
    // standard ones can differ between platforms. The list is printed on failure.
    QVERIFY2(buttons.contains(QStringLiteral("Clear history")), qPrintable(buttons.join(QLatin1Char(','))));
    // The box was closed with Enter, so rule and plan item must still be there, both in the stores
    // and as files.
    QCOMPARE(m_model->learned().rules().size(), 1);
    QCOMPARE(m_model->plan().file().items.size(), 1);
    QVERIFY(m_rig->storage.exists(QStringLiteral("learned.json")));
    QVERIFY(m_rig->storage.exists(PlanStore::fileName));
}

// Supplies main() with the application object that widgets need. The moc file has to be included
// here because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestPrivacyPane)
#include "TestPrivacyPane.moc"
