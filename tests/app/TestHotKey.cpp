#include "app/HotKey.h"

#include "app/AppDelegate.h"
#include "engine/AppModel.h"
#include "Launcher.h"
#include "panels/PanelCoordinator.h"
#include "platform/fake/FakeGlobalHotKeys.h"
#include "storage/SettingsStore.h"

#include <QApplication>
#include <QTest>

// One registration per HotKey, presses carried out from the event loop, and the delegate's
// registration of the shortcut map with its failures list.
class TestHotKey : public QObject
{
    Q_OBJECT

private slots:
    void idsCountUpAndAreNeverReused();
    void theHandlerIsHookedUpOnce();
    void aFailedHandlerIsTriedAgain();
    void aPressRunsAfterTheHandlerReturned();
    void aPressOfAReleasedKeyDoesNothing();
    void anActionMayReplaceEveryKey();

    void theMapIsRegisteredInCaseOrder();
    void refusedActionsAreReported_data();
    void refusedActionsAreReported();
    void nothingFiresWhileRecording();
    void aFailedHandlerIsReportedForEveryActionUntilItWorks();
    void withoutAKeyLayerEverythingFails();
    void theCardKeyIsHeldWhileACardIsUp();
    void theMapKeepsTheCardKeysCombo();
};

namespace {

// The actions by name, so that a failed comparison says which.
QStringList names(const QList<ShortcutAction> &actions)
{
    QStringList list;
    for (const ShortcutAction action : actions)
        list << ::toString(action);
    return list;
}

constexpr quint32 space = 49, j = 38, k = 40, z = 6;
constexpr quint32 ctrlAlt = 0x900, alt = 0x800;

// A launch on fakes whose hot keys go to `keys`; the layer is handed over at the first
// registration and stays the delegate's.
struct KeyLauncher : Launcher
{
    KeyLauncher()
    {
        launch.makeHotKeys = [this]() -> std::unique_ptr<GlobalHotKeys> {
            ++layersMade;
            auto made = std::make_unique<FakeGlobalHotKeys>();
            made->installWorks = installWorks;
            for (const auto &[code, mask] : refusals)
                made->refuse(code, mask);
            keys = made.get();
            return made;
        };
    }
    AppModel &model() { return *delegate().model(); }

    FakeGlobalHotKeys *keys = nullptr;
    bool installWorks = true;
    QList<std::pair<quint32, quint32>> refusals;
    int layersMade = 0;
};

} // namespace

void TestHotKey::idsCountUpAndAreNeverReused()
{
    FakeGlobalHotKeys keys;
    keys.refuse(k, alt);
    auto first = HotKey::create(keys, space, ctrlAlt, [] {});
    QVERIFY(first);
    const quint32 start = first->id();
    QVERIFY(start >= 1);
    QVERIFY(!HotKey::create(keys, k, alt, [] {}));
    // The refused one used its number up.
    auto second = HotKey::create(keys, j, alt, [] {});
    QVERIFY(second);
    QCOMPARE(second->id(), start + 2);
    // The same combination twice is refused, as a grab held by anybody is.
    QVERIFY(!HotKey::create(keys, space, ctrlAlt, [] {}));

    // Released, the combinations are free at once and come back under new numbers.
    first.reset();
    second.reset();
    QVERIFY(keys.grabs.isEmpty());
    auto again = HotKey::create(keys, space, ctrlAlt, [] {});
    QVERIFY(again);
    QCOMPARE(again->id(), start + 4);
    QCOMPARE(keys.holder(space, ctrlAlt), again->id());
}

void TestHotKey::theHandlerIsHookedUpOnce()
{
    FakeGlobalHotKeys keys;
    int fired = 0;
    auto a = HotKey::create(keys, space, ctrlAlt, [&] { ++fired; });
    auto b = HotKey::create(keys, j, alt, [&] { fired += 100; });
    QVERIFY(a && b);
    QCOMPARE(keys.installs, 1);
    // Hooked up twice, one press would run its action twice. Actions run in the order of their
    // presses: once the second key's has run, everything the first press set off has too.
    QVERIFY(keys.press(space, ctrlAlt));
    QVERIFY(keys.press(j, alt));
    QTRY_VERIFY(fired >= 100);
    QCOMPARE(fired, 101);
}

void TestHotKey::aFailedHandlerIsTriedAgain()
{
    FakeGlobalHotKeys keys;
    keys.installWorks = false;
    QVERIFY(!HotKey::create(keys, space, ctrlAlt, [] {}));
    QVERIFY(!HotKey::create(keys, j, alt, [] {}));
    QCOMPARE(keys.installs, 2);
    QVERIFY(keys.grabs.isEmpty());

    keys.installWorks = true;
    int fired = 0;
    auto key = HotKey::create(keys, space, ctrlAlt, [&] { ++fired; });
    QVERIFY(key);
    QCOMPARE(keys.installs, 3);
    QVERIFY(keys.press(space, ctrlAlt));
    QTRY_COMPARE(fired, 1);
}

void TestHotKey::aPressRunsAfterTheHandlerReturned()
{
    FakeGlobalHotKeys keys;
    int fired = 0;
    auto key = HotKey::create(keys, space, ctrlAlt, [&] { ++fired; });
    QVERIFY(key);
    QVERIFY(keys.press(space, ctrlAlt));
    // Still inside the key handling as far as the action knows: nothing has run.
    QCOMPARE(fired, 0);
    QTRY_COMPARE(fired, 1);
}

void TestHotKey::aPressOfAReleasedKeyDoesNothing()
{
    FakeGlobalHotKeys keys;
    int fired = 0;
    auto key = HotKey::create(keys, space, ctrlAlt, [&] { ++fired; });
    QVERIFY(keys.press(space, ctrlAlt));
    key.reset();
    // A new key with the same combination must not inherit the old press either.
    auto other = HotKey::create(keys, space, ctrlAlt, [&] { fired += 10; });
    QVERIFY(other);
    // Actions run in the order of their presses: once a press of the new key has run its action,
    // the old press has had its turn.
    QVERIFY(keys.press(space, ctrlAlt));
    QTRY_VERIFY(fired >= 10);
    QCOMPARE(fired, 10);
}

void TestHotKey::anActionMayReplaceEveryKey()
{
    FakeGlobalHotKeys keys;
    std::vector<std::unique_ptr<HotKey>> held;
    int fired = 0;
    held.push_back(HotKey::create(keys, space, ctrlAlt, [&] {
        ++fired;
        held.clear(); // destroys the running key's own entry
        held.push_back(HotKey::create(keys, space, ctrlAlt, [&] { fired += 10; }));
    }));
    QVERIFY(keys.press(space, ctrlAlt));
    QTRY_COMPARE(fired, 1);
    QVERIFY(keys.press(space, ctrlAlt));
    QTRY_COMPARE(fired, 11);
}

void TestHotKey::theMapIsRegisteredInCaseOrder()
{
    KeyLauncher launcher;
    launcher.delegate().applicationDidFinishLaunching();
    SettingsStore &settings = launcher.model().settings();
    settings.setShortcut(KeyCombo{j, alt}, ShortcutAction::justGo);
    settings.setShortcut(KeyCombo{k, alt}, ShortcutAction::open);
    QCOMPARE(launcher.layersMade, 1);
    QVERIFY(launcher.keys);
    const quint32 capture = launcher.keys->holder(space, ctrlAlt);
    const quint32 open = launcher.keys->holder(k, alt);
    const quint32 justGo = launcher.keys->holder(j, alt);
    QVERIFY(capture != 0);
    QVERIFY(capture < open && open < justGo);
    QCOMPARE(launcher.keys->grabs.size(), 3);
    QVERIFY(launcher.model().hotKeyFailures().isEmpty());

    // The bound action reaches the model from the event loop.
    QVERIFY(launcher.model().phase() == Phase::idle);
    QVERIFY(launcher.keys->press(j, alt));
    QVERIFY(launcher.model().phase() == Phase::idle);
    QTRY_VERIFY(launcher.model().phase() == Phase::focus);
}

void TestHotKey::refusedActionsAreReported_data()
{
    QTest::addColumn<QList<ShortcutAction>>("refused");
    QTest::addColumn<QList<ShortcutAction>>("failures");
    QTest::newRow("none") << QList<ShortcutAction>() << QList<ShortcutAction>();
    QTest::newRow("jar") << QList<ShortcutAction>{ShortcutAction::jar} << QList<ShortcutAction>{ShortcutAction::jar};
    QTest::newRow("both")
        << QList<ShortcutAction>{ShortcutAction::jar, ShortcutAction::capture}
        << QList<ShortcutAction>{ShortcutAction::capture, ShortcutAction::jar};
}

void TestHotKey::refusedActionsAreReported()
{
    QFETCH(QList<ShortcutAction>, refused);
    QFETCH(QList<ShortcutAction>, failures);
    const QMap<ShortcutAction, KeyCombo> combos{
        {ShortcutAction::capture, KeyCombo{space, ctrlAlt}}, {ShortcutAction::jar, KeyCombo{j, alt}}};
    KeyLauncher launcher;
    for (const ShortcutAction action : refused)
        launcher.refusals.append({combos.value(action).keyCode, combos.value(action).modifiers});
    launcher.delegate().applicationDidFinishLaunching();
    launcher.model().settings().setShortcut(combos.value(ShortcutAction::jar), ShortcutAction::jar);
    QCOMPARE(names(launcher.model().hotKeyFailures()), names(failures));
    // What was granted still works.
    if (!refused.contains(ShortcutAction::capture))
        QVERIFY(launcher.keys->holder(space, ctrlAlt) != 0);

    // A new map replaces the list: nothing bound, nothing failed.
    launcher.model().settings().setShortcuts({});
    QVERIFY(launcher.model().hotKeyFailures().isEmpty());
    QVERIFY(launcher.keys->grabs.isEmpty());
}

void TestHotKey::nothingFiresWhileRecording()
{
    KeyLauncher launcher;
    launcher.refusals.append({k, alt});
    launcher.delegate().applicationDidFinishLaunching();
    AppModel &model = launcher.model();
    model.settings().setShortcut(KeyCombo{j, alt}, ShortcutAction::justGo);
    model.settings().setShortcut(KeyCombo{k, alt}, ShortcutAction::jar);
    QCOMPARE(names(model.hotKeyFailures()), QStringList(names(QList<ShortcutAction>{ShortcutAction::jar})));

    model.setRecordingShortcut(true);
    QVERIFY(launcher.keys->grabs.isEmpty());
    // Nothing holds the key: the press reaches nothing, and nothing is left to run.
    QVERIFY(!launcher.keys->press(j, alt));
    QCoreApplication::processEvents();
    QVERIFY(model.phase() == Phase::idle);
    // The list the recorder shows stays as it was.
    QCOMPARE(names(model.hotKeyFailures()), QStringList(names(QList<ShortcutAction>{ShortcutAction::jar})));

    // A refused combination recorded meanwhile is listed the moment recording ends.
    model.settings().setShortcut(KeyCombo{k, alt}, ShortcutAction::today);
    model.settings().setShortcut(KeyCombo{space, 0x1100}, ShortcutAction::jar);
    QCOMPARE(names(model.hotKeyFailures()), QStringList(names(QList<ShortcutAction>{ShortcutAction::jar})));
    model.setRecordingShortcut(false);
    QCOMPARE(names(model.hotKeyFailures()), QStringList(names(QList<ShortcutAction>{ShortcutAction::today})));
    QVERIFY(launcher.keys->press(j, alt));
    QTRY_VERIFY(model.phase() == Phase::focus);
}

void TestHotKey::aFailedHandlerIsReportedForEveryActionUntilItWorks()
{
    KeyLauncher launcher;
    launcher.installWorks = false;
    launcher.delegate().applicationDidFinishLaunching();
    AppModel &model = launcher.model();
    model.settings().setShortcut(KeyCombo{j, alt}, ShortcutAction::stop);
    // Never reported as working: every bound action is listed.
    QCOMPARE(names(model.hotKeyFailures()), names(QList<ShortcutAction>{ShortcutAction::capture, ShortcutAction::stop}));
    QVERIFY(launcher.keys->grabs.isEmpty());

    // Tried again at the next registration.
    launcher.keys->installWorks = true;
    model.settings().setShortcut(KeyCombo{k, alt}, ShortcutAction::jar);
    QVERIFY(model.hotKeyFailures().isEmpty());
    QCOMPARE(launcher.keys->grabs.size(), 3);
    QCOMPARE(launcher.layersMade, 1);
}

void TestHotKey::withoutAKeyLayerEverythingFails()
{
    Launcher launcher;
    launcher.delegate().applicationDidFinishLaunching();
    AppModel &model = *launcher.delegate().model();
    QCOMPARE(names(model.hotKeyFailures()), QStringList(names(QList<ShortcutAction>{ShortcutAction::capture})));
    model.settings().setShortcuts({});
    QVERIFY(model.hotKeyFailures().isEmpty());
}

// Ctrl+Alt+Z is taken only while a card is up, and a press gives that card the keyboard.
void TestHotKey::theCardKeyIsHeldWhileACardIsUp()
{
    KeyLauncher launcher;
    launcher.delegate().applicationDidFinishLaunching();
    AppModel &model = launcher.model();
    QCOMPARE(cardKey(), (KeyCombo { z, ctrlAlt }));
    QCOMPARE(launcher.keys->holder(z, ctrlAlt), 0u);

    model.showNudge(NudgeKind::stuck(20));
    QVERIFY(launcher.keys->holder(z, ctrlAlt) != 0);
    FloatingPanel *card = launcher.delegate().panels()->panel(PanelCoordinator::Which::nudge);
    QVERIFY(!card->hasKeyboard());
    QVERIFY(launcher.keys->press(z, ctrlAlt));
    QTRY_VERIFY(card->hasKeyboard());
    QVERIFY(QApplication::focusWidget() && card->isAncestorOf(QApplication::focusWidget()));

    // Not while a shortcut is being recorded: the recorder needs the keys.
    model.setRecordingShortcut(true);
    QCOMPARE(launcher.keys->holder(z, ctrlAlt), 0u);
    model.setRecordingShortcut(false);
    QVERIFY(launcher.keys->holder(z, ctrlAlt) != 0);

    // The card gone, the combo is given back to the other programs.
    model.dismissNudge();
    QTRY_VERIFY(!card->isVisible());
    QCOMPARE(launcher.keys->holder(z, ctrlAlt), 0u);
    // The map's own keys stay.
    QVERIFY(launcher.keys->holder(space, ctrlAlt) != 0);
}

void TestHotKey::theMapKeepsTheCardKeysCombo()
{
    KeyLauncher launcher;
    launcher.delegate().applicationDidFinishLaunching();
    AppModel &model = launcher.model();
    model.settings().setShortcut(KeyCombo { z, ctrlAlt }, ShortcutAction::jar);
    const quint32 jar = launcher.keys->holder(z, ctrlAlt);
    QVERIFY(jar != 0);
    model.showNudge(NudgeKind::stuck(20));
    QCOMPARE(launcher.keys->holder(z, ctrlAlt), jar);
    QVERIFY(model.hotKeyFailures().isEmpty());
    // Unbound again, the combo goes to the card up.
    model.settings().setShortcut(std::nullopt, ShortcutAction::jar);
    QVERIFY(launcher.keys->holder(z, ctrlAlt) != 0);
}

QTEST_MAIN(TestHotKey)
#include "TestHotKey.moc"
