#include "X11TestSupport.h"

#include "app/AppDelegate.h"
#include "app/HotKey.h"
#include "app/Launcher.h"
#include "engine/AppModel.h"
#include "platform/GlobalHotKeys.h"
#include "storage/SettingsStore.h"

#include <xcb/xcb.h>

Q_DECLARE_METATYPE(KeyCombo)

// Global hot keys against a real X server: the bound action runs while another program's window
// is in front, a combination another client holds is reported, and a changed map gives its old
// keys back.
class TestX11HotKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void aPressAnywhereCarriesOutTheAction_data();
    void aPressAnywhereCarriesOutTheAction();
    void aHeldComboFiresOnce();
    void aComboHeldElsewhereIsAFailure();
    void aChangedMapGivesTheOldKeysBack();
    void waylandRefusesEverything();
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

// X key codes of a US keyboard, and the core modifier bits of Xvfb's default keymap.
constexpr quint8 xJ = 44, xK = 45, xU = 30, xY = 29;
constexpr quint16 control = XCB_MOD_MASK_CONTROL, mod1 = XCB_MOD_MASK_1, shift = XCB_MOD_MASK_SHIFT;

// Another X client, which takes keys for itself as a desktop's own shortcut daemon would.
class OtherClient
{
public:
    OtherClient()
        : m_c(xcb_connect(nullptr, nullptr))
    { }
    ~OtherClient() { xcb_disconnect(m_c); }

    // Whether the server let it take the combination on the root window.
    bool grab(quint8 key, quint16 state)
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        xcb_generic_error_t *error = xcb_request_check(
            m_c, xcb_grab_key_checked(m_c, 1, root, state, key, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return error == nullptr;
    }

private:
    xcb_connection_t *m_c;
};

// Whether Num Lock is on now: its modifier in the pointer's state (Mod2 on Xvfb's keymap).
bool numLockOn()
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_query_pointer_reply_t *reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
    const bool on = reply && (reply->mask & XCB_MOD_MASK_2);
    std::free(reply);
    xcb_disconnect(c);
    return on;
}

struct XLauncher : Launcher
{
    XLauncher()
    {
        launch.makeHotKeys = [] { return GlobalHotKeys::create(); };
    }
    AppModel &model() { return *delegate().model(); }
};

} // namespace

void TestX11HotKeys::initTestCase()
{
    if (!X11Test::skipReason().isEmpty())
        QSKIP(X11Test::skipReason().constData());
}

void TestX11HotKeys::cleanup()
{
    // Num Lock goes off again however a test ended, so that the next one starts as usual.
    if (numLockOn()) {
        X11Test::xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")});
        QTRY_VERIFY(!numLockOn());
    }
}

void TestX11HotKeys::aPressAnywhereCarriesOutTheAction_data()
{
    QTest::addColumn<KeyCombo>("combo");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("numLock");
    QTest::newRow("Ctrl+Alt+J") << KeyCombo{38, 0x900} << "ctrl+alt+j" << false;
    QTest::newRow("with Num Lock on") << KeyCombo{38, 0x900} << "ctrl+alt+j" << true;
    QTest::newRow("Super+Shift+K") << KeyCombo{40, 0x1200} << "super+shift+k" << false;
    QTest::newRow("F8 alone") << KeyCombo{100, 0} << "F8" << false;
}

void TestX11HotKeys::aPressAnywhereCarriesOutTheAction()
{
    QFETCH(KeyCombo, combo);
    QFETCH(QString, keys);
    QFETCH(bool, numLock);
    X11Test::TestWindow window;
    QVERIFY(window.open(QStringLiteral("Editor"), QStringLiteral("zytest-editor"), QStringLiteral("Editor")));
    QVERIFY(X11Test::activate(window.id));

    XLauncher launcher;
    QVERIFY(launcher.delegate().applicationDidFinishLaunching() == AppDelegate::Outcome::running);
    AppModel &model = launcher.model();
    model.settings().setShortcut(combo, ShortcutAction::justGo);
    QVERIFY(model.hotKeyFailures().isEmpty());

    if (numLock)
        QVERIFY(X11Test::xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")}));
    QVERIFY(model.phase() == Phase::idle);
    QVERIFY(X11Test::xdotool({QStringLiteral("key"), keys}));
    QTRY_VERIFY(model.phase() == Phase::focus);
}

void TestX11HotKeys::aHeldComboFiresOnce()
{
    auto keys = GlobalHotKeys::create();
    QVERIFY(keys->installHandler());
    int fired = 0;
    auto key = HotKey::create(*keys, 38, 0x900, [&] { ++fired; });
    QVERIFY(key);
    // Held past the server's repeat delay, the key repeats; "open" would flicker with each.
    QVERIFY(X11Test::xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+alt+j")}));
    QTest::qWait(1200);
    QVERIFY(X11Test::xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+alt+j")}));
    QTRY_COMPARE(fired, 1);
    QTest::qWait(100);
    QCOMPARE(fired, 1);
    // A new press is a new one.
    QVERIFY(X11Test::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+j")}));
    QTRY_COMPARE(fired, 2);
}

void TestX11HotKeys::aComboHeldElsewhereIsAFailure()
{
    OtherClient other;
    QVERIFY(other.grab(xK, control | mod1));

    XLauncher launcher;
    launcher.delegate().applicationDidFinishLaunching();
    AppModel &model = launcher.model();
    model.settings().setShortcut(KeyCombo{40, 0x900}, ShortcutAction::jar);
    QCOMPARE(names(model.hotKeyFailures()), QStringList(names(QList<ShortcutAction>{ShortcutAction::jar})));
    // The capture default beside it is held all the same.
    QVERIFY(!OtherClient().grab(65, control | mod1));
    // Nothing half-held: the Caps Lock variant, granted before the refusal, was given back.
    QVERIFY(OtherClient().grab(xK, control | mod1 | XCB_MOD_MASK_LOCK));
}

void TestX11HotKeys::aChangedMapGivesTheOldKeysBack()
{
    XLauncher launcher;
    launcher.delegate().applicationDidFinishLaunching();
    AppModel &model = launcher.model();
    model.settings().setShortcut(KeyCombo{32, 0x300}, ShortcutAction::jar); // Ctrl+Shift+U
    QVERIFY(model.hotKeyFailures().isEmpty());
    QVERIFY(!OtherClient().grab(xU, control | shift));

    model.settings().setShortcut(KeyCombo{16, 0x300}, ShortcutAction::jar); // Ctrl+Shift+Y
    QVERIFY(model.hotKeyFailures().isEmpty());
    QVERIFY(OtherClient().grab(xU, control | shift));
    QVERIFY(!OtherClient().grab(xY, control | shift));

    // Recording holds nothing, so the recorder gets every key.
    model.setRecordingShortcut(true);
    QVERIFY(OtherClient().grab(xY, control | shift));
    model.setRecordingShortcut(false);
    QVERIFY(!OtherClient().grab(xY, control | shift));
    QVERIFY(model.hotKeyFailures().isEmpty());
    Q_UNUSED(xJ);
}

void TestX11HotKeys::waylandRefusesEverything()
{
    qputenv("XDG_SESSION_TYPE", "wayland");
    XLauncher launcher;
    launcher.delegate().applicationDidFinishLaunching();
    AppModel &model = launcher.model();
    model.settings().setShortcut(KeyCombo{38, 0x900}, ShortcutAction::open);
    qunsetenv("XDG_SESSION_TYPE");
    QCOMPARE(names(model.hotKeyFailures()), names(QList<ShortcutAction>{ShortcutAction::capture, ShortcutAction::open}));
    // Not held under the hood either.
    QVERIFY(OtherClient().grab(xJ, control | mod1));
}

int main(int argc, char *argv[])
{
    int status = 0;
    if (X11Test::handOff(argc, argv, &status))
        return status;
    QApplication app(argc, argv);
    TestX11HotKeys test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "TestX11HotKeys.moc"
