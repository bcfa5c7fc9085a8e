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
    auto chrome = std::make_unique<PanelChrome>(ground, 16);
    chrome->setFixedWidth(340);
    auto *layout = new QVBoxLayout(chrome.get());
    layout->setContentsMargins(0, 0, 0, 0);
    screen->setParent(chrome.get());
    layout->addWidget(screen);
    return chrome;
}

QDateTime secondsAgo(StagedModel &staged, qint64 seconds)
{
    return staged.clock().now().addSecs(-seconds);
}

// A focus session with a browser in front, for the row about reading its tabs.
std::unique_ptr<QWidget> focusOnBrowser(StagedModel &staged, const QString &appId, const QString &appName)
{
    AppModel &model = staged.model();
    FocusSession session;
    session.id = QUuid::createUuid();
    session.task = QStringLiteral("Read the grant guidelines");
    session.minutes = 25;
    session.startedAt = secondsAgo(staged, 420);
    session.focusedSeconds = 400;
    session.kind = TaskKind::deep;
    session.statusSeed = 2;
    model.setNow(staged.clock().now());
    model.setSession(session);
    model.setPhase(Phase::focus);
    ActivitySnapshot front;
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
        { QStringLiteral("31-focus-step-allowed"),
            [](StagedModel &staged) {
                AppModel &model = staged.model();
                FocusSession session;
                session.id = QUuid::createUuid();
                session.task = QStringLiteral("Fix the budget calculation bug");
                session.minutes = 45;
                session.startedAt = secondsAgo(staged, 600);
                session.focusedSeconds = 580;
                session.step = QStringLiteral("Reproduce it with the March numbers");
                session.kind = TaskKind::deep;
                session.statusSeed = 1;
                model.setNow(staged.clock().now());
                model.setSession(session);
                model.setPhase(Phase::focus);
                ActivitySnapshot front;
                front.bundleID = QStringLiteral("code");
                front.appName = QStringLiteral("Code");
                front.documentPath = QStringLiteral("/home/sam/budget/calc.py");
                model.setContext(front);
                AllowedWindow window;
                window.id = QUuid::createUuid();
                window.target = QStringLiteral("domain:youtube.com");
                window.label = QStringLiteral("YouTube");
                window.start = 9 * 60 + 30;
                window.end = 10 * 60 + 30;
                model.setAllowedNow(window);
                return inPopover(new FocusView(model));
            } },
        { QStringLiteral("31b-focus-browser-consent"),
            [](StagedModel &staged) {
                staged.model().setBrowserNeedingConsent(QStringLiteral("firefox-esr"));
                return focusOnBrowser(staged, QStringLiteral("firefox-esr"), QStringLiteral("Firefox ESR"));
            } },
        { QStringLiteral("31c-focus-browser-restart"),
            [](StagedModel &staged) {
                staged.model().setBrowserTrouble(
                    ReadingTrouble { QStringLiteral("chromium"), ReadingTrouble::Kind::restart });
                return focusOnBrowser(staged, QStringLiteral("chromium"), QStringLiteral("Chromium"));
            } },
        { QStringLiteral("32-done-wrapup-unnamed"),
            [](StagedModel &staged) {
                AppModel &model = staged.model();
                CompletedSession done;
                done.minutes = 38;
                done.focusedSeconds = 2100;
                done.caught = 1;
                done.origin = SessionOrigin::justGo;
                done.contexts = { { QStringLiteral("Xcode"), 1500 }, { QStringLiteral("GitHub"), 420 },
                    { QStringLiteral("Slack"), 60 } };
                done.endedEarly = true;
                model.setNow(staged.clock().now());
                model.setLastCompleted(done);
                model.setPhase(Phase::complete);
                return inPopover(new CompleteView(model));
            } },
        { QStringLiteral("33-done-wrapup-breadcrumb"),
            [](StagedModel &staged) {
                AppModel &model = staged.model();
                staged.settings().setStoredBreadcrumbs(true);
                CompletedSession done;
                done.task = QStringLiteral("Fix the budget calculation bug");
                done.minutes = 45;
                done.focusedSeconds = 2500;
                done.caught = 2;
                model.setNow(staged.clock().now());
                model.setLastCompleted(done);
                model.setPhase(Phase::complete);
                return inPopover(new CompleteView(model));
            } },
        { QStringLiteral("35-break-coach"),
            [](StagedModel &staged) {
                AppModel &model = staged.model();
                staged.settings().setStoredBreakCoach(true);
                BreakSession rest;
                rest.startedAt = secondsAgo(staged, 300);
                rest.length = 600;
                rest.screenSeconds = 240;
                rest.screenLabel = QStringLiteral("YouTube");
                model.setNow(staged.clock().now());
                model.setRest(rest);
                model.setPhase(Phase::rest);
                return inPopover(new BreakView(model), Palette::coolPaper());
            } },
    };
}
