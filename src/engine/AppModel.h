#pragma once

#include "buddies/BuddyRoom.h"
#include "companion/Guest.h"
#include "companion/Mood.h"
#include "companion/Occasion.h"
#include "companion/Personality.h"
#include "companion/SoundCue.h"
#include "engine/BlinkSchedule.h"
#include "engine/InForce.h"
#include "engine/Panels.h"
#include "engine/SessionRecords.h"
#include "engine/StatusItemView.h"
#include "sensing/ActivitySnapshot.h"
#include "sensing/AllowedWindow.h"
#include "sensing/BreakEngine.h"
#include "sensing/BrowserConsent.h"
#include "sensing/CalendarBlock.h"
#include "sensing/Classifier.h"
#include "sensing/DriftDetector.h"
#include "sensing/ExternalCommand.h"
#include "sensing/Relevance.h"
#include "sensing/TaskGuesser.h"
#include "sensing/WorkdayEngine.h"
#include "settings/SettingsPane.h"
#include "storage/Clock.h"
#include "storage/EyeAccessory.h"
#include "storage/KeyCombo.h"
#include "storage/PlanFile.h"
#include "storage/ProgressFile.h"
#include "storage/SettingsTypes.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class ActivityWatcher;
class AmbientPlayer;
class AppControl;
class AudioOut;
class AudioStream;
class BrowserBridge;
class BrowserConsent;
class BrowserReader;
class CalendarSource;
class CalendarWatcher;
class DesktopEntries;
class FrontWindow;
class HistoryStore;
class IdleMonitor;
class JarStore;
class LearnedRules;
class MediaDevicesInUse;
class NotificationSink;
class Permissions;
class PlanStore;
class ProgressStore;
class SettingsStore;
class Trust;
class VoiceLibrary;
class VoicePlayer;
struct VoiceLine;

// Published state: X(type, name, Name, initial value). Each gets a getter, a setter that
// announces only a real change, and the change signal written out in the class body.
#define ZY_MODEL_PUBLISHED(X)                                                                                          \
    X(Phase, phase, Phase, Phase::idle)                                                                                \
    X(std::optional<FocusSession>, session, Session, std::nullopt)                                                     \
    X(std::optional<BreakSession>, rest, Rest, std::nullopt)                                                           \
    X(Route, route, Route, Route::main)                                                                                \
    X(QString, draftTask, DraftTask, QString())                                                                        \
    X(int, draftMinutes, DraftMinutes, 0)                                                                              \
    X(QDateTime, now, Now, QDateTime())                                                                                \
    X(DriftLevel, driftLevel, DriftLevel, DriftLevel::focused)                                                         \
    X(Relevance, relevance, Relevance, Relevance::neutral())                                                           \
    X(std::optional<ActivitySnapshot>, context, Context, std::nullopt)                                                 \
    X(int, distractionStreak, DistractionStreak, 0)                                                                    \
    X(std::optional<InterventionKind>, intervention, Intervention, std::nullopt)                                       \
    X(std::optional<BreakPrompt>, breakPrompt, BreakPrompt, std::nullopt)                                              \
    X(InterventionKind, shownIntervention, ShownIntervention, InterventionKind::caught)                                \
    X(BreakPrompt, shownBreakPrompt, ShownBreakPrompt, BreakPrompt::sessionDone())                                     \
    X(bool, blinking, Blinking, false)                                                                                 \
    X(std::optional<CompletedSession>, lastCompleted, LastCompleted, std::nullopt)                                     \
    X(std::optional<RestorePoint>, restorePoint, RestorePoint, std::nullopt)                                           \
    X(QList<DebugEvent>, debugEvents, DebugEvents, QList<DebugEvent>())                                                \
    X(std::optional<QString>, browserNeedingConsent, BrowserNeedingConsent, std::nullopt)                              \
    X(std::optional<ReadingTrouble>, browserTrouble, BrowserTrouble, std::nullopt)                                     \
    X(QList<ShortcutAction>, hotKeyFailures, HotKeyFailures, QList<ShortcutAction>())                                  \
    X(bool, recordingShortcut, RecordingShortcut, false)                                                               \
    X(std::optional<QString>, spokenLine, SpokenLine, std::nullopt)                                                    \
    X(QString, pokedBy, PokedBy, QString())                                                                            \
    X(QString, draftStep, DraftStep, QString())                                                                        \
    X(std::optional<TaskKind>, draftKind, DraftKind, std::nullopt)                                                     \
    X(std::optional<TaskGuess>, guess, Guess, std::nullopt)                                                            \
    X(std::optional<NudgeKind>, nudge, Nudge, std::nullopt)                                                            \
    X(NudgeKind, shownNudge, ShownNudge, NudgeKind::morning())                                                         \
    X(QString, nudgeText, NudgeText, QString())                                                                        \
    X(bool, wrapUpSaved, WrapUpSaved, false)                                                                           \
    X(bool, focusFilterWork, FocusFilterWork, false)                                                                   \
    X(bool, focusFilterQuiet, FocusFilterQuiet, false)                                                                 \
    X(bool, focusFilterQuietByScript, FocusFilterQuietByScript, false)                                                 \
    X(std::optional<CalendarBlock>, inMeeting, InMeeting, std::nullopt)                                                \
    X(std::optional<AllowedWindow>, allowedNow, AllowedNow, std::nullopt)                                              \
    X(std::optional<QString>, praiseLine, PraiseLine, std::nullopt)                                                    \
    X(QList<Unlock>, newUnlocks, NewUnlocks, QList<Unlock>())                                                          \
    X(std::optional<QString>, memoryLine, MemoryLine, std::nullopt)                                                    \
    X(QString, eggLine, EggLine, QString())                                                                            \
    X(std::optional<Guest>, eggGuest, EggGuest, std::nullopt)                                                          \
    X(std::optional<QString>, paperclipReply, PaperclipReply, std::nullopt)                                            \
    X(bool, paperclipJustFound, PaperclipJustFound, false)                                                             \
    X(bool, buddiesBlinking, BuddiesBlinking, false)                                                                   \
    X(std::optional<SettingsPane>, settingsPane, SettingsPane, SettingsPane::general)

// A piece of the research watch: seconds on one site tied to a word of the task.
struct ResearchWatch
{
    qint64 seconds = 0;
    QString site;
    QString word;

    bool operator==(const ResearchWatch &) const = default;
};

// A task and length to start again after a break.
struct LastTask
{
    QString task;
    int minutes = 0;

    bool operator==(const LastTask &) const = default;
};

// Plain state, changed without announcement: X(type, name, Name, initial value).
#define ZY_MODEL_PLAIN(X)                                                                                              \
    X(std::optional<QUuid>, draftPlanItemID, DraftPlanItemID, std::nullopt)                                            \
    X(std::optional<QDateTime>, nudgeShownAt, NudgeShownAt, std::nullopt)                                              \
    X(QSet<QString>, calendarStarted, CalendarStarted, QSet<QString>())                                                \
    X(bool, stuckFired, StuckFired, false)                                                                             \
    X(double, lastCheckIn, LastCheckIn, 0)                                                                             \
    X(std::optional<QString>, currentLabelTracked, CurrentLabelTracked, std::nullopt)                                  \
    X(std::optional<QString>, previousLabel, PreviousLabel, std::nullopt)                                              \
    X(bool, breakScreenCounted, BreakScreenCounted, false)                                                             \
    X(bool, praiseSpoken, PraiseSpoken, false)                                                                         \
    X(std::optional<QString>, lastDistractionLabel, LastDistractionLabel, std::nullopt)                                \
    X(bool, earlyStart, EarlyStart, false)                                                                             \
    X(std::optional<ResearchWatch>, research, Research, std::nullopt)                                                  \
    X(int, jarOpenCount, JarOpenCount, 0)                                                                              \
    X(std::optional<Occasion>, previewOccasion, PreviewOccasion, std::nullopt)                                         \
    X(std::optional<QDateTime>, previewUntil, PreviewUntil, std::nullopt)                                              \
    X(QList<QDateTime>, eyePokes, EyePokes, QList<QDateTime>())                                                        \
    X(std::optional<QDateTime>, letterSince, LetterSince, std::nullopt)                                                \
    X(std::optional<QDateTime>, togetherSince, TogetherSince, std::nullopt)                                            \
    X(bool, togetherBlinked, TogetherBlinked, false)                                                                   \
    X(std::optional<LastTask>, lastTask, LastTask, std::nullopt)                                                       \
    X(std::optional<QString>, lastDistractionKey, LastDistractionKey, std::nullopt)                                    \
    X(QString, lastDistractionDay, LastDistractionDay, QString())                                                      \
    X(QString, lastDebugSignature, LastDebugSignature, QString())

// The one central model: owns every store and engine, holds the whole state of the focus
// session engine, runs the one-second heartbeat and publishes what the eyes, the status item,
// the popover and the panels draw. Main thread only. Built once at launch; the screenshot run
// builds a second one while storage is disabled.
class AppModel : public QObject
{
    Q_OBJECT

public:
    // The operating-system facilities the model and its engines use. Tests hand in fakes. The
    // facilities must outlive the model; the audio output is handed over.
    struct Facilities
    {
        FrontWindow *frontWindow = nullptr;
        Trust *trust = nullptr;
        IdleMonitor *idleMonitor = nullptr;
        AppControl *appControl = nullptr;
        BrowserBridge *browserBridge = nullptr;
        CalendarSource *calendarSource = nullptr;
        // Null: the system's default output.
        std::unique_ptr<AudioStream> audio;
        // Cues and recorded lines, desktop notifications, and the microphone and camera test for
        // calls. Each may be null: cues and lines are then silent, notifications go nowhere and
        // nothing counts as in use. The given ones become the cue player's, the notifier's and
        // the call test's for the whole program.
        AudioOut *audioOut = nullptr;
        NotificationSink *notifications = nullptr;
        MediaDevicesInUse *mediaInUse = nullptr;
        // Null: the buddy room makes the system's discovery the first time it needs one.
        ServiceDiscovery *serviceDiscovery = nullptr;
    };

    // Saves every this many ticks; re-reads the accessibility trust every that many.
    static constexpr qint64 saveEvery = 30;
    static constexpr qint64 trustEvery = 3;

    // Builds every store and engine and makes the construction subscriptions. Starts nothing.
    AppModel(SettingsStore &settings, Facilities facilities, const Clock &clock = Clock::system(),
        QObject *parent = nullptr);
    ~AppModel() override;

    // The live model for the system's entry points (automation, the Focus filter); empty until
    // the shell sets it.
    static AppModel *shared();
    static void setShared(AppModel *model);

    // Components.
    SettingsStore &settings() const { return m_settings; }
    const Clock &clock() const { return m_clock; }
    HistoryStore &history() const { return *m_history; }
    JarStore &jar() const { return *m_jar; }
    Permissions &permissions() const { return *m_permissions; }
    LearnedRules &learned() const { return *m_learned; }
    PlanStore &plan() const { return *m_plan; }
    ProgressStore &progress() const { return *m_progress; }
    AmbientPlayer &ambientPlayer() const { return *m_ambientPlayer; }
    CalendarWatcher &calendar() const { return *m_calendar; }
    ActivityWatcher &watcher() const { return *m_watcher; }
    DriftDetector &detector() { return m_detector; }
    BreakEngine &breaks() { return m_breaks; }
    WorkdayEngine &workday() { return m_workday; }
    void setWorkday(const WorkdayEngine &workday) { m_workday = workday; }
    BuddyRoom &buddies() const { return *m_buddies; }
    VoiceLibrary &voices() const { return *m_voices; }
    VoicePlayer &voicePlayer() const { return *m_voicePlayer; }
    IdleMonitor &idleMonitor() const { return *m_facilities.idleMonitor; }
    AppControl &appControl() const { return *m_facilities.appControl; }
    // The front-window facility, for the panels that sit over the front window; may be null.
    FrontWindow *frontWindow() const { return m_facilities.frontWindow; }

    // The shell links these after building them; both are weak and may be absent, and then
    // whatever would show a panel or redraw the item does nothing for that step.
    Panels *panels() const { return m_panels; }
    void setPanels(Panels *panels) { m_panels = panels; }
    StatusItemView *statusItem() const { return m_statusItem; }
    void setStatusItem(StatusItemView *item) { m_statusItem = item; }
    // The first-run onboarding is on screen. The shell says so as its window shows and goes;
    // meanwhile the workday rules show no card, as while the popover is open.
    bool onboardingOpen() const { return m_onboardingOpen; }
    void setOnboardingOpen(bool open) { m_onboardingOpen = open; }

#define ZY_DECLARE_MODEL_STATE(Type, name, Name, initial)                                                              \
    const Type &name() const                                                                                           \
    {                                                                                                                  \
        return m_##name;                                                                                               \
    }                                                                                                                  \
    void set##Name(const Type &value);
    ZY_MODEL_PUBLISHED(ZY_DECLARE_MODEL_STATE)
#undef ZY_DECLARE_MODEL_STATE

#define ZY_DECLARE_MODEL_PLAIN(Type, name, Name, initial)                                                              \
    const Type &name() const                                                                                           \
    {                                                                                                                  \
        return m_##name;                                                                                               \
    }                                                                                                                  \
    void set##Name(const Type &value)                                                                                  \
    {                                                                                                                  \
        m_##name = value;                                                                                              \
    }
    ZY_MODEL_PLAIN(ZY_DECLARE_MODEL_PLAIN)
#undef ZY_DECLARE_MODEL_PLAIN

    // Ticks since start; the first tick is 1.
    qint64 ticks() const
    {
        return m_ticks;
    }
    bool isStarted() const
    {
        return m_timer != nullptr;
    }

    // Re-reads the trust, notes the install day, starts the one-second timer, the buddy
    // subscriptions and the blinking. The first tick comes a second later.
    void start();
    // At the quit, once the last saves are handed over: the one-second timer stops for good, so
    // nothing the model does after them asks for another save.
    void stopTicking();
    // One heartbeat. The timer calls it; tests call it directly after moving their clock. A clock
    // set back since the last tick (by hand or by a time server) shortens nothing and lengthens
    // nothing that runs: the session, the break, a drift episode and the timed nudges are moved
    // back with it. A clock that moves on counts, as the time went by.
    void tick();
    // Writes whatever is unsaved: the day history and the plan, and any store whose last write
    // failed. Every 30 ticks, at the end of a session and at quit.
    void persistAll();
    // A global hot key.
    void perform(ShortcutAction action);
    // A zy:// link opened by the desktop or handed over by a second launch. Obeyed only while
    // automation is allowed; the paperclip link answers to the surprises setting instead.
    void handle(const QUrl &url);
    // A command from a link or an automation action. Reports nothing: what cannot be done is
    // left undone.
    void perform(const ExternalCommand &command);
    // The desktop's Focus filter changed (and once at launch): whether its time counts as work
    // and whether Zy should stay quiet. Both stay false while the Focus-filter setting is off.
    void applyFocusFilter(bool workHours, bool quiet, bool quietByScriptOnly = false);
    // The popover is about to open: a fresh task guess for the start screen.
    void refreshGuessForPopover();
    // A left click on the status item. True when the companion answered a run of pokes and the
    // click should do nothing more.
    bool eyePoked();
    // Ten pokes less than this many seconds apart make a run.
    static constexpr qint64 pokeWindowSeconds = 4;
    static constexpr int pokesToAnswer = 10;

    // One blink of the eyes, unless on a break or while motion is to be reduced.
    void blinkOnce();
    // Counts down the ticks to the next blink and blinks when they are over; the timer calls it
    // after each tick, tests call it directly.
    void blinkStep();
    BlinkSchedule &blinkSchedule()
    {
        return m_blinkSchedule;
    }
    // The desktop's reduce-motion preference, told by the shell. Switched on, it ends a blink
    // under way and drops the one pending.
    bool reduceMotion() const
    {
        return m_reduceMotion;
    }
    void setReduceMotion(bool reduce);

    // In force today.
    Personality activePersonality() const;
    VoiceMode voiceMode() const;
    std::optional<Occasion> occasion() const;
    // Notes the first day of use once, at start.
    void noteInstallDay();

    // Derived display state, computed afresh on every read.
    // The face for the phase and drift level.
    Mood baseMood() const;
    // baseMood, turned tired or smug by livelyMood() when the Lively eyes setting is on.
    Mood mood() const;
    // Late at night or after six hours of focus the eyes look tired; on a hot streak, or deep
    // in a clean session, smug. Only idle and focused faces change.
    Mood livelyMood(Mood mood) const;
    // The distraction's label, else the site or application in front, else "this".
    QString currentLabel() const;
    // Today's count of turns to currentLabel(); 1 when not yet counted.
    int incidentsForCurrent() const;
    // Built from the settings when first asked for and kept until one of the settings they
    // come from changes, so the tick judges with the same objects (and their caches) each second.
    const Classifier &classifier() const;
    const DriftThresholds &thresholds() const;
    // classifier().classify for the session, remembered while its inputs stay the same.
    Relevance judgeForSession(const ActivitySnapshot &snapshot, const QString &task, const QSet<QString> &allowed);
    // The popover's timer: the break counting down (then "+" and the overrun), a timed session
    // counting down, an open one counting up; empty in the other phases.
    QString timerText() const;
    // timerText during a session or break; nothing otherwise.
    std::optional<QString> menuTimerText() const;
    bool isSuspicious() const;

    // The accessory the eyes wear: with lively eyes and trophies on, the one the setting picks
    // among those earned.
    std::optional<EyeAccessory> equippedAccessory() const;
    // One face per room member while hosting or in a room: tired when not heard from for 25
    // seconds, else the member's mood (idle when it names none).
    QList<Mood> buddyMoods() const;

    // The own status shared with buddies, cleaned for sending: minutes left of a timed session
    // or of a break, catches and (when shared) the task only in focus, the costume of the day.
    BuddyStatus buddyStatus() const;
    // A buddy's poke, accepted by the room: the bubble with the name and the nudge cue.
    void receivedPoke(const QString &name);

    // The steps of a tick that the session, break, routine and surprise parts fill in. Each runs
    // in the order tick() gives and sees what the earlier ones did.
    void focusTick();
    // The clock went back by `ms` since the last tick: whatever runs keeps the time it ran.
    void clockSteppedBack(qint64 ms);
    void restTick();
    void routineTick();
    void surprisesTick();

    // The live classification log keeps this many lines.
    static constexpr qsizetype debugLogLines = 80;
    // This long without input and a second of the session counts as away.
    static constexpr double idleSeconds = 120;

    // Within an allowed time window a distraction counts as neutral; the window in force is
    // published in allowedNow.
    Relevance applyAllowed(const Relevance &relevance);
    // Remembers the context label seen before the current one.
    void trackLabel(const QString &label);
    // The watch behind the research trophy.
    void trackResearch(const ActivitySnapshot &snapshot, const Relevance &relevance, const QString &task);
    // Check-ins and stuck detection, given the step's updated session.
    void coachingTick(const FocusSession &session);
    // Window titles the surprises react to.
    void noticeTitle(const std::optional<QString> &title, const std::optional<QString> &domain, bool isBrowser);
    // A drift event from the detector: the bubble, the cards, the catches.
    void handle(const DriftEvent &event);
    // Puts an intervention card up, closing the popover and any nudge first.
    void present(InterventionKind kind);
    // A recorded line of the personality in force, or the cue when none can be spoken (voice
    // off, a call in progress, no line, a line that fails). Silent while a line still plays.
    void alert(SoundCue cue);
    // The ambient noise follows the drift level while it plays.
    void duckAmbient(DriftLevel level);
    // The bookkeeping of a catch: the memory remark and the stake owed.
    void noteCatch();
    // The trophies a finished episode may earn.
    void episodeAchievements(const DriftEpisode &episode, RecoveryKind kind, const QDateTime &at);
    // The answers on the cards. Back to work cleans the distraction away as the settings say,
    // returns to the saved window and books the return; actually relevant allows and learns the
    // context; five more minutes snoozes the detector; got distracted turns the card into the
    // restore card.
    void backToWork();
    void actuallyRelevant();
    void fiveMoreMinutes();
    void gotDistracted();
    // The grace "5 more min" gives, in seconds.
    static constexpr double snoozeSeconds = 300;

    // The settings' preview of a card; outside a session it fakes a distraction to talk about.
    void testDrive(InterventionKind kind);
    // One line of the live log, only when the key, title or verdict changed.
    void logDebug(const ActivitySnapshot &snapshot, const Relevance &relevance);
    // The front browser whose tab reading still needs the user's consent, if any.
    void updateBrowserConsent(const ActivitySnapshot &snapshot);
    // Why the allowed browser in front shows no host although it may be read; none otherwise.
    std::optional<ReadingTrouble> browserTroubleFor(const ActivitySnapshot &snapshot);

    // Jar bookkeeping after its list changed: the jar-emptied trophy.
    void jarChanged(int openCount);
    // Shows newly earned trophies.
    void celebrate(const QList<Unlock> &unlocks);

    // Starting a session. Every way in ends in startSession(); minutes 0 is an open timer, and
    // minutes are held to 0 … 600. A blank task starts nothing unless the origin is "just go". A
    // running session or break is replaced without being booked.
    void startSession(const QString &task, int minutes, const std::optional<QString> &step,
        const std::optional<TaskKind> &kind, SessionOrigin origin, const std::optional<QUuid> &planItemID);
    // From the popover's draft.
    void startFromDraft();
    // Quick capture starts a session (setting on, nothing running) rather than filing a thought.
    bool captureStartsSession() const;
    // The quick-capture text: summons the paperclip, starts a session, or goes into the jar.
    // True when it started a session.
    bool handleCapture(const QString &text);

    // Take a card down; the shown card stays so the panel fades out with it.
    void closeIntervention();
    void closeBreakPrompt();
    void dismissNudge();

    // A sound cue in the sound of the personality in force, under the sound settings: the
    // session start and end need the session-sounds setting, every other cue the sounds setting.
    void play(SoundCue cue);
    // Plays the line's recording at the voice volume. False when it cannot play at all;
    // otherwise `started` is told once whether it really began (possibly before this returns),
    // and only then does spokenLine show its caption. Until then, and after a failure,
    // spokenLine stays as it was.
    bool speak(const VoiceLine &line, std::function<void(bool started)> started = {});
    // The chosen ambient sound, if any, at the ambient volume.
    void startAmbient();
    // The once-a-day remark or guest for a start.
    void surprisesAtStart(const FocusSession &session);
    // The paperclip answers being called.
    void summonPaperclip(PaperclipTip tip);
    // The paperclip card's answers: a reply to "Yes", the letter tip switched off for good (the
    // card then closes itself), and the paperclip taken on as the personality.
    void paperclipYes();
    void paperclipNeverAgain();
    void tryPaperclip();
    static const QStringList &paperclipReplies();
    static constexpr int neverAgainCloseMs = 2400;

    // The settings' surprise previews: an occasion's costume and guest for a short while, the
    // letter tip, and the next day with an occasion (tomorrow first, today never).
    void previewSurprise(Occasion occasion);
    void previewPaperclip();
    std::optional<std::pair<Occasion, QDateTime>> nextOccasion(int withinDays) const;
    static constexpr qint64 previewSeconds = 20;

    // The day log of the once-a-day surprises, in the settings: whether an id is logged for
    // today, and logging one (today when no day key is given).
    bool doneToday(const QString &id) const;
    void logSurprise(const QString &id, const std::optional<QString> &dayKey = std::nullopt);
    // Nothing open that an unasked-for surprise would get in the way of, and no call or meeting.
    bool isCalm() const;
    // Today's guest, when there is an occasion and it has not come yet.
    std::optional<GuestVisit> pendingVisit() const;
    // The letter tip may come: never switched off and not shown in the last 30 days.
    bool letterTipAvailable() const;
    static constexpr qint64 letterTipPauseSeconds = 30 * 24 * 3600;
    // A line in the egg bubble, said by a guest or by the companion itself.
    void egg(const QString &line, const std::optional<Guest> &guest = std::nullopt);
    // The shared blink with buddies who all focused for 25 minutes.
    void buddiesTogetherTick();
    void blinkTogether();
    static constexpr qint64 togetherSeconds = 1500;
    static constexpr int togetherBlinkMs = 180;
    // Outside sessions: reads the front window's title for the title watch and the letter tip.
    void lookAround();
    // Outside sessions: today's guest, once the moment is calm.
    void offerGuest();

    // Stops the session early: with the wrap-up (breadcrumbs on, or an unnamed session) onto the
    // completion screen, else back to idle. Nothing outside the focus phase.
    void endSession(bool wrapUp);
    // A timed session ran out: booked as completed, the session-done card (unless the popover
    // shows the completion screen), the "DONE." notification.
    void completeSession();
    // The summary of an ending session; ended early it counts the whole minutes spent, at least 1.
    CompletedSession completed(const FocusSession &session, bool endedEarly);
    // The same task again from the completion screen, or back to idle when it had no name.
    void anotherRound();
    // The break card; presenting sets the shown card too.
    void presentBreakPrompt(const BreakPrompt &prompt);

    // Ends the detector's open episode as the user's own return and books it.
    void finishOpenEpisode();
    // Books a finished drift episode into the day and the trophies.
    void record(const DriftEpisode &episode, RecoveryKind kind);
    // The end-of-session bookkeeping: trophies and streaks, praise.
    void sessionEnded(const FocusSession &session, bool finished);
    // A local notification, only with notifications on; also announced as notificationRequested.
    void notify(const QString &title, const QString &body);

    // A break: ends a running session unsummarised, starts the break timer, counts the break,
    // and offers the jar when thoughts wait in it.
    void startBreak();
    // Back to idle, or on to the last task when asked and one is known.
    void endBreak(bool startNext);
    // Five more minutes: the break now ends 300 seconds later, or 300 seconds from now when it
    // is already over; the end is announced again.
    void extendBreak();
    // The suggestion on the break screen, chosen by the break's seed.
    QString breakSuggestion() const;
    static const QStringList &breakSuggestions();

    // Break coaching, on even ticks with the setting on: time away from the keyboard and time on
    // a distraction during the break.
    void breakCoachTick();
    // The coach's line on the running break, afresh at each read: more of the distractions, or a
    // real break away from the screen. Nothing with the coach off or nothing yet to say.
    std::optional<QString> breakVerdict() const;
    // Counts the break once as a screen break when two minutes of it went to a distraction.
    void countScreenBreak();
    // "Another" on the break screen.
    void nextBreakIdea();
    // Shows a nudge card unless an intervention card is up.
    void showNudge(const NudgeKind &kind);

    // Work time. A day off lasts until local midnight; the Focus filter may declare work or ask
    // for quiet.
    bool isDayOff() const;
    bool isWorkTime() const;
    // The start screen's workday line; nothing while work hours are off.
    std::optional<QString> workdayStatus() const;

    // The nudge cards' answers.
    void acceptOffer();
    void morningStart();
    void takeDayOff();
    void backOnToday();
    void clockOut();
    void keepWorking();
    void stuckSetStep();
    // Stores the days of the last morning check-in and wrap-up when they changed, so a launch
    // later that day does not bring them again.
    void keepWorkdayMarks();
    // Seconds a nudge of this kind stays up unanswered.
    static int nudgeTimeout(const NudgeKind &kind);
    // A nudge left up too long: the offer may start itself, everything else goes away.
    void nudgeTimedOut(const NudgeKind &kind);

    // Catches and stakes: the Caught card's stake warning, paying what is owed.
    std::optional<QString> stakeLine() const;
    void payDebt(const Debt &debt);
    // The surprises' remark on the tenth turn of a day to one distraction, once a day.
    std::optional<QString> tenthCatchLine(const QString &label);

    // The ambient choice changed in the settings: follow it during a session, else fade out.
    void ambientSettingsChanged();
    // Four seconds of the chosen ambient sound, outside a session.
    void previewAmbient();
    static constexpr int ambientPreviewMs = 4000;

    // The next allowed window, later today, that lets this distraction through.
    std::optional<AllowedWindow> nextAllowed(const Relevance &relevance) const;

    // The calendar, every fifth tick while calendar sync is on: meetings pause, focus blocks
    // start a session once each.
    void calendarTick();

    // Task guesses: from a snapshot with the user's plan and recent tasks, and, when allowBare,
    // "Work in …" as the last resort.
    std::optional<TaskGuess> makeGuess(const ActivitySnapshot &snapshot, bool allowBare) const;
    // The start screen accepts the guess.
    void startGuess();

    // The plan and breadcrumbs around sessions.
    void usePlanItem(const PlanItem &item);
    void pickUp(const Breadcrumb &crumb);
    void nameSession(const QString &name);
    void leaveBreadcrumb(Outcome outcome, const QString &next);
    void markPlanItemDone();
    std::optional<PlanItem> nextPlanItem() const;

signals:
    void phaseChanged();
    void sessionChanged();
    void restChanged();
    void routeChanged();
    void draftTaskChanged();
    void draftMinutesChanged();
    void nowChanged();
    void driftLevelChanged();
    void relevanceChanged();
    void contextChanged();
    void distractionStreakChanged();
    void interventionChanged();
    void breakPromptChanged();
    void shownInterventionChanged();
    void shownBreakPromptChanged();
    void blinkingChanged();
    void lastCompletedChanged();
    void restorePointChanged();
    void debugEventsChanged();
    void browserNeedingConsentChanged();
    void browserTroubleChanged();
    void hotKeyFailuresChanged();
    void recordingShortcutChanged();
    void spokenLineChanged();
    void pokedByChanged();
    void draftStepChanged();
    void draftKindChanged();
    void guessChanged();
    void nudgeChanged();
    void shownNudgeChanged();
    void nudgeTextChanged();
    void wrapUpSavedChanged();
    void focusFilterWorkChanged();
    void focusFilterQuietChanged();
    void focusFilterQuietByScriptChanged();
    void inMeetingChanged();
    void allowedNowChanged();
    void praiseLineChanged();
    void newUnlocksChanged();
    void memoryLineChanged();
    void eggLineChanged();
    void eggGuestChanged();
    void paperclipReplyChanged();
    void paperclipJustFoundChanged();
    void buddiesBlinkingChanged();
    // The settings window's sidebar selection; lasts for the run, not stored.
    void settingsPaneChanged();

    // A notification allowed by the settings.
    void notificationRequested(const QString &title, const QString &body);

private:
    // Follows the buddy settings and the room's pokes for the life of the model.
    void startBuddies();
    // Switching buddies off leaves the room and clears the page; either way browsing follows.
    void followBuddiesSetting(bool enabled);
    void refreshStatusItem();

    SettingsStore &m_settings;
    const Clock &m_clock;
    Facilities m_facilities;

    // Owned components; the helpers the watcher and permissions need come first.
    std::unique_ptr<DesktopEntries> m_entries;
    std::unique_ptr<BrowserConsent> m_consent;
    std::unique_ptr<BrowserReader> m_browserReader;
    std::unique_ptr<AmbientPlayer> m_ambientPlayer;
    std::unique_ptr<CalendarWatcher> m_calendar;
    std::unique_ptr<ActivityWatcher> m_watcher;
    DriftDetector m_detector;
    BreakEngine m_breaks;
    WorkdayEngine m_workday;
    std::unique_ptr<HistoryStore> m_history;
    std::unique_ptr<JarStore> m_jar;
    std::unique_ptr<Permissions> m_permissions;
    std::unique_ptr<LearnedRules> m_learned;
    std::unique_ptr<PlanStore> m_plan;
    std::unique_ptr<ProgressStore> m_progress;
    std::unique_ptr<BuddyRoom> m_buddies;
    std::unique_ptr<VoiceLibrary> m_voices;
    std::unique_ptr<VoicePlayer> m_voicePlayer;
    QPointer<Panels> m_panels;
    QPointer<StatusItemView> m_statusItem;
    bool m_onboardingOpen = false;

#define ZY_DECLARE_MODEL_MEMBER(Type, name, Name, initial) Type m_##name = initial;
    ZY_MODEL_PUBLISHED(ZY_DECLARE_MODEL_MEMBER)
    ZY_MODEL_PLAIN(ZY_DECLARE_MODEL_MEMBER)
#undef ZY_DECLARE_MODEL_MEMBER

    QTimer *m_timer = nullptr;
    bool m_ticksStopped = false;
    // Nothing is pending before start().
    BlinkSchedule m_blinkSchedule;
    mutable InForce::OccasionOfDay m_occasionOfDay;
    mutable std::optional<Classifier> m_classifier;
    mutable std::optional<DriftThresholds> m_thresholds;
    // The session's last verdict and what it was given: a window that stays in front is judged
    // once, not every second. It goes with the classifier.
    struct Judged
    {
        ActivitySnapshot snapshot;
        QString task;
        QSet<QString> allowed;
        Relevance verdict;
    };
    std::optional<Judged> m_judged;
    // What the live log last saw; the same again cannot change its line.
    std::optional<std::pair<ActivitySnapshot, Relevance>> m_debugSeen;
    qint64 m_ticks = 0;
    bool m_reduceMotion = false;
    bool m_buddiesStarted = false;
    // Counts the praise attempts, so a late answer about a spoken line only touches its own.
    quint64 m_praiseRound = 0;
};
