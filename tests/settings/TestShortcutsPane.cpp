/*
 * Works the Shortcuts pane the way a user would and compares what the settings hold, what the rows
 * show and what is said aloud. A recording goes from a row's recorder into the settings, and the
 * rows follow the settings, so a row that lost its combo changes too. The line under a title has
 * an order: a note from the last recording comes before a hot key failure, and that before the
 * usual subtitle. Most tests use a pane standing alone that init has shown; one puts the pane in
 * the settings window to see what leaving it does.
 */
#include "settings/ShortcutsPane.h"

#include "companion/views/ReadingStop.h"

#include "platform/fake/FakeKeyboardLayout.h"
#include "settings/SettingsView.h"
#include "settings/ShortcutRecorder.h"
#include "settings/ShortcutRow.h"
#include "settings/StoredSettings.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

// The Shortcuts pane and its rows on a model with its own settings file: what recording, clearing
// and restoring store, and what each row then says.
class TestShortcutsPane : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void theSevenRowsInCaseOrder();
    void theInsideAndOtherAppsSections();
    void theCardKeyIsListedAsItIsHeld();
    void aComboTakenFromAnotherActionSaysWhereFrom();
    void recordingTheComboItAlreadyHasMovesNothing();
    void clearing_data();
    void clearing();
    void aRefusedComboStaysUntilTheNextRecording();
    void hotKeyFailuresShowInRedUnlessThereIsANote();
    void restoreIsEnabledOnlyAwayFromTheDefaults_data();
    void restoreIsEnabledOnlyAwayFromTheDefaults();
    void anotherPaneEndsRecording();
    void aTabWalkSaysWhatThePaneShows();
    void whatTheStopsSayFollowsTheSettings();

private:
    // Rows are looked up by action, so the tests do not depend on where a row stands in the pane.
    ShortcutRow *row(ShortcutAction action) const { return m_pane->row(action); }
    // A key press as the window system hands it over: the override, then the press.
    void press(ShortcutRow *target, int key, quint32 xKey, Qt::KeyboardModifiers modifiers = {});
    // The colour the line is drawn in, in the role it draws with where it sits.
    static QColor colour(const QLabel *label) { return label->palette().color(label->foregroundRole()); }

    // Declared before the pane, so it is destroyed after it: the pane was built on this rig's
    // model.
    std::unique_ptr<ModelRig> m_rig;
    AppModel *m_model = nullptr;
    std::unique_ptr<ShortcutsPane> m_pane;
};

namespace {

constexpr quint32 paneXEscape = 9, paneXBackspace = 22, paneXQ = 24, paneXJ = 44, paneXSpace = 65;
// Ctrl+Alt+Space is what capture has by default, so recording it for another action is a move.
// Ctrl+Alt+J belongs to no action at the start and can be bound without taking it from one.
const KeyCombo ctrlAltSpace { 49, 0x900 };
const KeyCombo ctrlAltJ { 38, 0x900 };

} // namespace

void TestShortcutsPane::initTestCase()
{
    auto layout = std::make_shared<FakeKeyboardLayout>();
    // No test here presses Z, but the card key is shown as Ctrl+Alt+Z, so the layout lists that
    // letter too.
    layout->characters = { { 24, "q" }, { 44, "j" }, { 52, "z" } };
    KeyCombo::setLayout(layout);
}

void TestShortcutsPane::init()
{
    m_rig = std::make_unique<ModelRig>();
    m_model = &m_rig->build();
    m_pane = std::make_unique<ShortcutsPane>(*m_model);
    // Shown at once, because a child's isVisible is false as long as its parent is hidden, and the
    // tests ask that of the clear buttons.
    m_pane->show();
}

void TestShortcutsPane::cleanup()
{
    // The pane goes first, while the model it was built on still exists.
    m_pane.reset();
    m_rig.reset();
}

void TestShortcutsPane::press(ShortcutRow *target, int key, quint32 xKey, Qt::KeyboardModifiers modifiers)
{
    // Sent to the row and not to its recorder, so the recorder has to catch the key on its way.
    // The answer to the override is not looked at, and no release follows.
    QKeyEvent override(QEvent::ShortcutOverride, key, modifiers, xKey, 0, 0);
    QApplication::sendEvent(target, &override);
    QKeyEvent down(QEvent::KeyPress, key, modifiers, xKey, 0, 0);
    QApplication::sendEvent(target, &down);
}

void TestShortcutsPane::theSevenRowsInCaseOrder()
{
    QStringList titles;
    QStringList subtitles;
    // Titles and subtitles are gathered in the pane's own order, so the comparison checks the
    // order of the rows together with their words.
    for (ShortcutRow *each : m_pane->rows()) {
        titles << ShortcutRow::title(each->action());
        subtitles << each->subtitle()->text();
    }
    QCOMPARE(titles,
        (QStringList { "Throw it in the jar", "Open ZU!", "Show the jar", "Today's crimes", "Just go", "Take a break",
            "End session or break" }));
    QCOMPARE(subtitles.first(), QStringLiteral("Quick capture from any app."));
    QCOMPARE(subtitles.last(), QStringLiteral("Whichever one is running."));

    // Out of the box only capture is bound.
    QCOMPARE(row(ShortcutAction::capture)->recorder()->label(), QStringLiteral("Ctrl+Alt+Space"));
    QVERIFY(row(ShortcutAction::capture)->clearButton()->isVisible());
    QCOMPARE(row(ShortcutAction::capture)->clearButton()->accessibleName(),
        QStringLiteral("Clear shortcut for Throw it in the jar"));
    // Skips the first row, capture, which is the only one bound by default. The rest have nothing
    // to clear.
    for (ShortcutRow *each : m_pane->rows().mid(1)) {
        QCOMPARE(each->recorder()->label(), QStringLiteral("Record shortcut"));
        // Neither seen nor clickable.
        QVERIFY(!each->clearButton()->isVisible());
        QVERIFY(!each->clearButton()->isEnabled());
    }
}

void TestShortcutsPane::theInsideAndOtherAppsSections()
{
    QStringList keys;
    // Joins title and keys into one string, such as "Quit ZU!=Ctrl+Q", so that a single comparison
    // covers order, titles and keys.
    for (const ShortcutsPane::FixedShortcut &fixed : ShortcutsPane::fixedShortcuts())
        keys << fixed.title + QLatin1Char('=') + fixed.keys;
    QCOMPARE(keys,
        (QStringList { "Settings=Ctrl+,", "Back, or close the tray window=Esc", "Start / save / confirm=Enter",
            "Cancel quick capture=Esc", "Close window=Ctrl+W", "Quit ZU!=Ctrl+Q" }));

    // The status follows the Starting pane's switch; the pane itself changes nothing. The line
    // under it says which way the switch would go, seen and heard alike.
    auto *help = m_pane->findChild<QLabel *>(QStringLiteral("automationHelp"));
    QVERIFY(help);
    // Finds the spoken line by how it starts, since its end changes with the setting. Without a
    // match it returns an empty string, which fails the comparisons below because the expected
    // text is never empty.
    const auto heard = [this] {
        for (ReadingStop *stop : m_pane->readingStops()) {
            if (stop->accessibleName().startsWith(QStringLiteral("Shortcuts and zy:// links")))
                return stop->accessibleName();
        }
        return QString();
    };
    const QString does
        = QStringLiteral("Scripts, launchers or a Stream Deck can start sessions, breaks and jar notes.");
    QCOMPARE(m_pane->automationStatus()->text(), QStringLiteral("Off"));
    QCOMPARE(help->text(), does + QStringLiteral(" Switch it on under Starting."));
    QCOMPARE(heard(), QStringLiteral("Shortcuts and zy:// links: Off. ") + help->text());
    // Changed in the settings while the pane stands open. The status, the help and the spoken name
    // have to follow without the pane being built again.
    m_model->settings().setStoredAllowAutomation(true);
    QCOMPARE(m_pane->automationStatus()->text(), QStringLiteral("On"));
    QCOMPARE(help->text(), does + QStringLiteral(" Switch it off under Starting."));
    QCOMPARE(heard(), QStringLiteral("Shortcuts and zy:// links: On. ") + help->text());
    m_model->settings().setStoredAllowAutomation(false);
    QCOMPARE(help->text(), does + QStringLiteral(" Switch it on under Starting."));
}

// The card key has a row of its own that no recording changes; while one of the actions has its
// keys, the row says that cards have none.
void TestShortcutsPane::theCardKeyIsListedAsItIsHeld()
{
    QCOMPARE(m_pane->cardKeyLabel()->text(), QStringLiteral("Ctrl+Alt+Z"));
    const QString free = QStringLiteral("While a card is up: reach its buttons without the pointer.");
    QCOMPARE(m_pane->cardKeyNote()->text(), free);

    // Hands the card key's own combo to an action. The settings allow it, and cards then go
    // without.
    m_model->settings().setShortcut(cardKey(), ShortcutAction::today);
    QCOMPARE(m_pane->cardKeyNote()->text(), QStringLiteral("“Today's crimes” has these keys now: cards have none."));
    // The label names the key itself, so it stays the same whether cards have the key at the
    // moment or not.
    QCOMPARE(m_pane->cardKeyLabel()->text(), QStringLiteral("Ctrl+Alt+Z"));
    // Another combo for that action frees the card key again.
    m_model->settings().setShortcut(ctrlAltJ, ShortcutAction::today);
    // An action has one combo at a time, so binding Ctrl+Alt+J to it lets go of the old one.
    QCOMPARE(m_pane->cardKeyNote()->text(), free);
}

// Ctrl+Alt+Space recorded for "Just go" leaves capture unbound and says so under "Just go".
void TestShortcutsPane::aComboTakenFromAnotherActionSaysWhereFrom()
{
    ShortcutRow *go = row(ShortcutAction::justGo);
    ShortcutRow *capture = row(ShortcutAction::capture);
    // The usual subtitle colour, read before anything is recorded, to tell a note from ordinary
    // text further down.
    const QColor plain = colour(capture->subtitle());
    go->recorder()->start();
    QVERIFY(m_model->recordingShortcut());
    press(go, Qt::Key_Space, paneXSpace, Qt::ControlModifier | Qt::AltModifier);
    QVERIFY(!m_model->recordingShortcut());

    // Capture is gone from the map altogether and not kept with an empty combo. A combo has one
    // owner, so the map holds a single entry.
    QVERIFY(m_model->settings().shortcuts() == (ShortcutMap { { ShortcutAction::justGo, ctrlAltSpace } }));
    // The stored settings say the same as the map: one key, with the key code 49 and the modifiers
    // 0x900 as numbers.
    QCOMPARE(storedSettings(*m_rig).value("shortcuts").toObject(),
        (QJsonObject { { "justGo", QJsonObject { { "keyCode", 49 }, { "modifiers", 0x900 } } } }));
    QCOMPARE(go->subtitle()->text(), QStringLiteral("Moved here from “Throw it in the jar”."));
    QVERIFY(colour(go->subtitle()) != plain);
    QCOMPARE(go->recorder()->label(), QStringLiteral("Ctrl+Alt+Space"));
    QVERIFY(go->clearButton()->isVisible());
    // The row that lost its combo carries no note. The move is told only where the combo went.
    QCOMPARE(capture->subtitle()->text(), QStringLiteral("Quick capture from any app."));
    QCOMPARE(capture->recorder()->label(), QStringLiteral("Record shortcut"));
    QVERIFY(!capture->clearButton()->isVisible());
    QVERIFY(m_pane->restoreButton()->isEnabled());

    // Restoring puts it back on capture; the note stays, as the row's own.
    QTest::mouseClick(m_pane->restoreButton(), Qt::LeftButton);
    QVERIFY(m_model->settings().shortcuts() == defaultShortcuts());
    QCOMPARE(capture->recorder()->label(), QStringLiteral("Ctrl+Alt+Space"));
    QCOMPARE(go->recorder()->label(), QStringLiteral("Record shortcut"));
    // Back at the defaults there is nothing left to restore.
    QVERIFY(!m_pane->restoreButton()->isEnabled());
    QVERIFY(go->note().has_value());
}

void TestShortcutsPane::recordingTheComboItAlreadyHasMovesNothing()
{
    ShortcutRow *capture = row(ShortcutAction::capture);
    capture->recorder()->start();
    press(capture, Qt::Key_J, paneXJ); // refused first, so there is a note to clear
    QVERIFY(capture->note().has_value());
    press(capture, Qt::Key_Space, paneXSpace, Qt::ControlModifier | Qt::AltModifier);
    // The combo's owner before the recording is this same row, so nothing is taken from anyone:
    // the map stays as it was, and the row must not claim a move from itself.
    QVERIFY(m_model->settings().shortcuts() == defaultShortcuts());
    QVERIFY(!capture->note().has_value());
    QCOMPARE(capture->subtitle()->text(), QStringLiteral("Quick capture from any app."));
}

void TestShortcutsPane::clearing_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("Backspace in the recorder") << true;
    QTest::newRow("the clear button") << false;
}

void TestShortcutsPane::clearing()
{
    QFETCH(bool, byKey);
    ShortcutRow *jar = row(ShortcutAction::jar);
    // Calls record on the row directly, with no key press. The combo comes from capture, so the
    // row gets a note, and clearing has to remove that as well as the combo.
    jar->record(ctrlAltSpace);
    QVERIFY(jar->note().has_value());
    QVERIFY(jar->clearButton()->isVisible());

    if (byKey) {
        jar->recorder()->start();
        press(jar, Qt::Key_Backspace, paneXBackspace);
        QVERIFY(!jar->recorder()->isRecording());
    } else {
        QTest::mouseClick(jar->clearButton(), Qt::LeftButton);
    }
    // Empty, and not back at the defaults: capture lost the combo to the jar, and clearing the jar
    // does not return it.
    QVERIFY(m_model->settings().shortcuts().isEmpty());
    QVERIFY(!jar->note().has_value());
    QCOMPARE(jar->subtitle()->text(), QStringLiteral("Everything you threw in the jar."));
    QCOMPARE(jar->recorder()->label(), QStringLiteral("Record shortcut"));
    QVERIFY(!jar->clearButton()->isVisible());
    // A cleared action leaves no entry of its own behind in the stored settings.
    QVERIFY(!storedSettings(*m_rig).value("shortcuts").toObject().contains("jar"));
}

void TestShortcutsPane::aRefusedComboStaysUntilTheNextRecording()
{
    ShortcutRow *open = row(ShortcutAction::open);
    // The stored bytes from before are compared at the end, so neither the refusal nor the
    // cancelling may write a change.
    const QByteArray before = storedBytes(*m_rig);
    open->recorder()->start();
    press(open, Qt::Key_Q, paneXQ, Qt::ControlModifier);
    const QString refusal = QStringLiteral("Ctrl+Q belongs to other apps. Add Alt, Super or Shift.");
    QCOMPARE(open->subtitle()->text(), refusal);
    QVERIFY(open->recorder()->isRecording());
    press(open, Qt::Key_Escape, paneXEscape);
    QVERIFY(!open->recorder()->isRecording());
    // Esc ended the recording but not the message, so the user can still read why the combo was
    // turned down.
    QCOMPARE(open->subtitle()->text(), refusal);
    QCOMPARE(storedBytes(*m_rig), before);

    open->recorder()->start();
    // Starting again removes the old refusal before a key is pressed.
    QCOMPARE(open->subtitle()->text(), QStringLiteral("The tray window. Press again to close it."));
    open->recorder()->stop();
}

void TestShortcutsPane::hotKeyFailuresShowInRedUnlessThereIsANote()
{
    ShortcutRow *jar = row(ShortcutAction::jar);
    jar->record(ctrlAltJ);
    // The combo was free, so there is no note. One would take the line and hide the failure that
    // comes next.
    QVERIFY(!jar->note().has_value());
    const QColor plain = colour(jar->subtitle());
    m_model->setHotKeyFailures({ ShortcutAction::jar });
    QCOMPARE(jar->subtitle()->text(), QString::fromUtf8(ShortcutRow::failureText));
    const QColor failure = colour(jar->subtitle());
    QVERIFY(failure != plain);
    // The failure names the jar alone, so capture's row keeps its usual words.
    QCOMPARE(row(ShortcutAction::capture)->subtitle()->text(), QStringLiteral("Quick capture from any app."));

    // A note takes the line's place, and the red line comes back without it.
    jar->recorder()->start();
    press(jar, Qt::Key_J, paneXJ);
    QCOMPARE(jar->subtitle()->text(), QStringLiteral("Add Ctrl, Alt or Super so ordinary typing still works."));
    // A note's colour differs from both the plain one and the failure's, so the three kinds of
    // line can be told apart.
    QVERIFY(colour(jar->subtitle()) != plain);
    QVERIFY(colour(jar->subtitle()) != failure);
    press(jar, Qt::Key_Escape, paneXEscape);
    // After Esc the refusal would stay. A new start takes it away, and the failure, which still
    // holds, shows again.
    jar->recorder()->start();
    QCOMPARE(jar->subtitle()->text(), QString::fromUtf8(ShortcutRow::failureText));
    jar->recorder()->stop();

    m_model->setHotKeyFailures({});
    QCOMPARE(jar->subtitle()->text(), QStringLiteral("Everything you threw in the jar."));
    // With the failures emptied, the colour has to go back along with the words.
    QCOMPARE(colour(jar->subtitle()), plain);
}

void TestShortcutsPane::restoreIsEnabledOnlyAwayFromTheDefaults_data()
{
    // The number picks a case in the switch below. The four differ from the defaults in different
    // ways: an entry missing, one too many, one changed, and one moved.
    QTest::addColumn<int>("change");
    QTest::newRow("capture cleared") << 0;
    QTest::newRow("another action bound") << 1;
    QTest::newRow("capture on another combo") << 2;
    QTest::newRow("the default combo moved to Just go") << 3;
}

void TestShortcutsPane::restoreIsEnabledOnlyAwayFromTheDefaults()
{
    QFETCH(int, change);
    SettingsStore &store = m_model->settings();
    // The rig starts on the defaults, so the button has to be disabled here or the later check
    // would prove nothing.
    QVERIFY(!m_pane->restoreButton()->isEnabled());
    switch (change) {
    case 0:
        store.setShortcut(std::nullopt, ShortcutAction::capture);
        break;
    case 1:
        store.setShortcut(ctrlAltJ, ShortcutAction::today);
        break;
    case 2:
        store.setShortcut(ctrlAltJ, ShortcutAction::capture);
        break;
    case 3:
        // Two differences at once: capture loses its combo and Just go gains it.
        store.setShortcut(ctrlAltSpace, ShortcutAction::justGo);
        break;
    }
    QVERIFY(m_pane->restoreButton()->isEnabled());
    // Set up after the change, so it counts the restoring alone. One signal is expected even where
    // two actions change, as in the moved case.
    QSignalSpy changes(&store, &SettingsStore::shortcutsChanged);
    QTest::mouseClick(m_pane->restoreButton(), Qt::LeftButton);
    QCOMPARE(changes.size(), 1);
    QVERIFY(store.shortcuts() == defaultShortcuts());
    // Restoring writes the defaults out as entries of their own; the stored settings are not
    // simply emptied.
    QCOMPARE(storedSettings(*m_rig).value("shortcuts").toObject(), shortcutsToJson(defaultShortcuts()));
    QVERIFY(!m_pane->restoreButton()->isEnabled());
}

// Leaving the pane while a row records gives the hot keys back.
void TestShortcutsPane::anotherPaneEndsRecording()
{
    // The pane from init is dropped first, so that the one inside the view is the only one on this
    // model.
    m_pane.reset();
    m_model->setSettingsPane(SettingsPane::shortcuts);
    SettingsView view(*m_model);
    view.show();
    auto *pane = qobject_cast<ShortcutsPane *>(view.form());
    QVERIFY(pane);
    // The page holds a single pane, so the recorder started below belongs to the form that is on
    // show.
    QCOMPARE(view.page(SettingsPane::shortcuts)->findChildren<ShortcutsPane *>().size(), 1);
    pane->row(ShortcutAction::capture)->recorder()->start();
    QVERIFY(m_model->recordingShortcut());
    m_model->setSettingsPane(SettingsPane::general);
    // Checked with no events run in between. The flag has to fall on leaving the pane and cannot
    // wait for a later deletion of the form.
    QVERIFY(!m_model->recordingShortcut());
    QVERIFY(!qobject_cast<ShortcutsPane *>(view.form()));

    // And closing the window does too.
    m_model->setSettingsPane(SettingsPane::shortcuts);
    // Asked for anew, since coming back builds another form and the old pointer belongs to the one
    // that was left.
    pane = qobject_cast<ShortcutsPane *>(view.form());
    QVERIFY(pane);
    pane->row(ShortcutAction::stop)->recorder()->start();
    QVERIFY(m_model->recordingShortcut());
    view.close();
    QVERIFY(!m_model->recordingShortcut());
}

// Tab from the first recorder through the whole pane: everything the pane shows is said by
// some stop, the card key and the way to open ZU! from the keyboard among them.
void TestShortcutsPane::aTabWalkSaysWhatThePaneShows()
{
    // Qt reports a focus widget only for an active window, and the walk below reads it at each
    // step.
    QVERIFY(QTest::qWaitForWindowActive(m_pane.get()));
    QWidget *first = row(ShortcutAction::capture)->recorder();
    first->setFocus(Qt::TabFocusReason);
    QStringList heard;
    // The limit ends the walk even if Tab never gets back to the first recorder. What was heard up
    // to then is still checked.
    for (int i = 0; i < 60; ++i) {
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        // On the first turn the focus is on the starting recorder itself, so only a later return
        // to it means the round is complete.
        if (i > 0 && focus == first)
            break;
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(focus);
        // Name and description are joined with a bar. An expected text that ends in a bar
        // therefore also checks that the name stops there.
        heard << face->text(QAccessible::Name) + QStringLiteral(" | ") + face->text(QAccessible::Description);
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    // One line for each stop. Searching the whole text leaves the order of the stops open and asks
    // only that each thing is said somewhere.
    const QString walk = heard.join(u'\n');
    for (const QString &said :
        { QStringLiteral("Answer a card: Ctrl+Alt+Z. While a card is up: reach its buttons without the pointer. |"),
            QStringLiteral("The tray's eyes take no keyboard: to open ZU! from it, bind \u201cOpen ZU!\u201d here"),
            QStringLiteral("Settings: Ctrl+,"), QStringLiteral("Quit ZU!: Ctrl+Q"),
            QStringLiteral("Open ZU!. Shortcut none. Click to change. | The tray window. Press again to close it."),
            QStringLiteral("Shortcuts and zy:// links: Off. Scripts, launchers or a Stream Deck") })
        QVERIFY2(walk.contains(said), qPrintable(walk));
    // Words, not controls.
    for (ReadingStop *stop : m_pane->readingStops())
        QCOMPARE(QAccessible::queryAccessibleInterface(stop)->role(), QAccessible::StaticText);
}

void TestShortcutsPane::whatTheStopsSayFollowsTheSettings()
{
    // Returns name and description of the first stop whose name starts as given, or an empty
    // string, which fails the checks below.
    const auto said = [this](const QString &start) {
        for (ReadingStop *stop : m_pane->readingStops()) {
            if (stop->accessibleName().startsWith(start))
                return stop->accessibleName() + QStringLiteral(" | ") + stop->accessibleDescription();
        }
        return QString();
    };
    m_model->settings().setShortcut(cardKey(), ShortcutAction::today);
    // Nothing follows the bar: the whole message is in the name, and the description is empty.
    QCOMPARE(said(QStringLiteral("Answer a card")),
        QStringLiteral("Answer a card: Ctrl+Alt+Z. “Today's crimes” has these keys now: cards have none. | "));
    m_model->settings().setStoredAllowAutomation(true);
    QVERIFY(said(QStringLiteral("Shortcuts and zy:// links"))
                .startsWith(QStringLiteral("Shortcuts and zy:// links: On. Scripts")));
}

QTEST_MAIN(TestShortcutsPane)
#include "TestShortcutsPane.moc"
