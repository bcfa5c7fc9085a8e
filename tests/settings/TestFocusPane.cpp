/*
 * Tests the Focus pane's controls against the settings store and the settings file, using a new
 * rig for each test. The usual path is to store a value, build the pane over the model, operate a
 * control, and compare the store, the file and the pane's texts. Other tests change the store
 * while the pane is open, or count signals to show that opening it writes nothing. The last group
 * edits the app and site lists, restores them, and walks the Tab order after their rows have been
 * made again.
 */
#include "settings/FocusPane.h"

#include "TabOrder.h"
#include "engine/EngineFakes.h"
#include "settings/AppListEditor.h"
#include "settings/DomainListEditor.h"
#include "settings/LabelledStepper.h"
#include "storage/Defaults.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>

class TestFocusPane : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void durationShown_data();
    void durationShown();
    void pickingCustom_data();
    void pickingCustom();
    void steppingOntoAPreset();
    void noTimerKeepsTheCustomLength();
    void outOfRangeValuesSurviveOpening();
    void slidersAndSteppers();
    void pickersWriteTheFile();
    void previewFlashesTheHint();
    void listsEditTheirSettings();
    void restoringListsTouchesNothingElse();
    void tabGoesDownEachListThenToWhatAddsToIt_data();
    void tabGoesDownEachListThenToWhatAddsToIt();

private:
    // Returns the settings file as it is on disk now, or an empty object if it cannot be opened.
    QJsonObject stored() const;
    void pick(QComboBox *box, const QString &text);

    std::unique_ptr<ModelRig> m_rig;
    // Belongs to the rig and points nowhere valid once cleanup() has reset it; init() sets it
    // again.
    AppModel *m_model = nullptr;
};

// The rig is built but not linked, so there are no panels yet. The preview test depends on this
// and links them itself halfway.
void TestFocusPane::init()
{
    m_rig = std::make_unique<ModelRig>();
    m_model = &m_rig->build();
}

void TestFocusPane::cleanup()
{
    m_rig.reset();
}

QJsonObject TestFocusPane::stored() const
{
    QFile file(m_rig->storage.configFolder() + QStringLiteral("/settings.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// As the user does: the combo's activation, not a programmatic index change.
void TestFocusPane::pick(QComboBox *box, const QString &text)
{
    const int index = box->findText(text);
    // A failure here returns from this helper only; the calling test is marked as failed but runs
    // on with its next line.
    QVERIFY2(index >= 0, qPrintable(text));
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// A length that matches a preset shows as that preset and hides the stepper. Other lengths show as
// "Custom" with the real number beside it, even 1, which the stepper itself does not offer.
void TestFocusPane::durationShown_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("stepper");
    QTest::newRow("25") << 25 << "25 min" << false;
    QTest::newRow("45") << 45 << "45 min" << false;
    QTest::newRow("60") << 60 << "60 min" << false;
    QTest::newRow("no timer") << 0 << "No timer" << false;
    QTest::newRow("90") << 90 << "Custom" << true;
    QTest::newRow("1, under the stepper's range") << 1 << "Custom" << true;
}

void TestFocusPane::durationShown()
{
    QFETCH(int, stored);
    QFETCH(QString, shown);
    QFETCH(bool, stepper);
    m_model->settings().setDefaultMinutes(stored);
    FocusPane pane(*m_model);
    QCOMPARE(pane.durationPicker()->currentText(), shown);
    // Asks isHidden() and not isVisible(), because this pane is never shown and isVisible() would
    // be false in either case.
    QCOMPARE(!pane.customLength()->isHidden(), stepper);
    if (stepper)
        QCOMPARE(pane.customLength()->text(), QStringLiteral("Custom length %1 min").arg(stored));
}

// The remembered length is used as it is when it can be. A preset such as 45 could not appear as
// "Custom", so 90 takes its place, and other values are held between 1 and 600.
void TestFocusPane::pickingCustom_data()
{
    QTest::addColumn<int>("customMinutes");
    QTest::addColumn<int>("expected");
    QTest::newRow("remembered 90") << 90 << 90;
    QTest::newRow("remembered preset") << 45 << 90;
    // Zero stored as the default length means no timer, so "Custom" has to raise it to at least 1.
    QTest::newRow("zero") << 0 << 1;
    QTest::newRow("negative") << -3 << 1;
    QTest::newRow("too long") << 900 << 600;
}

void TestFocusPane::pickingCustom()
{
    QFETCH(int, customMinutes);
    QFETCH(int, expected);
    m_model->settings().setCustomMinutes(customMinutes);
    FocusPane pane(*m_model);
    pick(pane.durationPicker(), QStringLiteral("Custom"));
    QCOMPARE(m_model->settings().defaultMinutes(), expected);
    QCOMPARE(stored().value("defaultMinutes").toInt(), expected);
    // Picking "Custom" sets the default length only. The remembered one keeps even a value like
    // 900, though 600 is used.
    QCOMPARE(m_model->settings().customMinutes(), customMinutes);
    QCOMPARE(pane.durationPicker()->currentText(), QStringLiteral("Custom"));
    QVERIFY(!pane.customLength()->isHidden());
}

// One step up from 20 lands on 25, which is a preset, so the picker changes to it and the stepper
// disappears under the user's click.
void TestFocusPane::steppingOntoAPreset()
{
    m_model->settings().setDefaultMinutes(20);
    FocusPane pane(*m_model);
    pane.customLength()->findChild<QToolButton *>("up")->click();
    QCOMPARE(m_model->settings().defaultMinutes(), 25);
    // The step is remembered as the custom length as well, which is what the last part of this
    // test starts from.
    QCOMPARE(m_model->settings().customMinutes(), 25);
    QCOMPARE(stored().value("customMinutes").toInt(), 25);
    QCOMPARE(pane.durationPicker()->currentText(), QStringLiteral("25 min"));
    QVERIFY(pane.customLength()->isHidden());
    // The remembered length is a preset now, so "Custom" starts from 90.
    pick(pane.durationPicker(), QStringLiteral("Custom"));
    QCOMPARE(m_model->settings().defaultMinutes(), 90);
}

// "No timer" stores 0 as the default length but leaves the remembered 70 alone, so the custom
// length is not lost.
void TestFocusPane::noTimerKeepsTheCustomLength()
{
    m_model->settings().setDefaultMinutes(70);
    m_model->settings().setCustomMinutes(70);
    FocusPane pane(*m_model);
    pick(pane.durationPicker(), QStringLiteral("No timer"));
    QCOMPARE(m_model->settings().defaultMinutes(), 0);
    QCOMPARE(m_model->settings().customMinutes(), 70);
    QVERIFY(pane.customLength()->isHidden());
}

// Opening the pane shows stored values as they are and writes none of them back.
void TestFocusPane::outOfRangeValuesSurviveOpening()
{
    SettingsStore &store = m_model->settings();
    store.setDefaultMinutes(1);
    store.setSuspiciousDelay(12.7);
    store.setInterventionDelay(300);
    store.setBreakThresholdMinutes(200);
    store.setBreakLengthMinutes(1);
    // Set up after the five writes above, so a count of zero speaks for the pane alone.
    QSignalSpy writes(&store, &SettingsStore::settingChanged);
    FocusPane pane(*m_model);
    pane.show();
    // Waiting until the window is exposed lets events that come with showing it run, so that a
    // write caused by them would be counted too.
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    QCOMPARE(writes.size(), 0);
    QCOMPARE(store.defaultMinutes(), 1);
    QCOMPARE(store.suspiciousDelay(), 12.7);
    QCOMPARE(store.interventionDelay(), 300.0);
    // The fraction is cut off in the label only; the store still holds 12.7.
    QCOMPARE(pane.suspiciousValue()->text(), QStringLiteral("12 s"));
    QCOMPARE(pane.interventionValue()->text(), QStringLiteral("300 s"));
    QCOMPARE(pane.breakAfter()->text(), QStringLiteral("Break reminder after 200 min"));
    QCOMPARE(pane.breakLength()->text(), QStringLiteral("Break length 1 min"));
    // The file is checked as well as the store, since the value must also survive on disk.
    QCOMPARE(stored().value("interventionDelay").toDouble(), 300.0);
}

// Moves the sliders and clicks the steppers' buttons, then checks that each change arrives in the
// store and the labels.
void TestFocusPane::slidersAndSteppers()
{
    SettingsStore &store = m_model->settings();
    FocusPane pane(*m_model);
    pane.suspiciousSlider()->setValue(20);
    QCOMPARE(store.suspiciousDelay(), 20.0);
    QCOMPARE(pane.suspiciousValue()->text(), QStringLiteral("20 s"));
    // The intervene delay lands on its grid of five.
    pane.interventionSlider()->setValue(63);
    // 63 is nearer to 65 than to 60, and the slider, the store and the label must agree on the
    // rounded value.
    QCOMPARE(store.interventionDelay(), 65.0);
    QCOMPARE(pane.interventionSlider()->value(), 65);
    QCOMPARE(pane.interventionValue()->text(), QStringLiteral("65 s"));
    QCOMPARE(stored().value("interventionDelay").toDouble(), 65.0);

    pane.breakAfter()->findChild<QToolButton *>("up")->click();
    // This 55 and the 9 below are one step away from the store's defaults, so changing a default
    // or a step changes them.
    QCOMPARE(store.breakThresholdMinutes(), 55);
    pane.breakLength()->findChild<QToolButton *>("down")->click();
    QCOMPARE(store.breakLengthMinutes(), 9);
    QCOMPARE(stored().value("breakLengthMinutes").toInt(), 9);
    // A stepper stops at its ends.
    store.setBreakLengthMinutes(30);
    QCOMPARE(pane.breakLength()->text(), QStringLiteral("Break length 30 min"));
    QVERIFY(!pane.breakLength()->findChild<QToolButton *>("up")->isEnabled());
}

// Each picker has its own words for the user and a short name in the file, so both the enum value
// and the stored string are checked.
void TestFocusPane::pickersWriteTheFile()
{
    FocusPane pane(*m_model);
    pick(pane.hintPicker(), QStringLiteral("Next to the cursor"));
    QVERIFY(m_model->settings().hintPlacement() == HintPlacement::cursor);
    QCOMPARE(stored().value("hintPlacement").toString(), QStringLiteral("cursor"));
    pick(pane.cleanupPicker(), QStringLiteral("Quit the app, close the tab"));
    QVERIFY(m_model->settings().backToWorkCleanup() == DistractionCleanup::quit);
    QCOMPARE(stored().value("backToWorkCleanup").toString(), QStringLiteral("quit"));
    // Changed elsewhere, the pickers follow.
    m_model->settings().setHintPlacement(HintPlacement::activeWindow);
    QCOMPARE(pane.hintPicker()->currentText(), QStringLiteral("Over the active window"));
}

void TestFocusPane::previewFlashesTheHint()
{
    FocusPane pane(*m_model);
    pane.previewButton()->click(); // no panels linked: nothing happens
    m_rig->link();
    pane.previewButton()->click();
    // One entry, not two: the click made before linking was dropped and not kept for later.
    QCOMPARE(m_rig->panels.calls, QStringList { QStringLiteral("flashHint") });
}

void TestFocusPane::listsEditTheirSettings()
{
    SettingsStore &store = m_model->settings();
    // Begins with an empty list, so the typed site is the only entry to expect.
    store.setDistractingDomains({});
    FocusPane pane(*m_model);
    auto *field = pane.distractingDomains()->findChild<QLineEdit *>("draft");
    field->setText(QStringLiteral("https://www.Reddit.com/r/cpp"));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(store.distractingDomains(), QStringList { "reddit.com" });
    QCOMPARE(stored().value("distractingDomains").toArray(), QJsonArray { "reddit.com" });
    // The relevant list is another setting.
    QCOMPARE(store.relevantDomains(), Defaults::relevantDomains());

    // The list as it was before the removal, kept for comparison. It must not be empty, since the
    // first row is used below.
    const AppRuleList before = store.distractingApps();
    QVERIFY(!before.isEmpty());
    auto rows = pane.distractingApps()->findChildren<QWidget *>("appRow");
    QCOMPARE(rows.size(), before.size());
    rows.first()->findChild<QToolButton *>("remove")->click();
    // The first row stands for the first rule, so removing it must leave the rest in their old
    // order.
    QCOMPARE(store.distractingApps(), before.mid(1));
    QCOMPARE(store.relevantApps(), Defaults::relevantApps());
}

// One site list is changed and one app list emptied, so the restore button has to bring back both
// kinds. The break length of 7 is the setting it must not touch.
void TestFocusPane::restoringListsTouchesNothingElse()
{
    SettingsStore &store = m_model->settings();
    store.setDistractingDomains({ "a.example" });
    store.setRelevantApps({});
    store.setBreakLengthMinutes(7);
    FocusPane pane(*m_model);
    pane.restoreButton()->click();
    QCOMPARE(store.distractingDomains(), Defaults::distractingDomains());
    QCOMPARE(store.relevantApps(), Defaults::relevantApps());
    QCOMPARE(store.breakLengthMinutes(), 7);
    // The editors show the restored lists at once.
    QCOMPARE(
        pane.distractingDomains()->findChildren<QWidget *>("domainRow").size(), Defaults::distractingDomains().size());
}

// An empty list name means no edit. The app row has no text to type, because that case removes an
// entry where the site cases add one.
void TestFocusPane::tabGoesDownEachListThenToWhatAddsToIt_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("edit");
    QTest::newRow("as built") << QString() << QString();
    QTest::newRow("a relevant site added") << QStringLiteral("relevantDomains") << QStringLiteral("news.example");
    QTest::newRow("a distracting site added")
        << QStringLiteral("distractingDomains") << QStringLiteral("videos.example");
    QTest::newRow("a relevant app removed") << QStringLiteral("relevantApps") << QString();
}

// The lists' rows are made after the field or button under them, and again at each edit: Tab
// still goes down each list's "Remove" buttons, then to what adds to it, then to the next list.
void TestFocusPane::tabGoesDownEachListThenToWhatAddsToIt()
{
    QFETCH(QString, list);
    QFETCH(QString, edit);
    FocusPane pane(*m_model);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    if (!list.isEmpty()) {
        auto *editor = pane.findChild<QWidget *>(list);
        QVERIFY(editor);
        // The "draft" field tells the two kinds of editor apart: with it a site is typed and
        // entered, without it the first app is removed.
        if (auto *field = editor->findChild<QLineEdit *>(QStringLiteral("draft"))) {
            field->setText(edit);
            QTest::keyClick(field, Qt::Key_Return);
            // More than one host shows that the new site joined the existing rows, so there is an
            // order among them to check.
            QVERIFY(editor->findChildren<QLabel *>(QStringLiteral("host")).size() > 1);
        } else {
            editor->findChild<QToolButton *>(QStringLiteral("remove"))->click();
        }
        // Widgets given to deleteLater() stay in the pane until the event loop handles it. This
        // deletes them now, so that old rows are not met in the Tab order.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Every list has rows, each with its "Remove".
    const QStringList faults = tabOrderFaults(&pane, 20);
    // The faults are joined into the failure message, so one run reports them together.
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
}

QTEST_MAIN(TestFocusPane)
#include "TestFocusPane.moc"
