// The Shortcuts pane on a real X server: capture rebound by pressing the new keys in the
// recorder, then the new keys pressed while another program's window is in front.
#include "X11TestSupport.h"

#include "app/AppDelegate.h"
#include "app/Launcher.h"
#include "app/WindowManager.h"
#include "engine/AppModel.h"
#include "panels/FloatingPanel.h"
#include "panels/PanelCoordinator.h"
#include "platform/GlobalHotKeys.h"
#include "platform/KeyboardLayout.h"
#include "settings/SettingsView.h"
#include "settings/ShortcutRecorder.h"
#include "settings/ShortcutRow.h"
#include "settings/ShortcutsPane.h"
#include "storage/SettingsStore.h"

#include <QLabel>

#include <xcb/xcb.h>

namespace {

// Whether another client could take the combination on the root window now (then let go).
bool freeForOthers(quint8 key, quint16 state)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_generic_error_t *error
        = xcb_request_check(c, xcb_grab_key_checked(c, 1, root, state, key, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    std::free(error);
    xcb_disconnect(c);
    return error == nullptr;
}

constexpr quint8 xSpace = 65;
constexpr quint16 controlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;

} // namespace

class TestX11ShortcutRebind : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!X11Test::skipReason().isEmpty())
            QSKIP(X11Test::skipReason().constData());
    }

    void captureReboundInThePaneFiresFromAnotherWindow()
    {
        Launcher launcher;
        // As the program starts them: key names from the server's keyboard.
        launcher.launch.makeHotKeys = [] {
            KeyCombo::setLayout(KeyboardLayout::create());
            return GlobalHotKeys::create();
        };
        QVERIFY(launcher.delegate().applicationDidFinishLaunching() == AppDelegate::Outcome::running);
        AppModel &model = *launcher.delegate().model();
        QVERIFY(model.settings().shortcuts() == defaultShortcuts());
        QVERIFY(model.hotKeyFailures().isEmpty());
        QVERIFY(!freeForOthers(xSpace, controlAlt));
        FloatingPanel *capturePanel = nullptr;
        auto captureShowing = [&] {
            capturePanel = launcher.delegate().panels()->panel(PanelCoordinator::Which::capture);
            return capturePanel && capturePanel->isVisible();
        };

        // The settings window on the Shortcuts pane, in front with the keyboard.
        model.setSettingsPane(SettingsPane::shortcuts);
        WindowManager::shared().showSettings();
        QWidget *window = WindowManager::shared().settingsWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(X11Test::activate(window->winId()));
        QTRY_VERIFY(window->isActiveWindow());
        auto *pane = qobject_cast<ShortcutsPane *>(WindowManager::shared().settingsView()->form());
        QVERIFY(pane);
        ShortcutRecorder *recorder = pane->row(ShortcutAction::capture)->recorder();
        QCOMPARE(recorder->label(), QStringLiteral("Ctrl+Alt+Space"));

        // Recording gives the keys back to the server, so the presses reach the window.
        QTest::mouseClick(recorder, Qt::LeftButton, {}, recorder->rect().center());
        QVERIFY(recorder->isRecording());
        QVERIFY(freeForOthers(xSpace, controlAlt));
        // Ctrl+W would close the window if it got past the recorder: refused here, recording goes on.
        QVERIFY(X11Test::xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+w") }));
        QTRY_COMPARE(pane->row(ShortcutAction::capture)->subtitle()->text(),
            QStringLiteral("Ctrl+W belongs to other apps. Add Alt, Super or Shift."));
        QVERIFY(window->isVisible());
        QVERIFY(recorder->isRecording());
        QVERIFY(X11Test::xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+j") }));
        QTRY_VERIFY(!recorder->isRecording());
        QVERIFY(model.settings().captureShortcut() == std::optional(KeyCombo { 38, 0x900 }));
        QCOMPARE(recorder->label(), QStringLiteral("Ctrl+Alt+J"));
        QVERIFY(!model.recordingShortcut());
        QVERIFY(model.hotKeyFailures().isEmpty());

        // Another program in front: the old keys do nothing, the new ones bring quick capture.
        X11Test::TestWindow editor;
        QVERIFY(editor.open(QStringLiteral("Editor"), QStringLiteral("zytest-editor"), QStringLiteral("Editor")));
        QVERIFY(X11Test::activate(editor.id));
        QVERIFY(freeForOthers(xSpace, controlAlt));
        QVERIFY(X11Test::xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+space") }));
        QTest::qWait(500);
        QVERIFY(!captureShowing());
        QVERIFY(X11Test::xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+j") }));
        QTRY_VERIFY(captureShowing());
        window->close();
        KeyCombo::setLayout(nullptr);
    }
};

int main(int argc, char *argv[])
{
    int status = 0;
    if (X11Test::handOff(argc, argv, &status))
        return status;
    if (X11Test::skipReason().isEmpty())
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestX11ShortcutRebind test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "TestX11ShortcutRebind.moc"
