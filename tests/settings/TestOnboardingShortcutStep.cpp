/*
 * Checks the shortcut page: the key caps it draws for the capture combination, the hint tied to
 * the "capture starts" switch, and the looping demo that types a phrase, confirms it and begins
 * again. Caps and hint follow the store's changes directly, so they are compared at once. The demo
 * runs on time and only while the page is shown, so its cases wait for a state, such as
 * confirmed(), instead of counting steps. The page writes nothing to the store, which one case
 * proves with a spy.
 */
#include "settings/OnboardingShortcutStep.h"

#include "companion/views/Palette.h"
#include "settings/CTA.h"
#include "storage/SettingsStore.h"
#include "storage/UserDefaults.h"
#include "TestSupport.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

class TestOnboardingShortcutStep : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void theCapsOfTheCaptureCombo_data();
    void theCapsOfTheCaptureCombo();
    void theCapsFollowARebinding();
    void theStartsHintFollowsTheSwitch();
    void theDemoPlaysAndStartsOverWhenShownAgain();
    void theButtonFinishesAndStoresNothing();
    void theWordsSayEnterAndTheAnswerSitsInside();
    void withCapturesStartingTheDemoStartsASessionFirst();

private:
    std::unique_ptr<ScopedStorage> m_storage;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<SettingsStore> m_settings;
};

void TestOnboardingShortcutStep::init()
{
    m_storage = std::make_unique<ScopedStorage>();
    m_defaults = std::make_unique<UserDefaults>(m_storage->configFolder() + QStringLiteral("/settings.json"));
    m_settings = std::make_unique<SettingsStore>(*m_defaults);
}

void TestOnboardingShortcutStep::cleanup()
{
    // Last built, first released: the store refers to the defaults, and the defaults to a file in
    // the storage folder.
    m_settings.reset();
    m_defaults.reset();
    m_storage.reset();
}

void TestOnboardingShortcutStep::theCapsOfTheCaptureCombo_data()
{
    QTest::addColumn<bool>("bound");
    // The rows have to pass exactly quint32, since QTest insists that a value's type match its
    // column; hence the casts of the zeros below.
    QTest::addColumn<quint32>("modifiers");
    QTest::addColumn<QStringList>("caps");

    const QStringList standard { QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("Space") };
    QTest::newRow("out of the box") << true << quint32(0) << standard;
    // With no capture combination bound the page still shows the standard caps, not an empty row.
    QTest::newRow("capture unbound") << false << quint32(0) << standard;
    // Fixes the order as well as the names: Ctrl, Alt, Shift, Super, then the key. optionMask
    // reads "Alt" and commandMask "Super".
    QTest::newRow("all four modifiers")
        << true << (KeyCombo::controlMask | KeyCombo::optionMask | KeyCombo::shiftMask | KeyCombo::commandMask)
        << QStringList { QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("Shift"),
               QStringLiteral("Super"), QStringLiteral("Space") };
}

void TestOnboardingShortcutStep::theCapsOfTheCaptureCombo()
{
    QFETCH(bool, bound);
    QFETCH(quint32, modifiers);
    QFETCH(QStringList, caps);
    // Three ways in: unbind the action, bind it with the row's modifiers, or, for bound with zero
    // modifiers, leave the store untouched so that its default counts.
    if (!bound)
        m_settings->setShortcut(std::nullopt, ShortcutAction::capture);
    else if (modifiers)
        m_settings->setShortcut(KeyCombo { 49, modifiers }, ShortcutAction::capture);
    OnboardingShortcutStep page(*m_settings, [] {});
    QCOMPARE(page.caps(), caps);
}

void TestOnboardingShortcutStep::theCapsFollowARebinding()
{
    OnboardingShortcutStep page(*m_settings, [] {});
    // The page exists already, so its caps have to change with the store and not just when it is
    // built.
    m_settings->setShortcut(KeyCombo { 49, KeyCombo::optionMask | KeyCombo::shiftMask }, ShortcutAction::capture);
    // The extra parentheses keep the commas of the braced list from splitting the macro's
    // arguments.
    QCOMPARE(page.caps(), (QStringList { QStringLiteral("Alt"), QStringLiteral("Shift"), QStringLiteral("Space") }));
}

void TestOnboardingShortcutStep::theStartsHintFollowsTheSwitch()
{
    OnboardingShortcutStep page(*m_settings, [] {});
    // isVisible() is true only when the parents are shown too, so the page has to be on screen
    // before the hint can pass.
    page.show();
    QVERIFY(page.startsHint()->isHidden());
    m_settings->setStoredCaptureStarts(true);
    QVERIFY(page.startsHint()->isVisible());
    m_settings->setStoredCaptureStarts(false);
    QVERIFY(page.startsHint()->isHidden());
}

void TestOnboardingShortcutStep::theDemoPlaysAndStartsOverWhenShownAgain()
{
    OnboardingShortcutStep page(*m_settings, [] {});
    QVERIFY(!page.demoRunning());
    page.show();
    QVERIFY(page.demoRunning());
    QCOMPARE(page.typed(), QString());
    QCOMPARE(page.fieldText()->text(), QStringLiteral("Throw it in the jar…"));
    QCOMPARE(page.fieldText()->palette().color(QPalette::WindowText), Palette::inkFaint());

    // Three letters are enough to show that it types. The check after it asks only for a beginning
    // of the phrase, so it holds however far the demo has got by then.
    QTRY_VERIFY_WITH_TIMEOUT(page.typed().size() >= 3, 3000);
    QVERIFY(QStringLiteral("check new Raspberry Pi board").startsWith(page.typed()));
    QCOMPARE(page.fieldText()->text(), page.typed());
    // The same label shows placeholder and typed text, and the colour tells them apart: faint ink
    // for the first, full ink for the second.
    QCOMPARE(page.fieldText()->palette().color(QPalette::WindowText), Palette::ink());

    // Gone from the screen, it stops where it is.
    page.hide();
    QVERIFY(!page.demoRunning());
    const QString stopped = page.typed();
    // Keeps the event loop running, so a timer left alive would type on and change the text.
    QTest::qWait(200);
    QCOMPARE(page.typed(), stopped);

    // Back on screen: from an empty field.
    page.show();
    QCOMPARE(page.typed(), QString());
    QVERIFY(!page.confirmed());
    // Confirmed comes only once the phrase is complete, so the next line can compare all of it.
    QTRY_VERIFY_WITH_TIMEOUT(page.confirmed(), 6000);
    QCOMPARE(page.typed(), QStringLiteral("check new Raspberry Pi board"));
    // And round again.
    QTRY_VERIFY_WITH_TIMEOUT(!page.confirmed(), 6000);
    // The end of the confirmation starts a new round, with the placeholder back in the field.
    QCOMPARE(page.fieldText()->text(), QStringLiteral("Throw it in the jar…"));
}

void TestOnboardingShortcutStep::theButtonFinishesAndStoresNothing()
{
    int finished = 0;
    OnboardingShortcutStep page(*m_settings, [&finished] { ++finished; });
    page.show();
    QSignalSpy changes(m_settings.get(), &SettingsStore::settingChanged);
    QCOMPARE(page.callToAction()->text(), QStringLiteral("PUT ZU! IN MY TRAY"));
    // Lets the demo type first, so that the spy covers its typing as well as the two clicks.
    QTRY_VERIFY_WITH_TIMEOUT(!page.typed().isEmpty(), 3000);
    QTest::mouseClick(page.callToAction(), Qt::LeftButton);
    // The second click has to call back again: the page neither disables its button nor remembers
    // that it was pressed.
    QTest::mouseClick(page.callToAction(), Qt::LeftButton);
    QCOMPARE(finished, 2);
    QCOMPARE(changes.size(), 0);
}

void TestOnboardingShortcutStep::theWordsSayEnterAndTheAnswerSitsInside()
{
    OnboardingShortcutStep page(*m_settings, [] {});
    // The page stands alone here, without the window that would give it its size.
    page.resize(520, 600);
    bool saysEnter = false;
    for (const QLabel *label : page.findChildren<QLabel *>()) {
        // Ignores case and goes through each label, so "Return" is caught anywhere on the page.
        // The label's text is the failure message, to show which one it was.
        QVERIFY2(!label->text().contains(QLatin1String("return"), Qt::CaseInsensitive), qPrintable(label->text()));
        saysEnter = saysEnter || label->text().contains(QLatin1String("hit enter."));
    }
    QVERIFY(saysEnter);

    // The answer alone in its box keeps the field's inset on both sides.
    page.hold(QString::fromUtf8(OnboardingShortcutStep::phrase), true);
    page.show();
    // Positions are only worth measuring once the window is up and its layout has run.
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // Relies on how the page nests its widgets: the answer in a row, the row in the box. An extra
    // layer between them would make this measure the wrong widget.
    QWidget *row = page.answerText()->parentWidget();
    QWidget *box = row->parentWidget();
    // Mapped into the box, because a widget's own position is relative to its parent, here the
    // row.
    const QRect answer(page.answerText()->mapTo(box, QPoint(0, 0)), page.answerText()->size());
    // Takes the row's first child to be the eyes, so they have to stay the first widget added
    // there. value(0) gives null for an empty row, which the next line catches.
    QWidget *eyes = row->findChildren<QWidget *>().value(0);
    QVERIFY(eyes);
    QVERIFY2(eyes->mapTo(box, QPoint(0, 0)).x() >= 16, qPrintable(QString::number(eyes->mapTo(box, QPoint(0, 0)).x())));
    QVERIFY2(box->width() - answer.right() >= 16, qPrintable(QString::number(box->width() - answer.right())));
}

void TestOnboardingShortcutStep::withCapturesStartingTheDemoStartsASessionFirst()
{
    // Switched on before the page is shown, so the very first round is the one that starts a
    // session.
    m_settings->setStoredCaptureStarts(true);
    OnboardingShortcutStep page(*m_settings, [] {});
    page.show();
    // What the keys do when nothing runs: the task starts a session.
    QVERIFY(page.startingRound());
    QCOMPARE(page.fieldText()->text(), QStringLiteral("What are we doing? (add 45 for minutes)"));
    // The waits go in pairs: confirmed ends the first round, not confirmed begins the second.
    // Reading the phrase between them would catch it half typed.
    QTRY_VERIFY_WITH_TIMEOUT(page.confirmed(), 6000);
    QCOMPARE(page.typed(), QStringLiteral("write report 45"));
    QCOMPARE(page.answerText()->text(), QStringLiteral("ON IT. GO."));
    // Then a thought for the jar, as during a session.
    QTRY_VERIFY_WITH_TIMEOUT(!page.confirmed(), 6000);
    QVERIFY(!page.startingRound());
    QCOMPARE(page.fieldText()->text(), QStringLiteral("Throw it in the jar…"));
    QTRY_VERIFY_WITH_TIMEOUT(page.confirmed(), 6000);
    QCOMPARE(page.typed(), QStringLiteral("check new Raspberry Pi board"));
    QCOMPARE(page.answerText()->text(), QStringLiteral("GOT IT. NOT NOW."));

    // Without it every round is the jar's.
    m_settings->setStoredCaptureStarts(false);
    // Hiding and showing starts the demo over. With the switch on, this first round would be the
    // session's, so it is the one to look at.
    page.hide();
    page.show();
    QVERIFY(!page.startingRound());
    QCOMPARE(page.fieldText()->text(), QStringLiteral("Throw it in the jar…"));
}

QTEST_MAIN(TestOnboardingShortcutStep)
#include "TestOnboardingShortcutStep.moc"
