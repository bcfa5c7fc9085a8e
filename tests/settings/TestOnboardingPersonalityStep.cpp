/*
 * Runs the personality page against a SettingsStore whose defaults live in a settings.json inside
 * the ScopedStorage folder. It checks both directions: a click, an accessibility action or a
 * slider move has to reach the store at once, and a change in the store has to reach the chips,
 * eyes, line, word and slider without being written back. Signal spies are what catch an unwanted
 * write, so they are set up after the page is built and shown. The cases find their chip by
 * personality through chip().
 */
#include "settings/OnboardingPersonalityStep.h"

#include "TestSupport.h"
#include "UserActions.h"
#include "companion/views/Eyes.h"
#include "settings/CTA.h"
#include "storage/SettingsStore.h"
#include "storage/UserDefaults.h"

#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

class TestOnboardingPersonalityStep : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void factorySettings();
    void rowsOfThree_data();
    void rowsOfThree();
    void aChipChoosesAndPreviews_data();
    void aChipChoosesAndPreviews();
    void theChosenChipWritesNothing();
    void aScreenReaderChoosesLikeAClick_data();
    void aScreenReaderChoosesLikeAClick();
    void theSliderSetsTheIntensity_data();
    void theSliderSetsTheIntensity();
    void followsTheStoreWithoutWritingBack();
    void perfectMovesOn();

private:
    // Looks a chip up by personality, not by place, since the number of chips changes with the
    // paperclip. Gives null when the page has no such chip, so a caller that doesn't check needs
    // one that is sure to be there.
    PersonalityChip *chip(OnboardingPersonalityStep &page, Personality personality) const;

    // Each of these three is built on the one before it, so they are declared in that order and
    // cleanup() releases them in reverse.
    std::unique_ptr<ScopedStorage> m_storage;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<SettingsStore> m_settings;
};

void TestOnboardingPersonalityStep::init()
{
    m_storage = std::make_unique<ScopedStorage>();
    // The file sits in the storage folder made for this case, so no case starts from what another
    // one stored.
    m_defaults = std::make_unique<UserDefaults>(m_storage->configFolder() + QStringLiteral("/settings.json"));
    m_settings = std::make_unique<SettingsStore>(*m_defaults);
}

void TestOnboardingPersonalityStep::cleanup()
{
    m_settings.reset();
    m_defaults.reset();
    m_storage.reset();
}

PersonalityChip *TestOnboardingPersonalityStep::chip(OnboardingPersonalityStep &page, Personality personality) const
{
    for (PersonalityChip *chip : page.chips()) {
        if (chip->personality() == personality)
            return chip;
    }
    return nullptr;
}

void TestOnboardingPersonalityStep::factorySettings()
{
    OnboardingPersonalityStep page(*m_settings, [] {});
    page.show();
    // Gathers the checked chips instead of testing a single one, so a second checked chip would
    // fail the comparison too.
    QList<Personality> chosen;
    // Inside the loop the variable hides the chip() helper of the same name; the helper can be
    // called again after it.
    for (PersonalityChip *chip : page.chips()) {
        if (chip->isChecked())
            chosen << chip->personality();
    }
    QVERIFY(chosen == QList<Personality> { Personality::passiveAggressive });
    QCOMPARE(chip(page, Personality::passiveAggressive)->text(), QStringLiteral("Passive Aggressive"));
    QVERIFY(page.previewEyes()->mood() == Mood::suspicious);
    QCOMPARE(page.previewLine()->text(),
        QStringLiteral("Fascinating. I don't remember Reddit being part of the task."));
    QCOMPARE(page.intensityWord()->text(), QStringLiteral("Pushy"));
    // The slider counts in thousandths: 500 stands for an intensity of 0.5, which reads "Pushy".
    QCOMPARE(page.slider()->value(), 500);
}

void TestOnboardingPersonalityStep::rowsOfThree_data()
{
    QTest::addColumn<bool>("found");
    QTest::addColumn<QList<int>>("rows");
    // Eight chips without the paperclip, 3 + 3 + 2, and nine with it, which fills the last row.
    QTest::newRow("paperclip not found") << false << QList<int> { 3, 3, 2 };
    QTest::newRow("paperclip found") << true << QList<int> { 3, 3, 3 };
}

void TestOnboardingPersonalityStep::rowsOfThree()
{
    QFETCH(bool, found);
    QFETCH(QList<int>, rows);
    // Set before the page is built, so this covers the rows a new page lays out and not a change
    // under an open one.
    m_settings->setPaperclipFound(found);
    OnboardingPersonalityStep page(*m_settings, [] {});
    QCOMPARE(page.rowSizes(), rows);
    QCOMPARE(chip(page, Personality::paperclip) != nullptr, found);
}

void TestOnboardingPersonalityStep::aChipChoosesAndPreviews_data()
{
    // Personality and mood travel through the table as int and are cast back in the test. The bare
    // literals suit the QString columns because QTest turns a const char * in a row into a
    // QString, read as UTF-8, which the long dash in the first line needs. Passive Aggressive has
    // no row: it is the factory choice, checked in factorySettings(), and clicking it changes
    // nothing.
    QTest::addColumn<int>("personalityIndex");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("moodIndex");
    QTest::addColumn<QString>("line");

    QTest::newRow("supportive") << int(Personality::supportive) << "Supportive" << int(Mood::focused)
                                << "Hey — looks like we drifted a little. Back to the thing?";
    QTest::newRow("gremlin") << int(Personality::gremlin) << "Gremlin" << int(Mood::annoyed) << "THEY'RE DOING IT AGAIN.";
    QTest::newRow("deadpan") << int(Personality::deadpan) << "Deadpan" << int(Mood::glare)
                             << "TASK DEVIATION DETECTED. RETURN, HUMAN.";
    QTest::newRow("unhinged") << int(Personality::unhinged) << "Unhinged" << int(Mood::annoyed)
                              << "You opened Reddit three times. I am running out of ways to explain this.";
    QTest::newRow("grandpa") << int(Personality::grandpa) << "Grandpa" << int(Mood::tired)
                             << "In my day we didn't have tabs. We had one window, and it was nailed shut.";
    QTest::newRow("drill sergeant") << int(Personality::drillSergeant) << "Drill Sergeant" << int(Mood::glare)
                                    << "DROP THE TAB! HANDS ON THE KEYBOARD WHERE I CAN SEE 'EM!";
    QTest::newRow("duchess") << int(Personality::duchess) << "The Duchess" << int(Mood::suspicious)
                             << "You flap-eared, tab-hoarding mooncalf. Return to your labours at once.";
    QTest::newRow("paperclip") << int(Personality::paperclip) << "Paperclip" << int(Mood::suspicious)
                               << "It looks like you're on Reddit. Would you like help with that?";
}

void TestOnboardingPersonalityStep::aChipChoosesAndPreviews()
{
    QFETCH(int, personalityIndex);
    QFETCH(QString, title);
    QFETCH(int, moodIndex);
    const Personality personality = Personality(personalityIndex);
    const Mood mood = Mood(moodIndex);
    QFETCH(QString, line);
    // Without this the page has no paperclip chip, and chip() would give null for the last row.
    m_settings->setPaperclipFound(true);
    OnboardingPersonalityStep page(*m_settings, [] {});
    page.show();
    PersonalityChip *picked = chip(page, personality);
    QVERIFY(picked);
    QCOMPARE(picked->text(), title);
    QTest::mouseClick(picked, Qt::LeftButton);
    QVERIFY(m_settings->personality() == personality);
    // Stored at once, not at the end of the flow.
    QVERIFY(SettingsStore(*m_defaults).personality() == personality);
    // Compares pointers, so the clicked chip has to be checked and each other one, the former
    // choice included, unchecked.
    for (PersonalityChip *chip : page.chips())
        QCOMPARE(chip->isChecked(), chip == picked);
    QVERIFY(page.previewEyes()->mood() == mood);
    QCOMPARE(page.previewLine()->text(), line);
    // The line is the personality's alone, whatever the intensity.
    m_settings->setNagIntensity(0.95);
    QCOMPARE(page.previewLine()->text(), line);
}

void TestOnboardingPersonalityStep::theChosenChipWritesNothing()
{
    OnboardingPersonalityStep page(*m_settings, [] {});
    page.show();
    // Set up after show(), so it counts what the click causes and nothing from building the page.
    QSignalSpy changes(m_settings.get(), &SettingsStore::settingChanged);
    QTest::mouseClick(chip(page, Personality::passiveAggressive), Qt::LeftButton);
    QCOMPARE(changes.size(), 0);
    // A checkable button can switch itself off on a second click. Here the choice has to stay, or
    // the page would be left with no chip checked.
    QVERIFY(chip(page, Personality::passiveAggressive)->isChecked());
}

void TestOnboardingPersonalityStep::aScreenReaderChoosesLikeAClick_data()
{
    QTest::addColumn<int>("personalityIndex");
    QTest::addColumn<QString>("how");
    QTest::newRow("toggle Gremlin") << int(Personality::gremlin) << "toggle";
    QTest::newRow("press Grandpa") << int(Personality::grandpa) << "press";
    // A toggle on the chip already checked has to leave it chosen, not clear it.
    QTest::newRow("toggle the chosen one") << int(Personality::passiveAggressive) << "toggle";
}

// The chips are one choice among several on the accessibility bus, and its actions choose.
void TestOnboardingPersonalityStep::aScreenReaderChoosesLikeAClick()
{
    QFETCH(int, personalityIndex);
    QFETCH(QString, how);
    const Personality personality = Personality(personalityIndex);
    OnboardingPersonalityStep page(*m_settings, [] {});
    page.show();
    // First the action itself has to be accepted, then the lines below look at what it did.
    QVERIFY(actOn(chip(page, personality), how));
    QVERIFY(m_settings->personality() == personality);
    // A second store on the same defaults sees only what was really written there, so a value held
    // just in m_settings would fail.
    QVERIFY(SettingsStore(*m_defaults).personality() == personality);
    for (PersonalityChip *each : page.chips()) {
        QCOMPARE(accessibleRole(each), QAccessible::RadioButton);
        QCOMPARE(each->isChecked(), each->personality() == personality);
        // The widget's own state and the state told to a screen reader are checked apart, since
        // one could be right and the other stale.
        QCOMPARE(accessiblyChecked(each), each->personality() == personality);
    }
}

void TestOnboardingPersonalityStep::theSliderSetsTheIntensity_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<double>("intensity");
    QTest::addColumn<QString>("word");

    // The rows sit on the edges of the words: 199 is still "Polite" and 200 already "Firm", so
    // that word starts at exactly 0.2. In the same way 450 has to count as "Pushy", with no
    // rounding error dropping it to the word below.
    QTest::newRow("left end") << 0 << 0.0 << "Polite";
    QTest::newRow("just under firm") << 199 << 0.199 << "Polite";
    QTest::newRow("firm") << 200 << 0.2 << "Firm";
    QTest::newRow("0.45 exactly") << 450 << 0.45 << "Pushy";
    QTest::newRow("relentless") << 899 << 0.899 << "Relentless";
    QTest::newRow("right end") << 1000 << 1.0 << "Unbearable";
}

void TestOnboardingPersonalityStep::theSliderSetsTheIntensity()
{
    QFETCH(int, position);
    QFETCH(double, intensity);
    QFETCH(QString, word);
    OnboardingPersonalityStep page(*m_settings, [] {});
    page.show();
    page.slider()->setValue(position);
    // Position divided by 1000, so 199 gives 0.199. QCOMPARE allows doubles a tiny relative
    // difference, so the division need not be exact to the last bit.
    QCOMPARE(m_settings->nagIntensity(), intensity);
    QCOMPARE(page.intensityWord()->text(), word);
    // The store's signal comes back to the slider, and the stored value has to map to the same
    // position, or the handle would jump under the user's hand.
    QCOMPARE(page.slider()->value(), position);
}

// The store moves the controls, and the controls never write an unchanged or rounded value back.
void TestOnboardingPersonalityStep::followsTheStoreWithoutWritingBack()
{
    OnboardingPersonalityStep page(*m_settings, [] {});
    page.show();
    QSignalSpy intensity(m_settings.get(), &SettingsStore::nagIntensityChanged);
    m_settings->setNagIntensity(0.12345);
    // 0.12345 is 123.45 thousandths, and the slider holds whole numbers, so it shows 123. Writing
    // that back would turn the stored value into 0.123.
    QCOMPARE(page.slider()->value(), 123);
    QCOMPARE(page.intensityWord()->text(), QStringLiteral("Polite"));
    m_settings->setNagIntensity(1.5);
    // 1.5 lies beyond the slider's end. The handle stops at 1000 while the store keeps 1.5.
    QCOMPARE(page.slider()->value(), 1000);
    QCOMPARE(m_settings->nagIntensity(), 1.5);
    // One signal for each of the two calls above. A write from the slider would have added a
    // third.
    QCOMPARE(intensity.size(), 2);

    // The same for the chips: the choice moves with the store, and the eyes with it, without a
    // click.
    m_settings->setPersonality(Personality::grandpa);
    QVERIFY(chip(page, Personality::grandpa)->isChecked());
    QVERIFY(!chip(page, Personality::passiveAggressive)->isChecked());
    QVERIFY(page.previewEyes()->mood() == Mood::tired);
}

void TestOnboardingPersonalityStep::perfectMovesOn()
{
    int next = 0;
    OnboardingPersonalityStep page(*m_settings, [&next] { ++next; });
    page.show();
    QSignalSpy changes(m_settings.get(), &SettingsStore::settingChanged);
    QCOMPARE(page.callToAction()->text(), QStringLiteral("PERFECT"));
    QTest::mouseClick(page.callToAction(), Qt::LeftButton);
    QCOMPARE(next, 1);
    // The button only moves on. The choices were stored when they were made, so there is nothing
    // left to save.
    QCOMPARE(changes.size(), 0);
}

QTEST_MAIN(TestOnboardingPersonalityStep)
#include "TestOnboardingPersonalityStep.moc"
