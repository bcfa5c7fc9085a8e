#include "snapshots/Shots.h"

#include "app/WindowManager.h"
#include "companion/views/Environment.h"
#include "settings/SettingsView.h"
#include "settings/ShortcutRecorder.h"
#include "settings/ShortcutRow.h"
#include "settings/ShortcutsPane.h"
#include "snapshots/PaneShots.h"
#include "snapshots/StagedModel.h"
#include "storage/SettingsStore.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace {

// The settings window on the Shortcuts pane, at the size it opens at.
std::unique_ptr<QWidget> shortcutsWindow(StagedModel &staged)
{
    return PaneShots::window(staged, SettingsPane::shortcuts);
}

// The whole pane at the width the window gives it, with `stage` run on it once it is built.
std::unique_ptr<QWidget> wholePane(StagedModel &staged, const std::function<void(ShortcutsPane &)> &stage)
{
    auto *pane = new ShortcutsPane(staged.model());
    std::unique_ptr<QWidget> frame = PaneShots::wholeForm(staged, pane);
    stage(*pane);
    return frame;
}

// One key press as the window system hands it over, X key code included.
void press(QWidget *target, int key, quint32 xKey, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent override(QEvent::ShortcutOverride, key, modifiers, xKey, 0, 0);
    QApplication::sendEvent(target, &override);
    QKeyEvent down(QEvent::KeyPress, key, modifiers, xKey, 0, 0);
    QApplication::sendEvent(target, &down);
}

} // namespace

// The pane in the window, a row recording with two modifiers held, a refused combo with its
// reason, and a combo moved from another action beside a hot key the desktop refused.
QList<Shot> ShortcutPaneShots::shots()
{
    return {
        { QStringLiteral("settings-shortcuts"), [](StagedModel &staged) { return shortcutsWindow(staged); } },
        { QStringLiteral("settings-shortcuts-recording"),
            [](StagedModel &staged) {
                return wholePane(staged, [](ShortcutsPane &pane) {
                    ShortcutRecorder *recorder = pane.row(ShortcutAction::justGo)->recorder();
                    recorder->start();
                    // Ctrl and Alt held down so far.
                    QKeyEvent control(QEvent::KeyPress, Qt::Key_Control, {}, 37, 0, 0);
                    QApplication::sendEvent(recorder, &control);
                    QKeyEvent alt(QEvent::KeyPress, Qt::Key_Alt, Qt::ControlModifier, 64, 0, 0);
                    QApplication::sendEvent(recorder, &alt);
                });
            } },
        { QStringLiteral("settings-shortcuts-refused"),
            [](StagedModel &staged) {
                return wholePane(staged, [](ShortcutsPane &pane) {
                    ShortcutRecorder *recorder = pane.row(ShortcutAction::open)->recorder();
                    recorder->start();
                    // Ctrl+Space: Ctrl alone belongs to other programs.
                    press(recorder, Qt::Key_Space, 65, Qt::ControlModifier);
                });
            } },
        { QStringLiteral("settings-shortcuts-moved"),
            [](StagedModel &staged) {
                // Ctrl+Alt+F8 for the jar, which the desktop would not give.
                staged.settings().setShortcut(KeyCombo { 100, 0x900 }, ShortcutAction::jar);
                staged.model().setHotKeyFailures({ ShortcutAction::jar });
                return wholePane(staged, [](ShortcutsPane &pane) {
                    // The capture combo taken over by "Just go".
                    pane.row(ShortcutAction::justGo)->record(KeyCombo { 49, 0x900 });
                });
            } },
    };
}
