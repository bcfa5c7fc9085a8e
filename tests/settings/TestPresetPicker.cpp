/*
 * Checks that the preset picker and the sixteen switches behind it agree in both directions.
 * Changing switches through SettingsStore must light the matching segment and caption, or none for
 * a custom mix; choosing a segment must set the switches to that preset. The static mapping from
 * preset to segment and caption is tested without a widget, the rest with a picker on a ModelRig's
 * settings. The key groups at the top tie it together, naming the switches to flip and the stored
 * keys to read back.
 */
#include "settings/PresetPicker.h"

#include "Looks.h"
#include "UserActions.h"
#include "settings/StoredSettings.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

namespace {

// The captions are spelled out here instead of being taken from the picker, so that a changed
// wording fails the tests.
const QString simpleText = QStringLiteral("Type a task, pick a time, go. Nothing runs unless you start it.");
const QString workdayText = QStringLiteral(
    "Set your hours once. I ask what you're on, guess the task from your screen, and check in when you wander.");
const QString coachText
    = QStringLiteral("Workday, plus a daily plan, first steps, breadcrumbs, better breaks and weekly patterns.");
const QString customText
    = QStringLiteral("Custom: you've picked your own mix below. Choosing a preset flips the switches to match it.");

// The sixteen keys fall into three groups that the presets treat differently. Simple has the first
// two groups off, workday turns on the first and coach turns on both. The extras belong to no
// preset, yet simple requires them off while the other two leave them as they are.
const QStringList workdayGroup { "justGo", "guessTask", "captureStarts", "workHours" };
const QStringList coachingGroup { "askFirstStep", "dailyPlan", "breadcrumbs", "jarAtBreak", "breakCoach", "stuckCheck",
    "patterns", "taskKinds" };
const QStringList extras { "allowAutomation", "focusFilter", "calendarSync", "allowedWindowsOn" };

// Sets one of the sixteen switches by its key, as its own control would.
void setSwitch(SettingsStore &s, const QString &key, bool on)
{
    // Maps a key to a pointer to the store's setter, so that data rows can name a switch as text.
    // A seventeenth switch would need an entry here and a place in one of the groups above.
    const QHash<QString, void (SettingsStore::*)(const bool &)> setters {
        { "justGo", &SettingsStore::setStoredJustGo },
        { "guessTask", &SettingsStore::setStoredGuessTask },
        { "captureStarts", &SettingsStore::setStoredCaptureStarts },
        { "workHours", &SettingsStore::setStoredWorkHours },
        { "askFirstStep", &SettingsStore::setStoredAskFirstStep },
        { "dailyPlan", &SettingsStore::setStoredDailyPlan },
        { "breadcrumbs", &SettingsStore::setStoredBreadcrumbs },
        { "jarAtBreak", &SettingsStore::setStoredJarAtBreak },
        { "breakCoach", &SettingsStore::setStoredBreakCoach },
        { "stuckCheck", &SettingsStore::setStoredStuckCheck },
        { "patterns", &SettingsStore::setStoredPatterns },
        { "taskKinds", &SettingsStore::setStoredTaskKinds },
        { "allowAutomation", &SettingsStore::setStoredAllowAutomation },
        { "focusFilter", &SettingsStore::setStoredFocusFilter },
        { "calendarSync", &SettingsStore::setStoredCalendarSync },
        { "allowedWindowsOn", &SettingsStore::setStoredAllowedWindowsOn },
    };
    // An unknown key would yield a null member pointer from value(). The check records the failure
    // and returns from this helper; the calling test itself carries on.
    QVERIFY2(setters.contains(key), qPrintable(key));
    (s.*setters.value(key))(on);
}

} // namespace

// Needed for the data columns that hold a preset or, when empty, a custom mix.
Q_DECLARE_METATYPE(std::optional<UsagePreset>)

class TestPresetPicker : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and each data row, so every case begins with factory
    // settings.
    void init()
    {
        m_rig = std::make_unique<ModelRig>();
        m_model = &m_rig->build();
    }
    void cleanup() { m_rig.reset(); }

    void captions_data();
    void captions();
    void followsTheSwitches_data();
    void followsTheSwitches();
    void choosingASegmentFlipsItsSwitches_data();
    void choosingASegmentFlipsItsSwitches();

private:
    std::unique_ptr<ModelRig> m_rig;
    AppModel *m_model = nullptr;
};

void TestPresetPicker::captions_data()
{
    QTest::addColumn<std::optional<UsagePreset>>("preset");
    QTest::addColumn<std::optional<UsagePreset>>("segment");
    QTest::addColumn<QString>("caption");
    const std::optional<UsagePreset> none;
    // For a named preset, the segment lit is the preset itself.
    QTest::newRow("simple") << std::optional(UsagePreset::simple) << std::optional(UsagePreset::simple) << simpleText;
    QTest::newRow("workday") << std::optional(UsagePreset::workday) << std::optional(UsagePreset::workday)
                             << workdayText;
    QTest::newRow("coach") << std::optional(UsagePreset::coach) << std::optional(UsagePreset::coach) << coachText;
    // A custom mix lights no segment, as its line says.
    QTest::newRow("custom") << none << none << customText;
}

void TestPresetPicker::captions()
{
    QFETCH(std::optional<UsagePreset>, preset);
    QFETCH(std::optional<UsagePreset>, segment);
    QFETCH(QString, caption);
    QVERIFY(PresetPicker::shownSegment(preset) == segment);
    QCOMPARE(PresetPicker::caption(preset), caption);
}

void TestPresetPicker::followsTheSwitches_data()
{
    QTest::addColumn<std::optional<UsagePreset>>("start");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("on");
    QTest::addColumn<std::optional<UsagePreset>>("segment");
    QTest::addColumn<QString>("caption");
    // Empty like none below but with another meaning: as a start it says that no preset is
    // applied, as a segment that nothing is lit.
    const std::optional<UsagePreset> fresh;
    const std::optional<UsagePreset> none;
    const std::optional simple(UsagePreset::simple);
    const std::optional workday(UsagePreset::workday);
    const std::optional coach(UsagePreset::coach);
    // With no preset applied and no key to set, the factory switches already amount to simple.
    QTest::newRow("fresh") << fresh << QString() << false << simple << simpleText;
    QTest::newRow("coach without patterns") << coach << "patterns" << false << none << customText;
    // The same extra has different effects: automation turns simple into a custom mix, but workday
    // with automation is still workday, as is coach with allowed times.
    QTest::newRow("simple with automation") << simple << "allowAutomation" << true << none << customText;
    QTest::newRow("workday with automation") << workday << "allowAutomation" << true << workday << workdayText;
    QTest::newRow("simple with just go") << simple << "justGo" << true << none << customText;
    QTest::newRow("coach with allowed times") << coach << "allowedWindowsOn" << true << coach << coachText;
}

// The picker shows what the switches amount to after a change made anywhere else.
void TestPresetPicker::followsTheSwitches()
{
    QFETCH(std::optional<UsagePreset>, start);
    QFETCH(QString, key);
    QFETCH(bool, on);
    QFETCH(std::optional<UsagePreset>, segment);
    QFETCH(QString, caption);

    SettingsStore &settings = m_model->settings();
    // Built before any switch changes, so the assertions cover its updates and not merely its
    // first reading of the store.
    PresetPicker picker(settings);
    // The preset goes first because it sets whole groups of switches; applied afterwards, it could
    // undo the single change under test.
    if (start)
        settings.apply(*start);
    if (!key.isEmpty())
        setSwitch(settings, key, on);
    // Exactly the matching segment is lit, none for a custom mix.
    for (UsagePreset preset : allCases<UsagePreset>())
        QVERIFY2(picker.segment(preset)->isChecked() == (segment == preset), qPrintable(toString(preset)));
    // The caption must agree with the segments: a custom mix leaves all of them unlit but still
    // has a line of its own.
    QCOMPARE(picker.captionLabel()->text(), caption);
}

void TestPresetPicker::choosingASegmentFlipsItsSwitches_data()
{
    QTest::addColumn<UsagePreset>("preset");
    QTest::addColumn<bool>("workday");
    QTest::addColumn<bool>("coaching");
    // Whether the extras, all on before the click, are still on after it.
    QTest::addColumn<bool>("extrasKept");
    QTest::addColumn<QString>("caption");
    // How the segment is chosen: a click, or a screen reader's toggle or press.
    QTest::addColumn<QString>("how");
    // Three ways times three presets give nine rows, named like "workday by toggle", so a failure
    // tells which way of choosing broke.
    for (const char *how : { "click", "toggle", "press" }) {
        const QByteArray by = QByteArray(" by ") + how;
        QTest::newRow((QByteArray("simple") + by).constData())
            << UsagePreset::simple << false << false << false << simpleText << how;
        // Workday keeps the extras and turns coaching off, so of the two switch groups just the
        // first ends up on.
        QTest::newRow((QByteArray("workday") + by).constData())
            << UsagePreset::workday << true << false << true << workdayText << how;
        QTest::newRow((QByteArray("coach") + by).constData())
            << UsagePreset::coach << true << true << true << coachText << how;
    }
}

void TestPresetPicker::choosingASegmentFlipsItsSwitches()
{
    QFETCH(UsagePreset, preset);
    QFETCH(bool, workday);
    QFETCH(bool, coaching);
    QFETCH(bool, extrasKept);
    QFETCH(QString, caption);
    QFETCH(QString, how);

    SettingsStore &settings = m_model->settings();
    // A mix that is none of the presets, with every extra on.
    for (const QString &key : extras)
        setSwitch(settings, key, true);
    // Patterns alone among the coaching switches matches no preset. It also gives simple and
    // workday something to turn off, while coach must keep it and turn on the other seven.
    setSwitch(settings, "patterns", true);
    // Simple has to clear the workday group too, so one of its switches starts on. For the other
    // presets justGo starts off, and choosing them has to turn it on.
    if (preset == UsagePreset::simple)
        setSwitch(settings, "justGo", true);
    PresetPicker picker(settings);
    // Confirms the custom start; had a segment been lit already, the action below might prove
    // nothing.
    QCOMPARE(picker.captionLabel()->text(), customText);
    for (UsagePreset lit : allCases<UsagePreset>())
        QVERIFY(!picker.segment(lit)->isChecked());

    // The row's word decides whether the segment is clicked or worked through its accessible
    // action, and the result must be the same.
    QVERIFY(actOn(picker.segment(preset), how));
    for (UsagePreset each : allCases<UsagePreset>()) {
        // Segments are announced as radio buttons, which tells a screen reader user that choosing
        // one releases the others.
        QCOMPARE(accessibleRole(picker.segment(each)), QAccessible::RadioButton);
        QCOMPARE(accessiblyChecked(picker.segment(each)), each == preset);
    }

    // Reads the stored data and not the picker, so the switches must really have been written. A
    // key that is absent counts as off.
    const QJsonObject stored = storedSettings(*m_rig);
    for (const QString &key : workdayGroup)
        QVERIFY2(stored.value(key).toBool(false) == workday, qPrintable(key));
    for (const QString &key : coachingGroup)
        QVERIFY2(stored.value(key).toBool(false) == coaching, qPrintable(key));
    for (const QString &key : extras)
        QVERIFY2(stored.value(key).toBool(false) == extrasKept, qPrintable(key));
    // The preset itself is never stored.
    QVERIFY(!stored.contains("preset"));
    // The store works the preset out from its switches, so this also confirms that the set just
    // written is recognised as the one chosen.
    QVERIFY(m_model->settings().preset() == std::optional(preset));
    QCOMPARE(m_model->settings().workHours(), workday);
    QVERIFY(picker.segment(preset)->isChecked());
    QCOMPARE(picker.captionLabel()->text(), caption);

    // Drawn: the chosen segment stands out from the others at least 3:1.
    picker.resize(420, picker.sizeHint().height());
    // Colours can be measured only once the picker has been drawn, hence the fixed width and the
    // wait for exposure.
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    // Picks a segment that is not the chosen one: coach when simple is chosen, otherwise simple.
    const UsagePreset other = preset == UsagePreset::simple ? UsagePreset::coach : UsagePreset::simple;
    const double ratio = Looks::segmentContrast(&picker, picker.segment(preset), picker.segment(other));
    // Prints the measured ratio on failure, so a near miss such as 2.9 can be told from no
    // contrast at all.
    QVERIFY2(ratio >= 3.0, qPrintable(QString::number(ratio)));
}

QTEST_MAIN(TestPresetPicker)
#include "TestPresetPicker.moc"
