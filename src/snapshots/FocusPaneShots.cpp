/*
 * Stages the settings window on its general and focus panes, and the keyword editor by itself. A
 * shot first writes what it needs into the staged settings or the picture's login item, then
 * builds the widget, so the pane starts from that state. Two shots go on working on the built
 * window: one clicks a box, the other scrolls. The login item is shared by the window shots and
 * outlives them, so its state has to be set or cleared by the shots themselves.
 */
#include "snapshots/Shots.h"

#include "app/WindowManager.h"
#include "companion/views/Environment.h"
#include "platform/fake/FakeLoginItem.h"
#include "settings/AppListEditor.h"
#include "settings/FocusPane.h"
#include "settings/GeneralPane.h"
#include "settings/KeywordListEditor.h"
#include "settings/SettingsFacilities.h"
#include "settings/SettingsView.h"
#include "snapshots/PaneShots.h"
#include "snapshots/StagedModel.h"
#include "storage/SettingsStore.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Starting at login as a picture shows it, without looking at the real autostart folder.
FakeLoginItem &pictureLogin()
{
    // One object for the whole run: the settings code is handed its address, so it must not go
    // away with a single shot. What one shot writes here is still there for the next.
    static FakeLoginItem login;
    return login;
}

// The settings window's content on a pane, at the size the window opens at.
std::unique_ptr<QWidget> window(StagedModel &staged, SettingsPane pane, SettingsView **shown = nullptr)
{
    // Set before the window is built, so the pane finds the fake in place when it is constructed.
    SettingsFacilities::setLoginItem(&pictureLogin());
    return PaneShots::window(staged, pane, shown);
}

// Some of everything in the lists, with one application that is not installed.
void stageLists(SettingsStore &settings)
{
    settings.setRelevantApps({ { "org.gnome.TextEditor", "Text Editor" }, { "code", "Visual Studio Code" },
        { "org.gnome.Terminal", "Terminal" } });
    settings.setDistractingApps({ { "org.mozilla.Thunderbird", "Thunderbird" }, { "discord", "Discord" },
        { "com.example.Gone", "Old Game" } });
    settings.setRelevantDomains({ "github.com", "docs.qt.io", "stackoverflow.com" });
    settings.setDistractingDomains({ "youtube.com", "reddit.com", "news.ycombinator.com", "m.youtube.com" });
    settings.setCalendarKeywords({ "Focus", "Deep work", "Heads down" });
}

} // namespace

// Pictures of the general and focus panes and their list editors.
QList<Shot> FocusPaneShots::shots()
{
    return {
        { QStringLiteral("settings-general"),
            [](StagedModel &staged) -> std::unique_ptr<QWidget> {
                // Both fields are set, not just the one shown, because an earlier shot may have
                // left other values in the shared item.
                pictureLogin().enabled = true;
                pictureLogin().failure.reset();
                return window(staged, SettingsPane::general);
            } },
        { QStringLiteral("settings-general-login-refused"),
            [](StagedModel &staged) -> std::unique_ptr<QWidget> {
                pictureLogin().enabled = false;
                // The failure has to be in place before the click below, which is what makes the
                // pane try to switch starting at login on.
                pictureLogin().failure = QStringLiteral("Could not create the folder /home/user/.config/autostart.");
                SettingsView *view = nullptr;
                auto frame = window(staged, SettingsPane::general, &view);
                if (auto *pane = qobject_cast<GeneralPane *>(view->form()))
                    pane->launchAtLogin()->click();
                // Cleared only after the click has used it, so the refusal does not carry over
                // into later shots that share the login item.
                pictureLogin().failure.reset();
                return frame;
            } },
        { QStringLiteral("settings-focus"),
            [](StagedModel &staged) -> std::unique_ptr<QWidget> {
                stageLists(staged.settings());
                return window(staged, SettingsPane::focus);
            } },
        { QStringLiteral("settings-focus-custom-length"),
            [](StagedModel &staged) -> std::unique_ptr<QWidget> {
                // Both values are written before the pane is built, so its controls start out on
                // them.
                staged.settings().setDefaultMinutes(90);
                staged.settings().setSuspiciousDelay(12.7);
                return window(staged, SettingsPane::focus);
            } },
        { QStringLiteral("settings-focus-lists"),
            [](StagedModel &staged) -> std::unique_ptr<QWidget> {
                stageLists(staged.settings());
                SettingsView *view = nullptr;
                auto frame = window(staged, SettingsPane::focus, &view);
                // Scrolled down to the lists, as the user sees them after scrolling: the
                // layouts settle first, then the scroll area can place the lists.
                frame->setAttribute(Qt::WA_DontShowOnScreen);
                // A hidden widget has no settled layout, so the window is shown, with the
                // attribute above keeping it off the real screen. Sending the posted events
                // carries out the queued layout requests at once, without an event loop. Without
                // these steps the position read below would not be the final one.
                frame->show();
                QCoreApplication::sendPostedEvents();
                if (auto *pane = qobject_cast<FocusPane *>(view->form())) {
                    // The form sits inside the scroll area's viewport, so the scroll area is found
                    // by climbing the parents. If there is none the climb ends on null, the cast
                    // gives null as well, and the picture is returned unscrolled.
                    QWidget *up = pane;
                    while (up && !qobject_cast<QScrollArea *>(up))
                        up = up->parentWidget();
                    if (auto *scroll = qobject_cast<QScrollArea *>(up)) {
                        const int top = pane->relevantApps()->mapTo(pane, QPoint(0, 0)).y();
                        // Leaves 40 pixels of the form visible above the list: a list at 600
                        // scrolls to 560. The scroll bar keeps the value within its own range, so
                        // a small or large result needs no check here.
                        scroll->verticalScrollBar()->setValue(top - 40);
                    }
                }
                return frame;
            } },
        { QStringLiteral("settings-word-list"),
            [](StagedModel &staged) -> std::unique_ptr<QWidget> {
                stageLists(staged.settings());
                // Only the frame is held by the smart pointer; the layout and both editors are its
                // children and are deleted with it.
                auto frame = std::make_unique<QWidget>();
                frame->setAutoFillBackground(true);
                frame->setFixedWidth(480);
                auto *layout = new QVBoxLayout(frame.get());
                auto *words = new KeywordListEditor(frame.get());
                words->setWords(staged.settings().calendarKeywords());
                layout->addWidget(words);
                // Given no words, so the picture shows the filled editor with an empty one below
                // it.
                auto *none = new KeywordListEditor(frame.get());
                layout->addWidget(none);
                return frame;
            } },
    };
}
