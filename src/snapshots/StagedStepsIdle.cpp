// The idle and focus screens, drift and the interventions, breaks, and completion with the
// pages, panels, drawings and settings of the first pass.

#include "snapshots/StagedRun.h"

#include "platform/DesktopEntries.h"
#include "settings/ShortcutsPane.h"
#include "settings/VoicePane.h"
#include "snapshots/CompanionShots.h"
#include "snapshots/ShotViews.h"
#include "storage/SettingsStore.h"

#include <QRandomGenerator>

namespace {

// Looks a drawing up by its exact name and builds only the one that matches. An unknown name gives
// null, which shoot() skips without a message.
std::unique_ptr<QWidget> companionDrawing(const QString &name)
{
    for (const CompanionShots::Shot &shot : CompanionShots::shots()) {
        if (shot.name == name)
            return shot.make();
    }
    return nullptr;
}

// The installed application's entry, to start it again from the restore card; none when the
// machine does not have it.
std::optional<QString> installedEntry(const QString &appId)
{
    DesktopEntries entries;
    // An entry without a path counts as none, so the result, when there is one, is never an empty
    // string.
    if (const auto entry = entries.entry(appId); entry && !entry->path.isEmpty())
        return entry->path;
    return std::nullopt;
}

} // namespace

// The first picture relies on the idle phase and the untouched draft that open() leaves behind.
void StagedSteps::idleAndFocus(StagedRun &run)
{
    AppModel &model = run.model();
    run.shoot(QStringLiteral("01-idle"), ShotViews::popover(run.staged()));

    model.setDraftTask(QStringLiteral("Write the quarterly report"));
    model.setDraftMinutes(35);
    run.shoot(QStringLiteral("01b-idle-custom"), ShotViews::popover(run.staged()));

    // The draft goes back to no task and 25 minutes, so the custom one appears in a single picture
    // and not on later idle screens.
    model.setDraftTask(QString());
    model.setDraftMinutes(25);
    // Begun 61 seconds before start(), so by the clock 1439 of the session's 1500 seconds are
    // still to run.
    model.setSession(StagedRun::session(StagedRun::budgetTask, 25, run.start().addSecs(-61), 58));
    model.setPhase(Phase::focus);
    model.setContext(StagedRun::editorSnapshot());
    run.shoot(QStringLiteral("02-focus"), ShotViews::popover(run.staged()));
}

// Builds on idleAndFocus(): the session, the focus phase and the editor as context are still set
// and are not staged again here.
void StagedSteps::driftAndInterventions(StagedRun &run)
{
    AppModel &model = run.model();
    model.setDriftLevel(DriftLevel::suspicious);
    model.setRelevance(Relevance::distracting(QStringLiteral("Reddit"), StagedRun::siteKey));
    model.setDistractionStreak(45);
    run.shoot(QStringLiteral("03-suspicious"), ShotViews::popover(run.staged()));

    RestorePoint point;
    // The restore point takes the editor snapshot still held as context. Without a context the
    // snapshot would stay empty, and so would the application id looked up next.
    if (model.context())
        point.snapshot = *model.context();
    // The lookup uses the snapshot's id, "code", so whether the restore point has a path depends
    // on the machine the run is made on.
    point.appPath = installedEntry(point.snapshot.bundleID);
    model.setRestorePoint(point);
    // Raised from 45 to 134 before the interventions; all the pictures left in this step are drawn
    // with this value.
    model.setDistractionStreak(134);
    run.shoot(QStringLiteral("04-caught"), ShotViews::intervention(run.staged(), InterventionKind::caught));

    model.setSpokenLine(QStringLiteral("Still scrolling? Congrats, you're officially the reason your goals are dead."));
    run.shoot(QStringLiteral("04b-caught-voice"), ShotViews::intervention(run.staged(), InterventionKind::caught));
    // Cleared again so that the spoken line belongs to 04b alone; the panels after it differ from
    // one another in their kind, not in newly staged state.
    model.setSpokenLine(std::nullopt);

    run.shoot(QStringLiteral("05-explain-yourself"), ShotViews::intervention(run.staged(), InterventionKind::strong));
    run.shoot(QStringLiteral("06-restore"), ShotViews::intervention(run.staged(), InterventionKind::restore));
    run.shoot(QStringLiteral("07-chaos"), ShotViews::intervention(run.staged(), InterventionKind::chaos));
    run.shoot(QStringLiteral("08-hint"), ShotViews::hintBubble(run.staged()));
}

// Leaves the drift scene first: the intervention and the session are removed before the break is
// set, so neither carries over into the break pictures.
void StagedSteps::breaks(StagedRun &run)
{
    AppModel &model = run.model();
    model.setIntervention(std::nullopt);
    model.setPhase(Phase::rest);
    model.setSession(std::nullopt);
    BreakSession rest;
    // The break began 78 seconds before start(), so it is already under way in the picture.
    rest.startedAt = run.start().addSecs(-78);
    rest.length = 600;
    rest.suggestionSeed = int(QRandomGenerator::global()->bounded(1000));
    model.setRest(rest);
    run.shoot(QStringLiteral("09-break"), ShotViews::popover(run.staged()));

    // Level and minutes are passed as arguments, so the two reminders differ without any change to
    // the model between them.
    run.shoot(QStringLiteral("10-break-reminder"), ShotViews::breakReminder(run.staged(), 0, 50));
    run.shoot(QStringLiteral("11-break-reminder-stop"), ShotViews::breakReminder(run.staged(), 3, 70));
    run.shoot(QStringLiteral("12-break-over"), ShotViews::breakOver(run.staged()));
}

void StagedSteps::pagesAndDrawings(StagedRun &run)
{
    AppModel &model = run.model();
    StagedModel &staged = run.staged();
    model.setPhase(Phase::complete);
    // 1380 focused seconds are 23 of the 25 minutes, with 2 catches. The popover and the card
    // after it are both drawn from this one completed session.
    model.setLastCompleted(StagedRun::completed(StagedRun::budgetTask, 25, 1380, 2));
    run.shoot(QStringLiteral("13-done"), ShotViews::popover(staged));
    run.shoot(QStringLiteral("14-session-done-card"), ShotViews::sessionDone(staged));

    // The phase goes back to idle before the pages are opened by route, and the route returns to
    // main afterwards, so later popovers do not open on a page.
    model.setPhase(Phase::idle);
    model.setRoute(Route::later);
    run.shoot(QStringLiteral("15-later"), ShotViews::popover(staged));
    model.setRoute(Route::today);
    run.shoot(QStringLiteral("16-today"), ShotViews::popover(staged));
    model.setRoute(Route::main);

    run.shoot(QStringLiteral("17-quick-capture"),
        ShotViews::capture(staged, QStringLiteral("check new Raspberry Pi board"), false, false));
    // The same text as before, now confirmed. The capture state lives in the view, so the first
    // picture leaves nothing behind for the second.
    run.shoot(QStringLiteral("18-quick-capture-done"),
        ShotViews::capture(staged, QStringLiteral("check new Raspberry Pi board"), true, false));
    run.shoot(QStringLiteral("19-onboarding"), ShotViews::onboarding(staged, 0));
    // These two drawings come from the companion's own list and take nothing from the staged
    // model.
    run.shoot(QStringLiteral("20-moods"), companionDrawing(QStringLiteral("20-moods")));
    run.shoot(QStringLiteral("21-menubar-glyphs"), companionDrawing(QStringLiteral("21-menubar-glyphs")));
    run.shoot(QStringLiteral("22-settings"), ShotViews::settingsWindow(staged, SettingsPane::general));

    // Set for the voice pane and not set back in this step, so the pictures after it are staged on
    // top of this mode.
    run.settings().setVoiceMode(VoiceMode::brutal);
    run.shoot(QStringLiteral("23-voice-settings"), ShotViews::paneForm(staged, new VoicePane(model), QSize(620, 1180)));
    run.shoot(QStringLiteral("24-settings-shortcuts"),
        ShotViews::paneForm(staged, new ShortcutsPane(model), QSize(620, 960)));
}
