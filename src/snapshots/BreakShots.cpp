/*
 * Stages the cards around a break: two reminders, the end of a break with and without screen time,
 * and a finished session. Every shot goes through still(), which stops motion and sets the model's
 * time to the staged clock, then puts the state and the matching prompt into the model before it
 * creates the card. breakRunning() holds the state that both break-over cards share.
 */
#include "snapshots/Shots.h"

#include "engine/AppModel.h"
#include "panels/BreakOverCard.h"
#include "panels/BreakReminderCard.h"
#include "panels/SessionDoneCard.h"
#include "snapshots/StagedModel.h"
#include "storage/SettingsStore.h"

namespace {

const QString stagedTask = QStringLiteral("Fix the budget calculation bug");

// Stills: the eyes show their mood at once rather than on the way there.
AppModel &still(StagedModel &staged)
{
    AppModel &model = staged.model();
    model.setReduceMotion(true);
    model.setNow(staged.clock().now());
    return model;
}

std::unique_ptr<QWidget> reminder(StagedModel &staged, int level, int minutes)
{
    AppModel &model = still(staged);
    // The prompt in the model and the card get the same level and minutes, so the two can't
    // disagree.
    model.presentBreakPrompt(BreakPrompt::reminder(level, minutes));
    return std::make_unique<BreakReminderCard>(model, level, minutes);
}

// Ten minutes into a break after a session on the staged task; the break is just over.
AppModel &breakRunning(StagedModel &staged)
{
    AppModel &model = still(staged);
    model.setLastTask(LastTask { stagedTask, 25 });
    BreakSession rest;
    // Started 600 seconds ago with a length of 600, the break has exactly 0 seconds left, and it
    // is marked as already announced.
    rest.startedAt = staged.clock().now().addSecs(-600);
    rest.length = 600;
    rest.announcedOver = true;
    model.setRest(rest);
    model.setPhase(Phase::rest);
    model.presentBreakPrompt(BreakPrompt::breakOver());
    return model;
}

} // namespace

QList<Shot> BreakShots::shots()
{
    return {
        { QStringLiteral("10-break-reminder"), [](StagedModel &staged) { return reminder(staged, 0, 50); } },
        { QStringLiteral("11-break-reminder-stop"), [](StagedModel &staged) { return reminder(staged, 3, 70); } },
        { QStringLiteral("12-break-over"),
            [](StagedModel &staged) -> std::unique_ptr<QWidget> {
                return std::make_unique<BreakOverCard>(breakRunning(staged));
            } },
        { QStringLiteral("14-session-done-card"),
            [](StagedModel &staged) -> std::unique_ptr<QWidget> {
                AppModel &model = still(staged);
                CompletedSession done;
                done.task = stagedTask;
                // 25 minutes are 1500 seconds, of which 1380, or 23 minutes, were focused.
                done.minutes = 25;
                done.focusedSeconds = 1380;
                done.caught = 2;
                model.setLastCompleted(done);
                model.setLastTask(LastTask { stagedTask, 25 });
                model.setPhase(Phase::complete);
                model.presentBreakPrompt(BreakPrompt::sessionDone());
                return std::make_unique<SessionDoneCard>(model);
            } },
        { QStringLiteral("36-break-over-verdict"),
            [](StagedModel &staged) -> std::unique_ptr<QWidget> {
                staged.settings().setStoredBreakCoach(true);
                AppModel &model = breakRunning(staged);
                // rest() is only dereferenced because breakRunning() has just set it. The copy is
                // changed and stored back, now with 240 of the break's 600 seconds spent on a
                // screen.
                BreakSession rest = *model.rest();
                rest.screenSeconds = 240;
                rest.screenLabel = QStringLiteral("YouTube");
                model.setRest(rest);
                return std::make_unique<BreakOverCard>(model);
            } },
    };
}
