/*
 * Tests the onboarding page on which a usage preset is chosen and the working days and hours are
 * set. Each test builds a page on a SettingsStore over temporary storage, acts on its cards,
 * chips, time fields or button, and then compares the page with the store. Two paths are kept
 * apart: a picked card waits for the button before it is stored, while days and times are stored
 * as soon as they change. A signal spy counts store changes to catch writes that should not
 * happen, and a second store on the same defaults shows that values got past the first one.
 */
#include "settings/OnboardingModeStep.h"

#include "TestSupport.h"
#include "UserActions.h"
#include "settings/CTA.h"
#include "storage/SettingsStore.h"
#include "storage/UserDefaults.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>

class TestOnboardingModeStep : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void opensOnThePresetTheSettingsMatch_data();
    void opensOnThePresetTheSettingsMatch();
    void aCardOnlyChooses_data();
    void aCardOnlyChooses();
    void theDayChips_data();
    void theDayChips();
    void theTimeFieldsStoreAtOnce();
    void followsTheStoreWithoutWritingBack();
    void editsStayWhenSimpleIsChosenAgain();

private:
    // Each member depends on the one above it: the defaults use a path inside the storage folder,
    // and the store holds on to the defaults.
    std::unique_ptr<ScopedStorage> m_storage;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<SettingsStore> m_settings;
};

void TestOnboardingModeStep::init()
{
    m_storage = std::make_unique<ScopedStorage>();
    m_defaults = std::make_unique<UserDefaults>(m_storage->configFolder() + QStringLiteral("/settings.json"));
    m_settings = std::make_unique<SettingsStore>(*m_defaults);
}

void TestOnboardingModeStep::cleanup()
{
    // Taken down in the reverse of the order in init, so nothing outlives what it refers to. Every
    // test function and every row therefore starts from factory settings.
    m_settings.reset();
    m_defaults.reset();
    m_storage.reset();
}

void TestOnboardingModeStep::opensOnThePresetTheSettingsMatch_data()
{
    QTest::addColumn<int>("applied"); // -1: the factory settings; -2: matching no preset
    QTest::addColumn<int>("choiceIndex");
    QTest::addColumn<QString>("button");

    QTest::newRow("fresh install") << -1 << int(UsagePreset::simple) << "KEEP IT SIMPLE";
    QTest::newRow("workday") << int(UsagePreset::workday) << int(UsagePreset::workday) << "SOUNDS GOOD";
    QTest::newRow("full coach") << int(UsagePreset::coach) << int(UsagePreset::coach) << "SOUNDS GOOD";
    // With no matching preset the page falls back to showing simple, although the store does not
    // hold that preset.
    QTest::newRow("no preset") << -2 << int(UsagePreset::simple) << "KEEP IT SIMPLE";
}

void TestOnboardingModeStep::opensOnThePresetTheSettingsMatch()
{
    QFETCH(int, applied);
    QFETCH(int, choiceIndex);
    const UsagePreset choice = UsagePreset(choiceIndex);
    QFETCH(QString, button);
    if (applied >= 0)
        m_settings->apply(UsagePreset(applied));
    // Changing one feature after applying workday leaves a mix that fits no preset, which the
    // check below confirms before the page is built.
    if (applied == -2) {
        m_settings->apply(UsagePreset::workday);
        m_settings->setStoredPatterns(true);
        QVERIFY(!m_settings->preset());
    }
    // The spy starts after the setup above, so it counts only what opening the page causes; the
    // expected count is zero even when the page falls back to simple.
    QSignalSpy changes(m_settings.get(), &SettingsStore::settingChanged);
    OnboardingModeStep page(*m_settings, [] {});
    // isVisible is false for a child of a window that is not shown, so the work hours check below
    // needs this call.
    page.show();
    QVERIFY(page.choice() == choice);
    for (PresetCard *card : page.cards())
        QCOMPARE(card->isChecked(), card->preset() == choice);
    QCOMPARE(page.workHours()->isVisible(), choice != UsagePreset::simple);
    QCOMPARE(page.callToAction()->text(), button);
    QCOMPARE(changes.size(), 0);
}

void TestOnboardingModeStep::aCardOnlyChooses_data()
{
    QTest::addColumn<int>("card");
    QTest::addColumn<int>("presetIndex");
    QTest::addColumn<QString>("how");
    // A screen reader's press and toggle do what the click does.
    for (const char *how : { "click", "press", "toggle" }) {
        const QByteArray by = QByteArray(" by ") + how;
        // The joined row name is a temporary that lasts until the end of the statement, which is
        // enough because newRow copies it.
        QTest::newRow((QByteArray("simple") + by).constData()) << 0 << int(UsagePreset::simple) << how;
        QTest::newRow((QByteArray("workday") + by).constData()) << 1 << int(UsagePreset::workday) << how;
        QTest::newRow((QByteArray("full coach") + by).constData()) << 2 << int(UsagePreset::coach) << how;
    }
}

// Picking stores nothing; the button applies the pick and then moves on.
void TestOnboardingModeStep::aCardOnlyChooses()
{
    QFETCH(int, card);
    QFETCH(int, presetIndex);
    QFETCH(QString, how);
    const UsagePreset preset = UsagePreset(presetIndex);
    // Starts from a preset other than every row's, so applying shows.
    m_settings->apply(preset == UsagePreset::coach ? UsagePreset::workday : UsagePreset::coach);
    int next = 0;
    // This callback runs when the page is finished. A QVERIFY that fails inside it returns from
    // the lambda alone, so the failure is recorded but the test function carries on.
    OnboardingModeStep page(*m_settings, [&] {
        ++next;
        // Applied before the flow moves on.
        QVERIFY(m_settings->preset() == std::optional(preset));
    });
    page.show();
    QSignalSpy changes(m_settings.get(), &SettingsStore::settingChanged);
    QVERIFY(actOn(page.cards().at(card), how));
    QVERIFY(page.choice() == preset);
    // The card is already checked at this point, yet the store must still hold the preset applied
    // at the start.
    QCOMPARE(changes.size(), 0);
    // One of three, on screen and on the accessibility bus alike.
    for (PresetCard *each : page.cards()) {
        QCOMPARE(accessibleRole(each), QAccessible::RadioButton);
        QCOMPARE(each->isChecked(), each->preset() == preset);
        QCOMPARE(accessiblyChecked(each), each->preset() == preset);
    }
    QCOMPARE(page.callToAction()->text(), QString(preset == UsagePreset::simple ? "KEEP IT SIMPLE" : "SOUNDS GOOD"));
    QCOMPARE(page.workHours()->isVisible(), preset != UsagePreset::simple);
    QTest::mouseClick(page.callToAction(), Qt::LeftButton);
    QCOMPARE(next, 1);
    QVERIFY(m_settings->preset() == std::optional(preset));
    // A new store on the same defaults has to read the value from there, which shows that the
    // preset was not just kept in the first store's memory.
    QVERIFY(SettingsStore(*m_defaults).preset() == std::optional(preset));
}

void TestOnboardingModeStep::theDayChips_data()
{
    QTest::addColumn<QList<int>>("before");
    QTest::addColumn<QList<int>>("clicked");
    QTest::addColumn<QList<int>>("after");
    QTest::addColumn<QString>("how");

    // Days are numbered from Sunday as 1 to Saturday as 7, and the stored list comes out
    // ascending: 1 goes to the front here, 7 to the end in the next row.
    QTest::newRow("add Sunday") << QList<int> { 2, 3, 4, 5, 6 } << QList<int> { 1 } << QList<int> { 1, 2, 3, 4, 5, 6 }
                                << "click";
    QTest::newRow("add Saturday") << QList<int> { 2, 3, 4, 5, 6 } << QList<int> { 7 } << QList<int> { 2, 3, 4, 5, 6, 7 }
                                  << "click";
    QTest::newRow("remove Wednesday") << QList<int> { 2, 3, 4, 5, 6 } << QList<int> { 4 } << QList<int> { 2, 3, 5, 6 }
                                      << "click";
    // Both days are clicked one after the other, and an empty list is a valid result; the last day
    // can be switched off.
    QTest::newRow("remove every day") << QList<int> { 2, 3 } << QList<int> { 2, 3 } << QList<int>() << "click";
    // The day is stored twice, and a single click must remove both copies. Removing just one would
    // leave it in the list and its chip checked.
    QTest::newRow("a doubled day goes whole")
        << QList<int> { 3, 2, 3 } << QList<int> { 3 } << QList<int> { 2 } << "click";
    // A screen reader's toggle on a day is the click.
    QTest::newRow("toggle Sunday on") << QList<int> { 2, 3 } << QList<int> { 1 } << QList<int> { 1, 2, 3 } << "toggle";
    QTest::newRow("toggle Tuesday off") << QList<int> { 2, 3 } << QList<int> { 3 } << QList<int> { 2 } << "toggle";
    QTest::newRow("press Tuesday off") << QList<int> { 2, 3 } << QList<int> { 3 } << QList<int> { 2 } << "press";
}

void TestOnboardingModeStep::theDayChips()
{
    QFETCH(QList<int>, before);
    QFETCH(QList<int>, clicked);
    QFETCH(QList<int>, after);
    QFETCH(QString, how);
    // Stored before the page exists, so the chips have to take their first state from the store.
    m_settings->setWorkDays(before);
    OnboardingModeStep page(*m_settings, [] {});
    page.show();
    // A fresh store opens the page on simple, which hides the work hours; choosing workday brings
    // them up so that the chips can be clicked.
    page.choose(UsagePreset::workday);
    QList<int> order;
    for (DayChip *chip : page.dayChips())
        order << chip->day();
    // Monday first, Sunday last, whatever the locale.
    QCOMPARE(order, (QList<int> { 2, 3, 4, 5, 6, 7, 1 }));
    // Chips are found by day number through their order on screen: day 1 is at index 6, day 2 at
    // index 0.
    for (int day : clicked)
        QVERIFY(actOn(page.dayChips().at(order.indexOf(day)), how));
    QCOMPARE(m_settings->workDays(), after);
    QCOMPARE(SettingsStore(*m_defaults).workDays(), after);
    for (DayChip *chip : page.dayChips()) {
        QCOMPARE(chip->isChecked(), after.contains(chip->day()));
        QCOMPARE(accessibleRole(chip), QAccessible::CheckBox);
        QCOMPARE(accessiblyChecked(chip), after.contains(chip->day()));
    }
}

void TestOnboardingModeStep::theTimeFieldsStoreAtOnce()
{
    OnboardingModeStep page(*m_settings, [] {});
    page.show();
    page.choose(UsagePreset::coach);
    // The factory hours, 9:00 and 17:30, have to be in the fields before anything is edited.
    QCOMPARE(page.startField()->time(), QTime(9, 0));
    QCOMPARE(page.endField()->time(), QTime(17, 30));
    // Setting the field is enough, without the button: 10 * 60 + 15 = 615 is in the store right
    // after.
    page.startField()->setTime(QTime(10, 15));
    QCOMPARE(m_settings->workStart(), 615);
    // An end before the start is taken as given.
    page.endField()->setTime(QTime(8, 5));
    // 8 * 60 + 5 = 485 lies before the start at 615, and neither value is moved to put them in
    // order.
    QCOMPARE(m_settings->workEnd(), 485);
    QCOMPARE(m_settings->workStart(), 615);
    QCOMPARE(SettingsStore(*m_defaults).workEnd(), 485);
}

void TestOnboardingModeStep::followsTheStoreWithoutWritingBack()
{
    OnboardingModeStep page(*m_settings, [] {});
    page.show();
    page.choose(UsagePreset::workday);
    // Attached after the page is set up, so only the two setters below and the page's reaction to
    // them are counted.
    QSignalSpy changes(m_settings.get(), &SettingsStore::settingChanged);
    m_settings->setWorkStart(480);
    m_settings->setWorkDays({ 1, 7 });
    // 480 minutes are 8:00; the open page picks up the change without being rebuilt.
    QCOMPARE(page.startField()->time(), QTime(8, 0));
    for (DayChip *chip : page.dayChips())
        QCOMPARE(chip->isChecked(), chip->day() == 1 || chip->day() == 7);
    // Two setters, two signals. A third would mean that the page answered a change in the store
    // with a write of its own.
    QCOMPARE(changes.size(), 2);
}

// Hiding the work hours again keeps what was edited there; "KEEP IT SIMPLE" switches the
// features off but leaves the days and hours.
void TestOnboardingModeStep::editsStayWhenSimpleIsChosenAgain()
{
    OnboardingModeStep page(*m_settings, [] {});
    page.show();
    QTest::mouseClick(page.cards().at(1), Qt::LeftButton);
    // Index 5 is Saturday, day 7, since the chips run from Monday. The click adds it to the
    // factory days 2 to 6.
    QTest::mouseClick(page.dayChips().at(5), Qt::LeftButton);
    QTest::mouseClick(page.cards().at(0), Qt::LeftButton);
    // isHidden asks whether the widget itself was hidden, whatever the state of its parents.
    QVERIFY(page.workHours()->isHidden());
    QCOMPARE(page.callToAction()->text(), QStringLiteral("KEEP IT SIMPLE"));
    QTest::mouseClick(page.callToAction(), Qt::LeftButton);
    // Applying simple must leave the Saturday added above in place, so the edited days are there
    // if another preset is chosen later.
    QCOMPARE(m_settings->workDays(), (QList<int> { 2, 3, 4, 5, 6, 7 }));
    QVERIFY(m_settings->preset() == std::optional(UsagePreset::simple));
}

QTEST_MAIN(TestOnboardingModeStep)
#include "TestOnboardingModeStep.moc"
