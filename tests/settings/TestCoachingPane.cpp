/*
 * Exercises the settings pane that holds the coaching switches, the allowed times editor and the
 * stepper for the stuck check. The tests click the pane's controls and read the result from stored
 * settings, or change the SettingsStore and look at the controls, so both directions are covered.
 * Two switches also govern other controls: one shows or hides the editor, the other enables or
 * disables the stepper, and neither discards the stored values behind them. The last tests check
 * that the settings window builds the pane and that its rows sit in the right sections.
 */
#include "settings/CoachingPane.h"

#include "Looks.h"

#include "settings/AllowedWindowsEditor.h"
#include "settings/PresetPicker.h"
#include "settings/SettingSwitch.h"
#include "settings/SettingsView.h"
#include "settings/StoredSettings.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

class TestCoachingPane : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // A new rig for each test and data row, so a switch or value stored by one case cannot
        // influence the next.
        m_rig = std::make_unique<ModelRig>();
        m_model = &m_rig->build();
    }
    void cleanup() { m_rig.reset(); }

    void stuckSteps_data();
    void stuckSteps();

    void freshSettings();
    void eachSwitchStoresItsSetting_data();
    void eachSwitchStoresItsSetting();
    void presetsShowHere();
    void allowedTimesShowUnderTheirSwitch();
    void theStepperStoresEachStep();
    void aStoredValueOutsideTheStepsSurvives();
    void theWindowShowsThePane();
    void groupedLikeTheOtherPanes_data();
    void groupedLikeTheOtherPanes();

private:
    std::unique_ptr<ModelRig> m_rig;
    AppModel *m_model = nullptr;
};

void TestCoachingPane::stuckSteps_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("after");
    QTest::newRow("up from the default") << 6 << 1 << 7;
    // Arguments are the current minutes and a step of 1 or -1; the result is kept within 3 to 20.
    QTest::newRow("down from the default") << 6 << -1 << 5;
    QTest::newRow("not below 3") << 3 << -1 << 3;
    QTest::newRow("not above 20") << 20 << 1 << 20;
    // A value set outside the range comes to the nearer end with the first step.
    QTest::newRow("down from 45") << 45 << -1 << 20;
    // The sum is limited, not refused: 1 + 1 = 2 is raised to 3, just as 45 - 1 = 44 above is
    // lowered to 20.
    QTest::newRow("up from 1") << 1 << 1 << 3;
}

void TestCoachingPane::stuckSteps()
{
    QFETCH(int, minutes);
    QFETCH(int, step);
    QFETCH(int, after);
    QCOMPARE(CoachingPane::steppedStuckMinutes(minutes, step), after);
    // The label states the minutes as given, without limiting them, so a stored 45 is shown as 45.
    QCOMPARE(CoachingPane::stuckLabel(minutes),
        QStringLiteral("After ") + QString::number(minutes) + QStringLiteral(" minutes without typing"));
}

void TestCoachingPane::freshSettings()
{
    // Takes the raw stored bytes, a stricter check than comparing single values: building and
    // showing the pane must leave them identical.
    const QByteArray before = storedBytes(*m_rig);
    CoachingPane pane(m_model->settings());
    // isVisible() is false for any child of a window that is not shown, so without this the check
    // on the hidden editor would pass whatever the switch did.
    pane.show();
    for (const char *key :
        { "breadcrumbs", "jarAtBreak", "breakCoach", "allowedWindowsOn", "stuckCheck", "patterns", "taskKinds" })
        QVERIFY2(!pane.switchFor(key)->isChecked(), key);
    QVERIFY(!pane.allowedTimes()->isVisible());
    // The stepper depends on the stuck check, which is off in fresh settings. Its label still
    // shows the default of 6 minutes.
    QVERIFY(!pane.stepper()->isEnabled());
    QCOMPARE(pane.stepperLabel()->text(), QStringLiteral("After 6 minutes without typing"));
    QCOMPARE(storedBytes(*m_rig), before);
}

void TestCoachingPane::eachSwitchStoresItsSetting_data()
{
    QTest::addColumn<QString>("key");
    // Holds a pointer to the getter that belongs to the key, so one test body can read any of the
    // settings.
    QTest::addColumn<bool (SettingsStore::*)() const>("read");
    QTest::newRow("breadcrumbs") << "breadcrumbs" << &SettingsStore::breadcrumbs;
    QTest::newRow("jarAtBreak") << "jarAtBreak" << &SettingsStore::jarAtBreak;
    QTest::newRow("breakCoach") << "breakCoach" << &SettingsStore::breakCoach;
    QTest::newRow("allowedWindowsOn") << "allowedWindowsOn" << &SettingsStore::allowedWindowsOn;
    QTest::newRow("stuckCheck") << "stuckCheck" << &SettingsStore::stuckCheck;
    QTest::newRow("patterns") << "patterns" << &SettingsStore::patterns;
    QTest::newRow("taskKinds") << "taskKinds" << &SettingsStore::taskKinds;
}

void TestCoachingPane::eachSwitchStoresItsSetting()
{
    using Read = bool (SettingsStore::*)() const;
    QFETCH(QString, key);
    // The alias gives the member pointer type a single name, because QFETCH declares a variable by
    // writing the type before the name.
    QFETCH(Read, read);
    CoachingPane pane(m_model->settings());
    QCheckBox *box = pane.switchFor(key)->box();

    box->click();
    QCOMPARE(storedSettings(*m_rig).value(key), QJsonValue(true));
    QVERIFY((m_model->settings().*read)());
    box->click();
    // Switching off must store an explicit false. A missing key would read as undefined, which
    // does not equal false.
    QCOMPARE(storedSettings(*m_rig).value(key), QJsonValue(false));
    QVERIFY(!(m_model->settings().*read)());
}

// Full coach turns on every switch here but the allowed times, which keep their value; a
// coaching switch turned off here makes the mix custom.
void TestCoachingPane::presetsShowHere()
{
    SettingsStore &settings = m_model->settings();
    CoachingPane pane(settings);
    // A second widget on the same store, used to see that a change made in the pane reaches the
    // preset caption.
    PresetPicker picker(settings);
    // Applied to the store rather than through a control, so the switches have to follow its
    // signals.
    settings.apply(UsagePreset::coach);
    for (const char *key : { "breadcrumbs", "jarAtBreak", "breakCoach", "stuckCheck", "patterns", "taskKinds" })
        QVERIFY2(pane.switchFor(key)->isChecked(), key);
    QVERIFY(!pane.switchFor("allowedWindowsOn")->isChecked());
    QVERIFY(pane.stepper()->isEnabled());

    pane.switchFor("breakCoach")->box()->click();
    // One switch now differs from the full coach mix, so no preset matches and preset() is empty.
    QVERIFY(!settings.preset());
    QVERIFY(picker.captionLabel()->text().startsWith(QStringLiteral("Custom:")));

    // Turned on first so that the simple preset has something to turn off. Unlike full coach, it
    // does change this switch.
    settings.setStoredAllowedWindowsOn(true);
    settings.apply(UsagePreset::simple);
    for (const char *key :
        { "breadcrumbs", "jarAtBreak", "breakCoach", "allowedWindowsOn", "stuckCheck", "patterns", "taskKinds" })
        QVERIFY2(!pane.switchFor(key)->isChecked(), key);
}

void TestCoachingPane::allowedTimesShowUnderTheirSwitch()
{
    SettingsStore &settings = m_model->settings();
    CoachingPane pane(settings);
    // The visibility checks below need the pane itself on screen.
    pane.show();
    QCheckBox *box = pane.switchFor("allowedWindowsOn")->box();
    box->click();
    QVERIFY(pane.allowedTimes()->isVisible());
    pane.allowedTimes()->addButton()->click();
    // Keeps the added slot, id included, for comparison after the switch has gone off and on
    // again.
    const AllowedWindowList windows = settings.allowedWindows();
    QCOMPARE(windows.size(), 1);

    box->click();
    QVERIFY(!pane.allowedTimes()->isVisible());
    QCOMPARE(storedSettings(*m_rig).value("allowedWindowsOn"), QJsonValue(false));
    // Switching off hides the editor but must not delete the user's slots.
    QCOMPARE(storedSettings(*m_rig).value("allowedWindows").toArray().size(), 1);

    box->click();
    QVERIFY(pane.allowedTimes()->isVisible());
    QCOMPARE(pane.allowedTimes()->rows().size(), 1);
    // The same id shows that the slot was kept, not replaced by a new one with equal times.
    QCOMPARE(pane.allowedTimes()->rows().at(0).id, windows.at(0).id);
}

void TestCoachingPane::theStepperStoresEachStep()
{
    SettingsStore &settings = m_model->settings();
    CoachingPane pane(settings);
    // The stepper is disabled until this switch is on, and click() does nothing on a disabled
    // button.
    pane.switchFor("stuckCheck")->box()->click();
    QVERIFY(pane.stepper()->isEnabled());

    pane.stepUp()->click();
    QCOMPARE(storedSettings(*m_rig).value("stuckMinutes"), QJsonValue(7));
    QCOMPARE(m_model->settings().stuckMinutes(), 7);
    QCOMPARE(pane.stepperLabel()->text(), QStringLiteral("After 7 minutes without typing"));
    // More clicks than needed: four go from 7 down to 3, and the other six meet a disabled button
    // and must change nothing.
    for (int i = 0; i < 10; ++i)
        pane.stepDown()->click();
    QCOMPARE(storedSettings(*m_rig).value("stuckMinutes"), QJsonValue(3));
    QVERIFY(!pane.stepDown()->isEnabled());
    // Seventeen clicks go from 3 up to 20; the remaining thirteen check the upper end in the same
    // way.
    for (int i = 0; i < 30; ++i)
        pane.stepUp()->click();
    QCOMPARE(storedSettings(*m_rig).value("stuckMinutes"), QJsonValue(20));
    QVERIFY(!pane.stepUp()->isEnabled());

    // Off keeps the value and only disables the steps.
    pane.switchFor("stuckCheck")->box()->click();
    QVERIFY(!pane.stepper()->isEnabled());
    QCOMPARE(storedSettings(*m_rig).value("stuckMinutes"), QJsonValue(20));
}

void TestCoachingPane::aStoredValueOutsideTheStepsSurvives()
{
    SettingsStore &settings = m_model->settings();
    settings.setStoredStuckCheck(true);
    // The store accepts 45 as it is; the range of 3 to 20 applies to the steps, not to the stored
    // value.
    settings.setStuckMinutes(45);
    // Starts listening after the setup, so a count of zero means that opening and closing the pane
    // wrote nothing.
    QSignalSpy written(&settings, &SettingsStore::stuckMinutesChanged);
    {
        CoachingPane pane(settings);
        pane.show();
        QCOMPARE(pane.stepperLabel()->text(), QStringLiteral("After 45 minutes without typing"));
        // 45 is already past the upper end, so only the way down is open, and its first step would
        // give 20.
        QVERIFY(!pane.stepUp()->isEnabled());
        QVERIFY(pane.stepDown()->isEnabled());
    }
    QCOMPARE(written.count(), 0);
    QCOMPARE(storedSettings(*m_rig).value("stuckMinutes"), QJsonValue(45));
}

void TestCoachingPane::theWindowShowsThePane()
{
    // The window builds a pane's form when the pane comes on screen.
    m_model->setSettingsPane(SettingsPane::coaching);
    // Created after the pane is selected, so the coaching form is the one it has to build at once.
    SettingsView view(*m_model);
    QVERIFY(qobject_cast<CoachingPane *>(view.form()));
    // Exactly one instance: a form built twice would leave a second set of controls on the page.
    QCOMPARE(view.page(SettingsPane::coaching)->findChildren<CoachingPane *>().size(), 1);
}

void TestCoachingPane::groupedLikeTheOtherPanes_data()
{
    // Holds a switch key, or "editor" or "stepper" for the two rows that are not switches.
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("section");
    QTest::newRow("breadcrumbs") << "breadcrumbs"
                                 << "After a session";
    QTest::newRow("jarAtBreak") << "jarAtBreak"
                                << "Breaks";
    QTest::newRow("breakCoach") << "breakCoach"
                                << "Breaks";
    QTest::newRow("allowedWindowsOn") << "allowedWindowsOn"
                                      << "Allowed distractions";
    QTest::newRow("allowed times editor") << "editor"
                                          << "Allowed distractions";
    QTest::newRow("stuckCheck") << "stuckCheck"
                                << "While you work";
    QTest::newRow("stuck stepper") << "stepper"
                                   << "While you work";
    QTest::newRow("patterns") << "patterns"
                              << "Insights";
    QTest::newRow("taskKinds") << "taskKinds"
                               << "Insights";
}

// Every row stands in the box of its section, like the rows of the other panes.
void TestCoachingPane::groupedLikeTheOtherPanes()
{
    QFETCH(QString, row);
    QFETCH(QString, section);
    CoachingPane pane(m_model->settings());
    // Translates the row name into its widget: the two special names first, anything else as a
    // switch key.
    const QWidget *widget = row == QStringLiteral("editor") ? static_cast<QWidget *>(pane.allowedTimes())
        : row == QStringLiteral("stepper")                  ? pane.stepper()
                                                            : pane.switchFor(row);
    QVERIFY(widget);
    const QString found = Looks::sectionOf(widget);
    // A null result means that no section box was found around the widget. Checking it first gives
    // a clearer failure than comparing with an empty name.
    QVERIFY2(!found.isNull(), "not in a section's box");
    QCOMPARE(found, section);
}

// Creates the application object before the tests run, which widgets need in order to be
// constructed at all.
QTEST_MAIN(TestCoachingPane)
#include "TestCoachingPane.moc"
