/*
 * Pictures the focus screen with a browser in front, once when the browser still needs consent and
 * once when reading it calls for a restart. Each shot first puts the browser's condition on the
 * model, then a shared helper adds a running session and the front window and builds the screen.
 * The screen is finally wrapped in a card of the popover's width. The browser id must be the same
 * in the condition and in the front window, since the two are set separately.
 */
#include "snapshots/Shots.h"

#include "companion/views/Palette.h"
#include "companion/views/PanelChrome.h"
#include "popover/BreakView.h"
#include "popover/CompleteView.h"
#include "popover/FocusView.h"
#include "snapshots/StagedModel.h"
#include "storage/SettingsStore.h"

#include <QVBoxLayout>

namespace {

// A screen on the popover's ground, as wide as the popover.
std::unique_ptr<QWidget> inPopover(QWidget *screen, const QColor &ground = Palette::paper())
{
    // The card takes over the screen, which may arrive without a parent. Zero margins let the
    // screen fill the whole width of 340.
    auto chrome = std::make_unique<PanelChrome>(ground, 16);
    chrome->setFixedWidth(340);
    auto *layout = new QVBoxLayout(chrome.get());
    layout->setContentsMargins(0, 0, 0, 0);
    screen->setParent(chrome.get());
    layout->addWidget(screen);
    return chrome;
}

// A positive count gives a moment in the past.
QDateTime secondsAgo(StagedModel &staged, qint64 seconds)
{
    return staged.clock().now().addSecs(-seconds);
}

// A focus session with a browser in front, for the row about reading its tabs.
std::unique_ptr<QWidget> focusOnBrowser(StagedModel &staged, const QString &appId, const QString &appName)
{
    // Session, phase and front window are all in place before the FocusView is made on the last
    // line, so it starts out on a finished state.
    AppModel &model = staged.model();
    FocusSession session;
    session.id = QUuid::createUuid();
    session.task = QStringLiteral("Read the grant guidelines");
    session.minutes = 25;
    // Seven minutes into a session of 25. With 400 seconds counted as focused out of 420 passed,
    // 20 are left unfocused.
    session.startedAt = secondsAgo(staged, 420);
    session.focusedSeconds = 400;
    session.kind = TaskKind::deep;
    session.statusSeed = 2;
    // The model's time is taken from the same clock as the start above; with the system's time the
    // session's age would depend on when the picture is made.
    model.setNow(staged.clock().now());
    model.setSession(session);
    model.setPhase(Phase::focus);
    ActivitySnapshot front;
    // The id says which program is in front, while the name is the readable form; the caller
    // passes both as a pair.
    front.bundleID = appId;
    front.appName = appName;
    front.windowTitle = QStringLiteral("Guidelines for applicants");
    model.setContext(front);
    return inPopover(new FocusView(model));
}

} // namespace

QList<Shot> SessionShots::shots()
{
    return {
        { QStringLiteral("31b-focus-browser-consent"),
            [](StagedModel &staged) {
                // Same id as the front window gets on the next line; a different one would
                // describe a browser that is not in front.
                staged.model().setBrowserNeedingConsent(QStringLiteral("firefox-esr"));
                return focusOnBrowser(staged, QStringLiteral("firefox-esr"), QStringLiteral("Firefox ESR"));
            } },
        { QStringLiteral("31c-focus-browser-restart"),
            [](StagedModel &staged) {
                // The trouble carries its browser's id along with its kind, so the id again has to
                // match the one passed below.
                staged.model().setBrowserTrouble(
                    ReadingTrouble { QStringLiteral("chromium"), ReadingTrouble::Kind::restart });
                return focusOnBrowser(staged, QStringLiteral("chromium"), QStringLiteral("Chromium"));
            } },
    };
}
