/*
 * Walks the whole onboarding window on a model built by ModelRig: intro, permission, personality,
 * mode and shortcut, numbered 0 to 4. It covers the three ways to move, which are the button on
 * the page, the "Back" link and next() or back(), and then the keyboard, the focus and the words a
 * screen reader is given. The view replaces its page at each move, so currentStep() and
 * callToAction() have to be asked again after one. Cases that depend on focus wait first for the
 * window to be active.
 */
#include "settings/OnboardingView.h"

#include "companion/views/Eyes.h"
#include "companion/views/LinkButton.h"
#include "engine/EngineFakes.h"
#include "settings/CTA.h"
#include "settings/OnboardingIntroStep.h"
#include "settings/OnboardingModeStep.h"
#include "settings/OnboardingPermissionStep.h"
#include "settings/OnboardingPersonalityStep.h"
#include "settings/OnboardingShortcutStep.h"
#include "storage/SettingsStore.h"

#include <QApplication>
#include <QTest>
#include <QTimeEdit>

class TestOnboardingView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void eachStepShowsItsPage();
    void walksForwardAndBack();
    void theLastStepFinishesEachTime();
    void returnPressesTheCallToAction_data();
    void returnPressesTheCallToAction();
    void returnStillPressesItWithAChipFocused();
    void returnPressesBackWhenItHasTheKeyboard_data();
    void returnPressesBackWhenItHasTheKeyboard();
    void returnStillPressesItFromATimeField();
    void opensAtTheGivenStep_data();
    void opensAtTheGivenStep();
    void aStepComesBackFromTheSettings();
    void theIntroBlinksWithTheModel();
    void fixedSizeOnPaper();
    void workHoursKeepClearOfTheButton();
    void eachStepStartsOnItsButtonWithItsWords_data();
    void eachStepStartsOnItsButtonWithItsWords();
    void theNextStepsButtonTakesTheKeyboard();
    void theWordsFollowTheChoices();
    void eachChoiceSaysWhatItMeans();

private:
    std::unique_ptr<ModelRig> m_rig;
    // Set in init() from what the rig builds, and not owned here.
    AppModel *m_model = nullptr;
};

void TestOnboardingView::init()
{
    m_rig = std::make_unique<ModelRig>();
    // Built before each case, so what a case sets through m_rig afterwards changes a model that
    // already exists.
    m_model = &m_rig->build();
}

void TestOnboardingView::cleanup()
{
    m_rig.reset();
}

void TestOnboardingView::eachStepShowsItsPage()
{
    OnboardingView flow(*m_model, [] {});
    flow.show();
    // qobject_cast gives null for another class, so this checks which page is up and not just that
    // there is one.
    QVERIFY(qobject_cast<OnboardingIntroStep *>(flow.currentStep()));
    QCOMPARE(flow.callToAction()->text(), QStringLiteral("LET'S DO THIS"));
    flow.next();
    QVERIFY(qobject_cast<OnboardingPermissionStep *>(flow.currentStep()));
    flow.next();
    QVERIFY(qobject_cast<OnboardingPersonalityStep *>(flow.currentStep()));
    QCOMPARE(flow.callToAction()->text(), QStringLiteral("PERFECT"));
    flow.next();
    QVERIFY(qobject_cast<OnboardingModeStep *>(flow.currentStep()));
    flow.next();
    QVERIFY(qobject_cast<OnboardingShortcutStep *>(flow.currentStep()));
    QCOMPARE(flow.callToAction()->text(), QStringLiteral("PUT ZU! IN MY TRAY"));
    // One page at a time: the ones left are gone once the event loop has run.
    QTRY_COMPARE(flow.findChildren<OnboardingStep *>().size(), 1);
}

void TestOnboardingView::walksForwardAndBack()
{
    int finished = 0;
    OnboardingView flow(*m_model, [&finished] { ++finished; });
    flow.show();
    QCOMPARE(flow.step(), 0);
    // On the first step there is nowhere to go back to, so the link is hidden and not merely
    // disabled.
    QVERIFY(flow.backLink()->isHidden());
    QTest::mouseClick(flow.callToAction(), Qt::LeftButton);
    QCOMPARE(flow.step(), 1);
    QVERIFY(flow.backLink()->isVisible());
    QTest::mouseClick(flow.backLink(), Qt::LeftButton);
    QCOMPARE(flow.step(), 0);
    QVERIFY(qobject_cast<OnboardingIntroStep *>(flow.currentStep()));
    QVERIFY(flow.backLink()->isHidden());
    // Called directly, since the hidden link can't be clicked: at step 0 it has to stay there.
    flow.back();
    QCOMPARE(flow.step(), 0);
    // Ten calls from step 0 pass the end by far. The flow stops at 4, and next() alone never
    // finishes it; that takes the last page's button.
    for (int i = 0; i < 10; ++i)
        flow.next();
    QCOMPARE(flow.step(), 4);
    QVERIFY(flow.backLink()->isVisible());
    QCOMPARE(finished, 0);
}

void TestOnboardingView::theLastStepFinishesEachTime()
{
    int finished = 0;
    OnboardingView flow(*m_model, [&finished] { ++finished; });
    flow.show();
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(flow.callToAction(), Qt::LeftButton);
    QCOMPARE(flow.step(), 4);
    QCOMPARE(finished, 0);
    QTest::mouseClick(flow.callToAction(), Qt::LeftButton);
    // The last page stays up after finishing, so a second click has to call back once more.
    QTest::mouseClick(flow.callToAction(), Qt::LeftButton);
    QCOMPARE(finished, 2);
    QCOMPARE(flow.step(), 4);
    QVERIFY(qobject_cast<OnboardingShortcutStep *>(flow.currentStep()));
}

void TestOnboardingView::returnPressesTheCallToAction_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("after");
    // How often the finishing callback has to run. Only the last step expects a call, and its step
    // number stays at 4.
    QTest::addColumn<int>("finished");

    QTest::newRow("intro, Return") << 0 << int(Qt::Key_Return) << 1 << 0;
    QTest::newRow("intro, keypad Enter") << 0 << int(Qt::Key_Enter) << 1 << 0;
    QTest::newRow("permission") << 1 << int(Qt::Key_Return) << 2 << 0;
    QTest::newRow("personality") << 2 << int(Qt::Key_Return) << 3 << 0;
    QTest::newRow("mode") << 3 << int(Qt::Key_Return) << 4 << 0;
    QTest::newRow("shortcut") << 4 << int(Qt::Key_Return) << 4 << 1;
}

void TestOnboardingView::returnPressesTheCallToAction()
{
    QFETCH(int, step);
    QFETCH(int, key);
    QFETCH(int, after);
    QFETCH(int, finished);
    int calls = 0;
    // Opens at the row's step directly, so a failure points to that page and not to the way there.
    OnboardingView flow(
        *m_model, [&calls] { ++calls; }, step);
    flow.show();
    // Qt gives keyboard focus only within the active window, so a key sent earlier might not find
    // the button.
    QVERIFY(QTest::qWaitForWindowActive(&flow));
    // Sent to the window itself, with no control chosen by the test, so the view has to bring it
    // to the right button.
    QTest::keyClick(&flow, Qt::Key(key));
    QCOMPARE(flow.step(), after);
    QCOMPARE(calls, finished);
}

void TestOnboardingView::returnStillPressesItWithAChipFocused()
{
    OnboardingView flow(
        *m_model, [] {}, OnboardingView::personality);
    flow.show();
    QVERIFY(QTest::qWaitForWindowActive(&flow));
    auto *page = qobject_cast<OnboardingPersonalityStep *>(flow.currentStep());
    QVERIFY(page);
    PersonalityChip *chip = page->chips().first();
    chip->setFocus();
    // Space belongs to the chip and picks it; Return is passed over by the chip and goes to the
    // page's button. So the first key changes the setting and the second moves from personality to
    // mode.
    QTest::keyClick(chip, Qt::Key_Space);
    QVERIFY(m_model->settings().personality() == chip->personality());
    QTest::keyClick(chip, Qt::Key_Return);
    QCOMPARE(flow.step(), int(OnboardingView::mode));
}

void TestOnboardingView::returnPressesBackWhenItHasTheKeyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
}

// A button with the keyboard is what Return presses: "Back" tabbed to goes back, not on.
void TestOnboardingView::returnPressesBackWhenItHasTheKeyboard()
{
    QFETCH(int, key);
    OnboardingView flow(
        *m_model, [] {}, OnboardingView::personality);
    flow.show();
    QVERIFY(QTest::qWaitForWindowActive(&flow));
    // Given the tab reason to arrive as it would when the user tabs to the link.
    flow.backLink()->setFocus(Qt::TabFocusReason);
    // Makes sure the link really has the focus. Otherwise the key below would test another widget.
    QCOMPARE(QApplication::focusWidget(), flow.backLink());
    QTest::keyClick(flow.backLink(), Qt::Key(key));
    // From personality, step 2, back to permission, step 1. Had the key pressed the page's button,
    // this would be step 3.
    QCOMPARE(flow.step(), int(OnboardingView::permission));
}

// Typing an hour and pressing Return applies the way of use, like the button.
void TestOnboardingView::returnStillPressesItFromATimeField()
{
    OnboardingView flow(
        *m_model, [] {}, OnboardingView::mode);
    flow.show();
    QVERIFY(QTest::qWaitForWindowActive(&flow));
    auto *page = qobject_cast<OnboardingModeStep *>(flow.currentStep());
    QVERIFY(page);
    // The second card is Workday. The page starts on Simple, so picking another one lets the last
    // check tell an applied choice from the starting one.
    QTest::mouseClick(page->cards().at(1), Qt::LeftButton);
    page->startField()->setFocus();
    // An edit field could keep Return for itself to finish the input. Here it has to go on to the
    // button as well.
    QTest::keyClick(page->startField(), Qt::Key_Return);
    QCOMPARE(flow.step(), int(OnboardingView::shortcut));
    // Wrapped in an optional because preset() may hold nothing, which would then fail the
    // comparison too.
    QVERIFY(m_model->settings().preset() == std::optional(UsagePreset::workday));
}

void TestOnboardingView::opensAtTheGivenStep_data()
{
    QTest::addColumn<int>("given");
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("back");
    // The accessible name counts from one, the steps from zero: step 3 is "Step 4 of 5".
    QTest::addColumn<QString>("dots");

    QTest::newRow("first") << 0 << 0 << false << QStringLiteral("Step 1 of 5");
    QTest::newRow("mode") << 3 << 3 << true << QStringLiteral("Step 4 of 5");
    QTest::newRow("last") << 4 << 4 << true << QStringLiteral("Step 5 of 5");
    // A step outside the range is brought to the nearest end: 9 becomes 4 and -2 becomes 0.
    QTest::newRow("past the last") << 9 << 4 << true << QStringLiteral("Step 5 of 5");
    QTest::newRow("before the first") << -2 << 0 << false << QStringLiteral("Step 1 of 5");
}

void TestOnboardingView::opensAtTheGivenStep()
{
    QFETCH(int, given);
    QFETCH(int, step);
    QFETCH(bool, back);
    QFETCH(QString, dots);
    OnboardingView flow(
        *m_model, [] {}, given);
    flow.show();
    QCOMPARE(flow.step(), step);
    // Read after show(), as isVisible() is false for any child of a window not yet shown.
    QCOMPARE(flow.backLink()->isVisible(), back);
    QCOMPARE(flow.progressDots()->accessibleName(), dots);
}

// The mode step starts from the settings each time it comes on screen: a card picked and left
// behind with "Back" is not remembered.
void TestOnboardingView::aStepComesBackFromTheSettings()
{
    OnboardingView flow(
        *m_model, [] {}, OnboardingView::mode);
    flow.show();
    auto *page = qobject_cast<OnboardingModeStep *>(flow.currentStep());
    QVERIFY(page);
    QTest::mouseClick(page->cards().at(1), Qt::LeftButton);
    QVERIFY(page->choice() == UsagePreset::workday);
    flow.back();
    flow.next();
    // Fetched again: back() and next() have each put up a new page, and the old pointer may refer
    // to one already deleted.
    page = qobject_cast<OnboardingModeStep *>(flow.currentStep());
    QVERIFY(page);
    QVERIFY(page->choice() == UsagePreset::simple);
    // Picking the card changed only the page. The settings are written when the button is pressed,
    // so the work hours are still off.
    QVERIFY(!m_model->settings().workHours());
}

void TestOnboardingView::theIntroBlinksWithTheModel()
{
    OnboardingView flow(*m_model, [] {});
    flow.show();
    auto *page = qobject_cast<OnboardingIntroStep *>(flow.currentStep());
    QVERIFY(page);
    QVERIFY(!page->eyes()->blink());
    // No waiting between the model's change and the check, so the page has to pass it on directly
    // and not at some later tick.
    m_model->setBlinking(true);
    QVERIFY(page->eyes()->blink());
    // A blink closes the eyes without changing their mood.
    QVERIFY(page->eyes()->mood() == Mood::idle);
    m_model->setBlinking(false);
    QVERIFY(!page->eyes()->blink());
}

void TestOnboardingView::fixedSizeOnPaper()
{
    OnboardingView flow(*m_model, [] {});
    // Equal minimum and maximum are what make the size fixed, so the window need not be shown to
    // check it.
    QCOMPARE(flow.minimumSize(), QSize(560, 660));
    QCOMPARE(flow.maximumSize(), QSize(560, 660));
    // Without this a widget may leave its background to its parent, and the palette colour checked
    // below might not be painted.
    QVERIFY(flow.autoFillBackground());
    QCOMPARE(flow.palette().color(QPalette::Window), QColor(0xF4, 0xF1, 0xEA));
    QCOMPARE(flow.palette().color(QPalette::WindowText), QColor(0x13, 0x13, 0x13));
}

void TestOnboardingView::workHoursKeepClearOfTheButton()
{
    // The fullest page: a preset with work hours, in the window's fixed size.
    m_rig->settings->apply(UsagePreset::coach);
    // Opened at step 3, the mode page, after the preset was applied, since the page takes its
    // starting choice from the settings.
    OnboardingView flow(
        *m_model, [] {}, 3);
    flow.show();
    auto *mode = qobject_cast<OnboardingModeStep *>(flow.currentStep());
    QVERIFY(mode);
    QVERIFY(mode->workHours()->isVisible());
    // The button sits at the top until the layout has placed it, so wait for that before
    // measuring.
    QTRY_VERIFY(mode->callToAction()->geometry().top() > 0);
    // geometry() is relative to the parent, so the subtraction below holds only while the hours
    // and the button have the same one.
    const int hoursBottom = mode->workHours()->geometry().bottom();
    QVERIFY2(mode->callToAction()->geometry().top() - hoursBottom >= 12,
        qPrintable(QStringLiteral("%1 below the hours").arg(mode->callToAction()->geometry().top() - hoursBottom)));
}

void TestOnboardingView::eachStepStartsOnItsButtonWithItsWords_data()
{
    QTest::addColumn<int>("step");
    // Pieces that have to occur somewhere in the step's words, not the whole text. So " says: "
    // passes for any character, and theWordsFollowTheChoices() looks at which one it is.
    QTest::addColumn<QStringList>("words");
    QTest::newRow("intro") << int(OnboardingView::intro)
                           << QStringList { QStringLiteral(
                                                "Step 1 of 5. I keep an eye on what you said you were doing."),
                                  QStringLiteral("1. Tell me the task. 2. I'll notice when you wander."),
                                  QStringLiteral("Not a medical device. Just nosy.") };
    QTest::newRow("permission") << int(OnboardingView::permission)
                                << QStringList { QStringLiteral(
                                                     "Step 2 of 5. I need to see which app you're using. Not "
                                                     "what you're typing."),
                                       QStringLiteral("Foreground app."), QStringLiteral("No keystrokes. Ever."),
                                       QStringLiteral("Everything stays on this computer.") };
    QTest::newRow("personality") << int(OnboardingView::personality)
                                 << QStringList { QStringLiteral("Step 3 of 5. How annoying should I be?"),
                                        QStringLiteral(" says: ") };
    QTest::newRow("mode") << int(OnboardingView::mode)
                          << QStringList { QStringLiteral("Step 4 of 5. How do you want to use me?"),
                                 QStringLiteral("Chosen: Simple.") };
    // With nothing bound to open ZU!, the words say where to bind it. Once a key is set they name
    // it instead, as the end of theWordsFollowTheChoices() shows.
    QTest::newRow("shortcut") << int(OnboardingView::shortcut)
                              << QStringList { QStringLiteral("Step 5 of 5. Give distracting thoughts to me."),
                                     QStringLiteral("The keys: Ctrl+Alt+Space."),
                                     QStringLiteral("bind \u201cOpen ZU!\u201d under Shortcuts in Settings") };
}

// A step opens with the keyboard on its button, which a screen reader speaks with the step's
// words: where the user is and what the page says, its controls aside.
void TestOnboardingView::eachStepStartsOnItsButtonWithItsWords()
{
    QFETCH(int, step);
    QFETCH(QStringList, words);
    OnboardingView flow(
        *m_model, [] {}, step);
    flow.show();
    QVERIFY(QTest::qWaitForWindowActive(&flow));
    QCOMPARE(QApplication::focusWidget(), flow.callToAction());
    const QString said = flow.callToAction()->accessibleDescription();
    // The button's description and reading() have to be the same text, so that the two can't drift
    // apart.
    QCOMPARE(said, flow.reading());
    // as_const keeps the range-for from detaching the Qt list, which would copy it for nothing.
    for (const QString &part : std::as_const(words))
        QVERIFY2(said.contains(part), qPrintable(said));
    // The controls are read as the keyboard reaches them, not here.
    QVERIFY2(!said.contains(flow.callToAction()->text()), qPrintable(said));
    // The same goes for the link: its name among the page's words would be heard twice.
    QVERIFY2(!said.contains(QStringLiteral("Back")), qPrintable(said));
}

// The keyboard goes straight from one step's button to the next one's: the old step, going, never
// hands it to "Back" on the way, which a screen reader would announce first.
void TestOnboardingView::theNextStepsButtonTakesTheKeyboard()
{
    OnboardingView flow(*m_model, [] {});
    flow.show();
    QVERIFY(QTest::qWaitForWindowActive(&flow));
    QList<QWidget *> focused;
    // Heard only while this case runs, however it ends.
    QObject listening;
    // The connection ends with its context object. "listening" is declared after "focused" and so
    // destroyed before it, which means the lambda never writes to a list that is gone, not even
    // while the window closes and gives up its focus.
    connect(qApp, &QApplication::focusChanged, &listening, [&focused](QWidget *, QWidget *now) { focused << now; });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(flow.step(), int(OnboardingView::permission));
    QCOMPARE(QApplication::focusWidget(), flow.callToAction());
    QVERIFY(flow.callToAction()->accessibleDescription().startsWith(QStringLiteral("Step 2 of 5. ")));
    // The first move left the intro, where "Back" was hidden. From here on the link is visible and
    // could catch the focus, so the recording starts over.
    focused.clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(flow.step(), int(OnboardingView::personality));
    // Exactly one change is allowed. A stop at "Back", or a moment with no focus at all, which
    // arrives as null, would add an entry.
    QCOMPARE(focused, (QList<QWidget *> { flow.callToAction() }));
    // Back too: the step it goes to starts on its button.
    flow.backLink()->click();
    QCOMPARE(QApplication::focusWidget(), flow.callToAction());
    QVERIFY(flow.callToAction()->accessibleDescription().startsWith(QStringLiteral("Step 2 of 5. ")));
}

// What the button agrees to is said as it changes: the character and what it says, the way of
// use, the key that opens ZU! once there is one.
void TestOnboardingView::theWordsFollowTheChoices()
{
    OnboardingView flow(
        *m_model, [] {}, OnboardingView::personality);
    flow.show();
    auto *characters = qobject_cast<OnboardingPersonalityStep *>(flow.currentStep());
    QVERIFY(characters);
    for (PersonalityChip *chip : characters->chips()) {
        chip->click();
        // The expected words come from the page's own look(), so this checks how the sentence is
        // put together and that it follows the choice, while TestOnboardingPersonalityStep holds
        // the texts themselves.
        const OnboardingPersonalityStep::Look look = OnboardingPersonalityStep::look(chip->personality());
        // Read again after each click: the description has to be up to date at once, without the
        // focus moving away and back.
        const QString said = flow.callToAction()->accessibleDescription();
        QVERIFY2(said.contains(look.title + QStringLiteral(" says: ") + look.line), qPrintable(said));
    }

    flow.next();
    auto *mode = qobject_cast<OnboardingModeStep *>(flow.currentStep());
    QVERIFY(mode);
    mode->cards().at(1)->click();
    // The chosen way of use comes last in the words and is said as soon as the card is picked,
    // before the button applies it.
    QVERIFY2(flow.callToAction()->accessibleDescription().endsWith(QStringLiteral("Chosen: Workday.")),
        qPrintable(flow.callToAction()->accessibleDescription()));

    flow.next();
    // setShortcuts() takes the whole map, so start from a copy of the present one and add to it;
    // passing a map with just this entry would lose the other bindings.
    ShortcutMap shortcuts = m_model->settings().shortcuts();
    shortcuts.insert(ShortcutAction::open, KeyCombo { 31, KeyCombo::commandMask | KeyCombo::optionMask });
    m_model->settings().setShortcuts(shortcuts);
    const QString said = flow.callToAction()->accessibleDescription();
    // Built with display(), so the case doesn't depend on how the combination is spelled.
    QVERIFY2(said.endsWith(KeyCombo { 31, KeyCombo::commandMask | KeyCombo::optionMask }.display()
                 + QStringLiteral(" opens ZU! from any app.")),
        qPrintable(said));
}

// A choice is heard with what it means as the keyboard reaches it, before it is made.
void TestOnboardingView::eachChoiceSaysWhatItMeans()
{
    OnboardingView flow(
        *m_model, [] {}, OnboardingView::personality);
    // The window isn't shown in this case: the descriptions have to be there as soon as the page
    // is built.
    auto *characters = qobject_cast<OnboardingPersonalityStep *>(flow.currentStep());
    QVERIFY(characters);
    // No chip is clicked, so those not chosen have to carry their line as well.
    for (PersonalityChip *chip : characters->chips())
        QCOMPARE(chip->accessibleDescription(), OnboardingPersonalityStep::look(chip->personality()).line);
    flow.next();
    auto *mode = qobject_cast<OnboardingModeStep *>(flow.currentStep());
    QVERIFY(mode);
    for (PresetCard *card : mode->cards()) {
        const OnboardingModeStep::CardText words = OnboardingModeStep::cardText(card->preset());
        // Only asks that both texts be contained, which leaves the card free to say more around
        // them.
        QVERIFY2(card->accessibleDescription().contains(words.headline), qPrintable(card->accessibleDescription()));
        QVERIFY2(card->accessibleDescription().contains(words.description), qPrintable(card->accessibleDescription()));
    }
}

QTEST_MAIN(TestOnboardingView)
#include "TestOnboardingView.moc"
