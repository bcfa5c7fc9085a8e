/*
 * Drives a real PersonalityPane against a model built by ModelRig and checks that the two stay in
 * step. Input goes in through clicks, keys, accessibility actions or the slider, and the result is
 * read from the settings store, the stored data, the model or the recorded panel calls. Changes
 * made in the store while the pane is open must show up in its widgets in turn. Tests open the
 * pane themselves after setting up the store, because several depend on what was stored before it
 * opened and what changed afterwards.
 */
#include "settings/PersonalityPane.h"

#include "StoredSettings.h"
#include "UserActions.h"
#include "companion/views/Eyes.h"
#include "sensing/BreakEngine.h"
#include "settings/OnboardingPersonalityStep.h"
#include "settings/PaneForms.h"
#include "settings/SettingSwitch.h"
#include "settings/SettingsPane.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

#include <memory>

class TestPersonalityPane : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void offeredPersonalities_data();
    void offeredPersonalities();
    void paperclipJoinsWhenFound();
    void storedPaperclipNotOfferedChecksNothing();
    void pickingPreviews_data();
    void pickingPreviews();
    void nagBands_data();
    void nagBands();
    void sliderWritesOnlyAChange();
    void switchesWriteTheirSetting_data();
    void switchesWriteTheirSetting();
    void spokenLinesFollowTheVoiceMode_data();
    void spokenLinesFollowTheVoiceMode();
    void tryItShowsTheRealCards_data();
    void tryItShowsTheRealCards();
    void breakReminderUsesTheThresholdAtTheClick();
    void settingsWindowShowsThePane();
    void tabComesToTheChosenOne();

private:
    std::unique_ptr<PersonalityPane> openPane();
    QStringList radioTitles(const PersonalityPane &pane) const;

    // Owns the model's surroundings for one test; the two raw pointers below own nothing and are
    // set again from the new rig in init.
    std::unique_ptr<ModelRig> m_rig;
    AppModel *m_model = nullptr;
    SettingsStore *m_settings = nullptr;
};

// Qt Test runs this before each test function and again for each data row, so a setting stored by
// one row is not seen by the next. The order matters: the model has to be built before its
// settings can be reached.
void TestPersonalityPane::init()
{
    m_rig = std::make_unique<ModelRig>();
    m_model = &m_rig->build();
    m_rig->link();
    m_settings = &m_model->settings();
}

void TestPersonalityPane::cleanup()
{
    m_rig.reset();
}

// Returns a shown pane that the calling test owns. Being a local there, it is destroyed when the
// test function returns, before cleanup drops the rig whose model it was given. It must be shown
// because a child widget does not count as visible until its window is.
std::unique_ptr<PersonalityPane> TestPersonalityPane::openPane()
{
    auto pane = std::make_unique<PersonalityPane>(*m_model);
    pane->resize(560, 900);
    pane->show();
    return pane;
}

QStringList TestPersonalityPane::radioTitles(const PersonalityPane &pane) const
{
    QStringList titles;
    for (QRadioButton *radio : pane.radios())
        titles << radio->text();
    return titles;
}

void TestPersonalityPane::offeredPersonalities_data()
{
    QTest::addColumn<bool>("found");
    QTest::addColumn<QStringList>("titles");
    const QStringList eight { "Supportive", "Passive Aggressive", "Gremlin", "Deadpan", "Unhinged", "Grandpa",
        "Drill Sergeant", "The Duchess" };
    // Finding the paperclip adds a ninth title at the end and leaves the order of the eight others
    // alone.
    QTest::newRow("paperclip hidden") << false << eight;
    QTest::newRow("paperclip found") << true << (eight + QStringList { "Paperclip" });
}

void TestPersonalityPane::offeredPersonalities()
{
    QFETCH(bool, found);
    QFETCH(QStringList, titles);
    m_settings->setPaperclipFound(found);
    auto pane = openPane();
    QCOMPARE(radioTitles(*pane), titles);
    // The factory choice is checked, and only it.
    QVERIFY(pane->radio(Personality::passiveAggressive)->isChecked());
    // Counting over all the buttons catches a second checked one, which looking at the factory
    // choice alone would miss.
    int checked = 0;
    for (QRadioButton *radio : pane->radios())
        checked += radio->isChecked() ? 1 : 0;
    QCOMPARE(checked, 1);
}

void TestPersonalityPane::paperclipJoinsWhenFound()
{
    // The pane opens before the paperclip is found, so going from 8 to 9 buttons proves that it
    // listens to the store. Buttons are asked for again after the change instead of being kept in
    // a variable, since a pointer from before the rebuild may no longer be valid.
    auto pane = openPane();
    QCOMPARE(pane->radios().size(), 8);
    m_settings->setPaperclipFound(true);
    QCOMPARE(pane->radios().size(), 9);
    QCOMPARE(pane->radios().last()->text(), QStringLiteral("Paperclip"));
    QVERIFY(pane->radios().last()->isVisible());
    // The rebuilt buttons still choose and still show the choice.
    QTest::mouseClick(pane->radios().last(), Qt::LeftButton, {}, QPoint(6, pane->radios().last()->height() / 2));
    QVERIFY(m_settings->personality() == Personality::paperclip);
    QVERIFY(pane->radio(Personality::paperclip)->isChecked());
    // The former choice has to let go as well, or the rebuilt buttons would not exclude one
    // another.
    QVERIFY(!pane->radio(Personality::passiveAggressive)->isChecked());
    // A screen reader's toggle chooses as the click does.
    QVERIFY(actOn(pane->radio(Personality::gremlin), QStringLiteral("toggle")));
    QVERIFY(m_settings->personality() == Personality::gremlin);
    // The accessible state is checked apart from isChecked, as it is what a screen reader reports.
    QVERIFY(accessiblyChecked(pane->radio(Personality::gremlin)));
    QVERIFY(!accessiblyChecked(pane->radio(Personality::paperclip)));
}

void TestPersonalityPane::storedPaperclipNotOfferedChecksNothing()
{
    // Stores the paperclip without marking it as found: the choice is in force but has no button.
    // The preview still follows the stored personality, while none of the eight buttons may claim
    // to be chosen.
    m_settings->setPersonality(Personality::paperclip);
    auto pane = openPane();
    QCOMPARE(pane->radios().size(), 8);
    for (QRadioButton *radio : pane->radios())
        QVERIFY2(!radio->isChecked(), qPrintable(radio->text()));
    QVERIFY(pane->previewEyes()->mood() == Mood::suspicious);
    QCOMPARE(
        pane->previewLine()->text(), QStringLiteral("It looks like you're on Reddit. Would you like help with that?"));

    // Changing away from it and back clears the check again.
    m_settings->setPersonality(Personality::gremlin);
    QVERIFY(pane->radio(Personality::gremlin)->isChecked());
    // Gremlin's check must go although no other button takes it over, and an exclusive set of
    // radio buttons does not by itself return to having none checked.
    m_settings->setPersonality(Personality::paperclip);
    for (QRadioButton *radio : pane->radios())
        QVERIFY2(!radio->isChecked(), qPrintable(radio->text()));
}

void TestPersonalityPane::pickingPreviews_data()
{
    // Enums travel as int, so they need no metatype here; the test casts them back.
    QTest::addColumn<int>("personality");
    QTest::addColumn<int>("mood");
    QTest::addColumn<QString>("line");
    QTest::newRow("supportive") << int(Personality::supportive) << int(Mood::focused)
                                << "Hey — looks like we drifted a little. Back to the thing?";
    QTest::newRow("gremlin") << int(Personality::gremlin) << int(Mood::annoyed) << "THEY'RE DOING IT AGAIN.";
    QTest::newRow("deadpan") << int(Personality::deadpan) << int(Mood::glare)
                             << "TASK DEVIATION DETECTED. RETURN, HUMAN.";
    QTest::newRow("grandpa") << int(Personality::grandpa) << int(Mood::tired)
                             << "In my day we didn't have tabs. We had one window, and it was nailed shut.";
    QTest::newRow("duchess") << int(Personality::duchess) << int(Mood::suspicious)
                             << "You flap-eared, tab-hoarding mooncalf. Return to your labours at once.";
}

void TestPersonalityPane::pickingPreviews()
{
    QFETCH(int, personality);
    QFETCH(int, mood);
    QFETCH(QString, line);
    auto pane = openPane();
    // The click lands 6 pixels from the left edge, where the indicator is, because a QRadioButton
    // ignores clicks in the blank space beyond its label.
    QRadioButton *radio = pane->radio(Personality(personality));
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
    QVERIFY(m_settings->personality() == Personality(personality));
    // The live setting was checked above; this reads the stored data, where the personality is
    // kept as its toString text.
    QCOMPARE(
        storedSettings(*m_rig).value(QStringLiteral("personality")).toString(), toString(Personality(personality)));
    QVERIFY(pane->previewEyes()->mood() == Mood(mood));
    QCOMPARE(pane->previewLine()->text(), line);
    // The preview line is fixed: profanity and intensity leave it alone.
    m_settings->setProfanity(true);
    m_settings->setNagIntensity(1);
    QCOMPARE(pane->previewLine()->text(), line);
}

void TestPersonalityPane::nagBands_data()
{
    // A band includes its lower bound: 0.199 is still Polite while 0.2 is Firm, and 0.899 is still
    // Relentless while 0.9 is Unbearable.
    QTest::addColumn<double>("intensity");
    QTest::addColumn<QString>("label");
    QTest::newRow("0") << 0.0 << "Polite";
    QTest::newRow("just under 0.2") << 0.199 << "Polite";
    QTest::newRow("0.2") << 0.2 << "Firm";
    QTest::newRow("0.45") << 0.45 << "Pushy";
    QTest::newRow("0.7") << 0.7 << "Relentless";
    QTest::newRow("just under 0.9") << 0.899 << "Relentless";
    QTest::newRow("0.9") << 0.9 << "Unbearable";
    QTest::newRow("1") << 1.0 << "Unbearable";
}

void TestPersonalityPane::nagBands()
{
    QFETCH(double, intensity);
    QFETCH(QString, label);
    auto pane = openPane();
    // Moving the slider stores the intensity and names its band at once.
    pane->nagSlider()->setValue(int(std::lround(intensity * PersonalityPane::sliderSteps)));
    // The slider holds whole steps, so 0.199 goes in as step 199 and must come back as 0.199. The
    // lround above keeps a product that lands just below 199 from being cut to 198, and QCOMPARE
    // allows doubles a tiny relative difference.
    QCOMPARE(m_settings->nagIntensity(), intensity);
    QCOMPARE(pane->nagLabel()->text(), label);
}

void TestPersonalityPane::sliderWritesOnlyAChange()
{
    // A stored value between two steps stays as it is when the pane opens and follows the store.
    m_settings->setNagIntensity(0.12345);
    // Taken after the odd value is stored but before the pane exists, so that any write made by
    // opening the pane shows up as a difference.
    const QByteArray before = storedBytes(*m_rig);
    auto pane = openPane();
    // 0.12345 falls between steps 123 and 124 and is shown as 123. If the pane wrote that position
    // back, the store would hold 0.123 and the finer value would be lost.
    QCOMPARE(pane->nagSlider()->value(), 123);
    QCOMPARE(pane->nagLabel()->text(), QStringLiteral("Polite"));
    // A change from the store moves the slider, and a QSlider reports such a move just as it
    // reports one by the user. The pane has to tell them apart to avoid answering with a write of
    // its own.
    m_settings->setNagIntensity(0.71);
    QCOMPARE(pane->nagSlider()->value(), 710);
    QCOMPARE(pane->nagLabel()->text(), QStringLiteral("Relentless"));
    m_settings->setNagIntensity(0.12345);
    // With the first value stored again, the bytes match only if nothing else was written on the
    // way, neither a rounded 0.123 nor an additional key.
    QCOMPARE(storedBytes(*m_rig), before);
}

// The rows pair a visible title with its stored key and factory state. The key need not resemble
// the title: Firm mode is kept under chaosMode.
void TestPersonalityPane::switchesWriteTheirSetting_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("initially");
    QTest::newRow("sounds") << "Intervention sounds"
                            << "soundsEnabled" << true;
    QTest::newRow("profanity") << "Allow profanity"
                               << "profanity" << false;
    QTest::newRow("firm") << "Firm mode"
                          << "chaosMode" << false;
}

void TestPersonalityPane::switchesWriteTheirSetting()
{
    QFETCH(QString, title);
    QFETCH(QString, key);
    QFETCH(bool, initially);
    auto pane = openPane();
    // Any title other than the first two selects the firm switch, so a new row needs its own
    // branch here; the text comparison below exposes a wrong pick.
    SettingSwitch *row = title == QStringLiteral("Intervention sounds") ? pane->soundsSwitch()
        : title == QStringLiteral("Allow profanity")                    ? pane->profanitySwitch()
                                                                        : pane->firmSwitch();
    QCOMPARE(row->box()->text(), title);
    QCOMPARE(row->isChecked(), initially);
    QTest::mouseClick(row->box(), Qt::LeftButton, {}, QPoint(4, row->box()->height() / 2));
    // One click must turn the factory state around both in the stored data and on the switch
    // itself.
    QCOMPARE(storedSettings(*m_rig).value(key).toBool(), !initially);
    QCOMPARE(row->isChecked(), !initially);
}

void TestPersonalityPane::spokenLinesFollowTheVoiceMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("shown");
    QTest::newRow("off") << int(VoiceMode::off) << "Off";
    QTest::newRow("clean") << int(VoiceMode::clean) << "Clean";
    QTest::newRow("brutal") << int(VoiceMode::brutal) << "Brutal";
    QTest::newRow("filthy") << int(VoiceMode::filthy) << "Filthy 18+";
}

void TestPersonalityPane::spokenLinesFollowTheVoiceMode()
{
    QFETCH(int, mode);
    QFETCH(QString, shown);
    auto pane = openPane();
    // Off is the state before any change. The mode is then set with the pane already open, so the
    // label has to follow the store; the off row sets the mode already in force and expects the
    // label to stay.
    QCOMPARE(pane->spokenLines()->text(), QStringLiteral("Off"));
    m_settings->setVoiceMode(VoiceMode(mode));
    QCOMPARE(pane->spokenLines()->text(), shown);
}

void TestPersonalityPane::tryItShowsTheRealCards_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("kind");
    QTest::newRow("caught") << "Caught"
                            << "caught";
    QTest::newRow("explain yourself") << "Explain yourself"
                                      << "strong";
    QTest::newRow("firm mode, switch off") << "Firm mode"
                                           << "chaos";
}

void TestPersonalityPane::tryItShowsTheRealCards()
{
    QFETCH(QString, button);
    QFETCH(QString, kind);
    // States the starting point for the firm mode row: its card must appear on trial even though
    // the setting is off.
    QVERIFY(!m_settings->chaosMode());
    auto pane = openPane();
    QTest::mouseClick(pane->tryButton(button), Qt::LeftButton);
    // A failed QVERIFY leaves the test function, so the optional is not dereferenced below when no
    // card was raised.
    QVERIFY(m_model->intervention().has_value());
    QCOMPARE(toString(*m_model->intervention()), kind);
    // The rig records panel calls by name, which shows that the card was also sent to be displayed
    // and not merely set in the model.
    QVERIFY(m_rig->panels.calls.contains(QStringLiteral("showIntervention")));
}

void TestPersonalityPane::breakReminderUsesTheThresholdAtTheClick()
{
    auto pane = openPane();
    // Changed after the pane opened: the click reads it then.
    m_settings->setBreakThresholdMinutes(75);
    QTest::mouseClick(pane->tryButton(QStringLiteral("Break reminder")), Qt::LeftButton);
    QVERIFY(m_model->breakPrompt().has_value());
    // The reminder must carry 75, the value stored after opening. A pane that had read the
    // threshold when it was built would pass on the earlier one.
    QVERIFY(*m_model->breakPrompt() == BreakPrompt::reminder(0, 75));
    QVERIFY(m_rig->panels.calls.contains(QStringLiteral("showBreakPrompt")));
}

void TestPersonalityPane::settingsWindowShowsThePane()
{
    // Made without a parent, so the unique_ptr is the sole owner. The cast below gives null for
    // any other kind of form, which fails the test.
    std::unique_ptr<QWidget> form(PaneForms::make(SettingsPane::personality, *m_model, nullptr));
    QVERIFY(qobject_cast<PersonalityPane *>(form.get()));
}

// The radio buttons are one stop of Tab, the chosen one, which a screen reader then says is
// chosen; the arrow keys choose among them and the stop follows.
void TestPersonalityPane::tabComesToTheChosenOne()
{
    m_settings->setPersonality(Personality::gremlin);
    auto pane = openPane();
    // Keyboard focus goes to widgets of the active window, so the pane must be on screen and
    // active before focus is set or Tab is sent.
    QVERIFY(QTest::qWaitForWindowExposed(pane.get()));
    QApplication::setActiveWindow(pane.get());
    // Into the group from the top of the pane, and out of it with the next Tab.
    QWidget *top = pane.get();
    // The pane itself becomes focusable to give Tab a fixed starting point ahead of its controls.
    top->setFocusPolicy(Qt::StrongFocus);
    top->setFocus();
    QTRY_VERIFY(top->hasFocus());
    QTest::keyClick(top, Qt::Key_Tab);
    // Supportive and Passive Aggressive come before Gremlin in the group, so landing here shows
    // that Tab skips buttons that are not chosen.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(pane->radio(Personality::gremlin)));
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(pane->radio(Personality::gremlin));
    QVERIFY(face->state().checked);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Focus may go to any widget that is not a radio button; a second one would mean the group has
    // more than one Tab stop.
    QVERIFY(!qobject_cast<QRadioButton *>(QApplication::focusWidget()));

    // Chosen with the arrow keys: Tab comes back to the new choice, from either side.
    pane->radio(Personality::gremlin)->setFocus(Qt::TabFocusReason);
    // Deadpan follows Gremlin in the offered order, so one Down moves the focus and also stores
    // the new choice.
    QTest::keyClick(pane->radio(Personality::gremlin), Qt::Key_Down);
    QVERIFY(m_settings->personality() == Personality::deadpan);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(pane->radio(Personality::deadpan)));
    // Leaves the group forwards and returns backwards. Without a single stop, Shift+Tab would
    // enter at the last button instead of Deadpan.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(pane->radio(Personality::deadpan)));
    // Chosen elsewhere (the onboarding, the file): the stop moves with it.
    m_settings->setPersonality(Personality::grandpa);
    // Starts again from the top, since focus was still on Deadpan; the next Tab must reach
    // Grandpa, chosen through the store and not by keyboard.
    top->setFocus();
    QTest::keyClick(top, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(pane->radio(Personality::grandpa)));
}

QTEST_MAIN(TestPersonalityPane)
#include "TestPersonalityPane.moc"
