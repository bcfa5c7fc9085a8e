// The workday routine, the nudges, quick capture, the allowed times, three settings panes and
// the onboarding's mode step.

#include "snapshots/StagedRun.h"

#include "engine/AppModel.h"
#include "sensing/WorkSchedule.h"
#include "sensing/WorkdayEngine.h"
#include "settings/CoachingPane.h"
#include "settings/StartingPane.h"
#include "settings/WorkdayPane.h"
#include "snapshots/ShotViews.h"
#include "storage/SettingsStore.h"

#include <QRandomGenerator>

#include <QSize>
#include <QUuid>
#include <algorithm>

namespace {

// One guess serves both the idle screen and the offer nudge, so the two shots name the same task.
TaskGuess editorGuess()
{
    TaskGuess guess;
    guess.task = QStringLiteral("ZU! in VS Code");
    return guess;
}

// Carries the same site key as the allowed window set in workdayRoutine, so the Caught card's
// distraction and that slot speak of one site.
Relevance onReddit()
{
    return Relevance::distracting(QStringLiteral("Reddit"), StagedRun::siteKey);
}

// Gives 0 to 999, since bounded leaves out its upper limit, and differs from run to run.
int randomSeed()
{
    return int(QRandomGenerator::global()->bounded(1000));
}

} // namespace

// Takes one model through idle, focus, done and break, then the plan, patterns and today screens,
// shooting after each change. What a step sets stays for the next ones until it is overwritten or
// cleared, so moving a shot can change what it shows. The allowed window is left in the settings
// for captureAndPanes.
void StagedSteps::workdayRoutine(StagedRun &run)
{
    AppModel &model = run.model();
    SettingsStore &settings = run.settings();
    const QDateTime &t = run.start();

    // Every routine feature on, Reddit allowed half an hour from T, and a working day that never
    // ends, so the routine screens (and the Caught card's "later" note) show whatever the hour of
    // the run. Only a run in the day's last two minutes finds no later slot.
    settings.apply(UsagePreset::coach);
    settings.setStoredAllowedWindowsOn(true);
    // Counted in minutes since midnight. At 10:00 this gives 630, so the slot runs from 630 to
    // 660. At 23:50 the sum of 1460 is cut to 1438 and the end to 1439, so the start stays below
    // the end and both stay within the day.
    const int allowedStart = std::min(WorkSchedule::minuteOfDay(t) + 30, 1438);
    settings.setAllowedWindows({ AllowedWindow { QUuid::createUuid(), StagedRun::siteKey, QStringLiteral("Reddit"),
        allowedStart, std::min(allowedStart + 30, 1439) } });
    settings.setWorkDays({ 1, 2, 3, 4, 5, 6, 7 });
    settings.setWorkStart(0);
    settings.setWorkEnd(1439);
    Snapshotter::seedRoutine(model);
    model.setPhase(Phase::idle);
    model.setRoute(Route::main);
    model.setGuess(editorGuess());
    model.setDraftKind(TaskKind::deep);
    run.shoot(QStringLiteral("30-idle-everything"), ShotViews::popover(run.staged()));

    // The guess and the draft kind were set for the idle shot; they are cleared so they don't
    // linger into the session.
    model.setGuess(std::nullopt);
    model.setDraftKind(std::nullopt);
    FocusSession session = StagedRun::session(StagedRun::budgetTask, 45, t.addSecs(-600), 580);
    session.step = QStringLiteral("Reproduce it with the March numbers");
    session.kind = TaskKind::deep;
    model.setSession(session);
    model.setPhase(Phase::focus);
    model.setDriftLevel(DriftLevel::focused);
    model.setRelevance(Relevance::neutral());
    const QList<AllowedWindow> allowed = settings.allowedWindows();
    // The slot lies ahead of T, so it is put into the model by hand to have it count as allowed
    // now. Calling first() on an empty list is not permitted, hence the check.
    model.setAllowedNow(allowed.isEmpty() ? std::nullopt : std::optional<AllowedWindow>(allowed.first()));
    run.shoot(QStringLiteral("31-focus-step-allowed"), ShotViews::popover(run.staged()));

    model.setAllowedNow(std::nullopt);
    model.setPhase(Phase::complete);
    CompletedSession unnamed = StagedRun::completed(QString(), 38, 2100, 1);
    unnamed.origin = SessionOrigin::justGo;
    unnamed.contexts
        = { { QStringLiteral("VS Code"), 1500 }, { QStringLiteral("GitHub"), 420 }, { QStringLiteral("Slack"), 60 } };
    unnamed.endedEarly = true;
    model.setLastCompleted(unnamed);
    model.setWrapUpSaved(false);
    run.shoot(QStringLiteral("32-done-wrapup-unnamed"), ShotViews::popover(run.staged()));

    // Only the completed session changes: the phase and the unsaved wrap-up carry over from the
    // shot before, and shot 34 is taken in the same state.
    model.setLastCompleted(StagedRun::completed(StagedRun::budgetTask, 45, 2500, 2));
    run.shoot(QStringLiteral("33-done-wrapup-breadcrumb"), ShotViews::popover(run.staged()));

    run.shoot(QStringLiteral("34-session-done-card-wrapup"), ShotViews::sessionDone(run.staged()));

    model.setPhase(Phase::rest);
    model.setSession(std::nullopt);
    BreakSession rest;
    // Started 300 seconds before T with a length of 600, the break is half over at T, and the 240
    // screen seconds fit inside the 300 gone by.
    rest.startedAt = t.addSecs(-300);
    rest.length = 600;
    rest.screenSeconds = 240;
    rest.screenLabel = QStringLiteral("YouTube");
    rest.suggestionSeed = randomSeed();
    model.setRest(rest);
    run.shoot(QStringLiteral("35-break-coach"), ShotViews::popover(run.staged()));

    run.shoot(QStringLiteral("36-break-over-verdict"), ShotViews::breakOver(run.staged()));

    model.setPhase(Phase::idle);
    model.setRoute(Route::plan);
    run.shoot(QStringLiteral("37-plan"), ShotViews::popover(run.staged()));

    model.setRoute(Route::patterns);
    run.shoot(QStringLiteral("38-patterns"), ShotViews::popover(run.staged()));

    model.setRoute(Route::today);
    run.shoot(QStringLiteral("39-today-extras"), ShotViews::popover(run.staged()));
    model.setRoute(Route::main);
}

void StagedSteps::nudges(StagedRun &run)
{
    AppModel &model = run.model();
    SettingsStore &settings = run.settings();
    const QDateTime &t = run.start();
    // Must be set before the first show, which reads it back for the morning card.
    settings.setTomorrowFirst(QStringLiteral("Finish the pricing table"));

    // Each nudge the way the model puts one up: the kind, when it came, and only the morning
    // card carries a text (the first task the user left for today).
    const auto show = [&](const QString &name, const NudgeKind &kind) {
        model.setShownNudge(kind);
        model.setNudgeShownAt(t);
        // The empty text for the other kinds also wipes what the morning card left in the model.
        model.setNudgeText(kind.kind == NudgeKind::Kind::morning ? settings.tomorrowFirst() : QString());
        run.shoot(name, ShotViews::nudge(run.staged()));
    };
    show(QStringLiteral("40-nudge-morning"), NudgeKind::morning());
    show(QStringLiteral("41-nudge-offer"), NudgeKind::offer(editorGuess()));
    show(QStringLiteral("42-nudge-drift"), NudgeKind::driftCheck(QStringLiteral("Reddit")));
    show(QStringLiteral("43-nudge-end-of-day"), NudgeKind::endOfDay());
    show(QStringLiteral("44-nudge-check-in"), NudgeKind::checkIn(QStringLiteral("ZU! in VS Code"), 30));
    show(QStringLiteral("45-nudge-stuck"), NudgeKind::stuck(6));
    show(QStringLiteral("46-nudge-jar"), NudgeKind::jarAtBreak(4));
    show(QStringLiteral("47-nudge-calendar"),
        NudgeKind::calendarStarted(QStringLiteral("Deep work: pricing page"), t.addSecs(5400)));
}

// Runs after workdayRoutine, whose allowed window shot 49 depends on. The relevance has to be set
// before that card is built.
void StagedSteps::captureAndPanes(StagedRun &run)
{
    AppModel &model = run.model();
    SettingsStore &settings = run.settings();

    run.shoot(QStringLiteral("48-quick-capture-start"), ShotViews::capture(run.staged(), QString(), false, true));

    // The slot for Reddit set with the routine still stands and lies ahead, so the card offers it.
    model.setRelevance(onReddit());
    run.shoot(
        QStringLiteral("49-caught-allowed-later"), ShotViews::intervention(run.staged(), InterventionKind::caught));

    run.shoot(QStringLiteral("50-settings-starting"),
        ShotViews::paneForm(run.staged(), new StartingPane(settings), QSize(620, 900)));
    run.shoot(QStringLiteral("51-settings-workday"),
        ShotViews::paneForm(run.staged(), new WorkdayPane(model), QSize(620, 1300)));
    run.shoot(QStringLiteral("52-settings-coaching"),
        ShotViews::paneForm(run.staged(), new CoachingPane(settings), QSize(620, 1000)));

    // Applied only once the panes are shot, because it changes the settings they are built from.
    settings.apply(UsagePreset::workday);
    run.shoot(QStringLiteral("53-onboarding-mode"), ShotViews::onboarding(run.staged(), 3));
}
