#pragma once

#include "companion/AmbientSound.h"
#include "companion/Personality.h"
#include "sensing/AllowedWindow.h"
#include "sensing/ModeTypes.h"
#include "sensing/WorkSchedule.h"
#include "storage/Defaults.h"
#include "storage/KeyCombo.h"
#include "storage/SettingsTypes.h"
#include "storage/UserDefaults.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

using WeekdayList = QList<int>;
using AllowedWindowList = QList<AllowedWindow>;
using StringMap = QMap<QString, QString>;
using IntegerMap = QMap<QString, qint64>;

// Every setting, in one table: X(type, getter, Capitalised, "key", reading rule, default).
// The table generates the members, getters, setters and the reading at start; the change
// signals are written out in the class body, where moc can see them, so a setting without its
// signal does not compile.
//
// Reading rules, applied once when the store is built:
//   Flag         the lenient Boolean read; missing is false
//   Typed        used only when stored with the right type (Int: a whole number), else the default;
//                a number outside its range (SettingRanges.h) is moved to the nearer end
//   Text         a stored string, else the default
//   Choice       a stored case name (exact), else the default case
//   Json         a list or map that reads as a whole, else the default; an empty list stays empty
//   VoiceChoice  Choice, falling back on the older "brutalVoice" flag
//   Shortcuts    the stored map, else the defaults adjusted by the older single capture shortcut
//
// The prefixed switches carry "stored" in their name while their key is the plain name; the
// plain name is a read-only getter (ZY_STORED_SWITCHES) that the engine and most views read.
#define ZY_SETTINGS(X)                                                                                                 \
    X(bool, hasOnboarded, HasOnboarded, "hasOnboarded", Flag, false)                                                   \
    X(Personality, personality, Personality, "personality", Choice, Personality::passiveAggressive)                    \
    X(double, nagIntensity, NagIntensity, "nagIntensity", Typed, 0.5)                                                  \
    X(bool, soundsEnabled, SoundsEnabled, "soundsEnabled", Typed, true)                                                \
    X(bool, profanity, Profanity, "profanity", Flag, false)                                                            \
    X(bool, chaosMode, ChaosMode, "chaosMode", Flag, false)                                                            \
    X(VoiceMode, voiceMode, VoiceMode, "voiceMode", VoiceChoice, VoiceMode::off)                                       \
    X(double, voiceVolume, VoiceVolume, "voiceVolume", Typed, 0.8)                                                     \
    X(bool, quietDuringCalls, QuietDuringCalls, "quietDuringCalls", Typed, true)                                       \
    X(int, defaultMinutes, DefaultMinutes, "defaultMinutes", Typed, 25)                                                \
    X(int, customMinutes, CustomMinutes, "customMinutes", Typed, 90)                                                   \
    X(double, suspiciousDelay, SuspiciousDelay, "suspiciousDelay", Typed, 12.0)                                        \
    X(double, interventionDelay, InterventionDelay, "interventionDelay", Typed, 40.0)                                  \
    X(int, breakThresholdMinutes, BreakThresholdMinutes, "breakThresholdMinutes", Typed, 50)                           \
    X(int, breakLengthMinutes, BreakLengthMinutes, "breakLengthMinutes", Typed, 10)                                    \
    X(DistractionCleanup, backToWorkCleanup, BackToWorkCleanup, "backToWorkCleanup", Choice, DistractionCleanup::none) \
    X(HintPlacement, hintPlacement, HintPlacement, "hintPlacement", Choice, HintPlacement::topRight)                   \
    X(AppRuleList, relevantApps, RelevantApps, "relevantApps", Json, Defaults::relevantApps())                         \
    X(AppRuleList, distractingApps, DistractingApps, "distractingApps", Json, Defaults::distractingApps())             \
    X(QStringList, relevantDomains, RelevantDomains, "relevantDomains", Json, Defaults::relevantDomains())             \
    X(QStringList, distractingDomains, DistractingDomains, "distractingDomains", Json, Defaults::distractingDomains()) \
    X(bool, showDockIcon, ShowDockIcon, "showDockIcon", Flag, false)                                                   \
    X(bool, showTimerInMenuBar, ShowTimerInMenuBar, "showTimerInMenuBar", Typed, true)                                 \
    X(bool, notificationsEnabled, NotificationsEnabled, "notificationsEnabled", Flag, false)                           \
    X(bool, sessionSounds, SessionSounds, "sessionSounds", Typed, true)                                                \
    X(ShortcutMap, shortcuts, Shortcuts, "shortcuts", Shortcuts, defaultShortcuts())                                   \
    X(bool, trackWindowTitles, TrackWindowTitles, "trackWindowTitles", Typed, true)                                    \
    X(bool, trackBrowserDomains, TrackBrowserDomains, "trackBrowserDomains", Typed, true)                              \
    X(IntegerMap, browserConsent, BrowserConsent, "browserConsent", Json, IntegerMap())                                \
    X(bool, keepHistory, KeepHistory, "keepHistory", Typed, true)                                                      \
    X(bool, storedJustGo, StoredJustGo, "justGo", Flag, false)                                                         \
    X(bool, storedGuessTask, StoredGuessTask, "guessTask", Flag, false)                                                \
    X(bool, storedAskFirstStep, StoredAskFirstStep, "askFirstStep", Flag, false)                                       \
    X(bool, storedDailyPlan, StoredDailyPlan, "dailyPlan", Flag, false)                                                \
    X(bool, storedCaptureStarts, StoredCaptureStarts, "captureStarts", Flag, false)                                    \
    X(bool, storedAllowAutomation, StoredAllowAutomation, "allowAutomation", Flag, false)                              \
    X(bool, storedWorkHours, StoredWorkHours, "workHours", Flag, false)                                                \
    X(WeekdayList, workDays, WorkDays, "workDays", Json, Defaults::workDays())                                         \
    X(int, workStart, WorkStart, "workStart", Typed, 540)                                                              \
    X(int, workEnd, WorkEnd, "workEnd", Typed, 1050)                                                                   \
    X(bool, lunchBreak, LunchBreak, "lunchBreak", Flag, false)                                                         \
    X(int, lunchStart, LunchStart, "lunchStart", Typed, 720)                                                           \
    X(int, lunchEnd, LunchEnd, "lunchEnd", Typed, 780)                                                                 \
    X(bool, morningPrompt, MorningPrompt, "morningPrompt", Typed, true)                                                \
    X(bool, offerSessions, OfferSessions, "offerSessions", Typed, true)                                                \
    X(bool, autoStartOffers, AutoStartOffers, "autoStartOffers", Flag, false)                                          \
    X(bool, askWhenDrifting, AskWhenDrifting, "askWhenDrifting", Typed, true)                                          \
    X(bool, endOfDay, EndOfDay, "endOfDay", Typed, true)                                                               \
    X(int, checkInMinutes, CheckInMinutes, "checkInMinutes", Typed, 30)                                                \
    X(QString, mutedDay, MutedDay, "mutedDay", Text, QString())                                                        \
    X(QString, tomorrowFirst, TomorrowFirst, "tomorrowFirst", Text, QString())                                         \
    X(QString, morningDay, MorningDay, "morningDay", Text, QString())                                                  \
    X(QString, endDay, EndDay, "endDay", Text, QString())                                                              \
    X(bool, storedFocusFilter, StoredFocusFilter, "focusFilter", Flag, false)                                          \
    X(bool, storedCalendarSync, StoredCalendarSync, "calendarSync", Flag, false)                                       \
    X(QStringList, calendarKeywords, CalendarKeywords, "calendarKeywords", Json, Defaults::calendarKeywords())         \
    X(bool, calendarStarts, CalendarStarts, "calendarStarts", Typed, true)                                             \
    X(bool, calendarPausesMeetings, CalendarPausesMeetings, "calendarPausesMeetings", Typed, true)                     \
    X(QString, calendarFolder, CalendarFolder, "calendarFolder", Text, QString())                                      \
    X(bool, storedBreadcrumbs, StoredBreadcrumbs, "breadcrumbs", Flag, false)                                          \
    X(bool, storedJarAtBreak, StoredJarAtBreak, "jarAtBreak", Flag, false)                                             \
    X(bool, storedAllowedWindowsOn, StoredAllowedWindowsOn, "allowedWindowsOn", Flag, false)                           \
    X(AllowedWindowList, allowedWindows, AllowedWindows, "allowedWindows", Json, AllowedWindowList())                  \
    X(bool, storedBreakCoach, StoredBreakCoach, "breakCoach", Flag, false)                                             \
    X(bool, storedStuckCheck, StoredStuckCheck, "stuckCheck", Flag, false)                                             \
    X(int, stuckMinutes, StuckMinutes, "stuckMinutes", Typed, 6)                                                       \
    X(bool, storedPatterns, StoredPatterns, "patterns", Flag, false)                                                   \
    X(bool, storedTaskKinds, StoredTaskKinds, "taskKinds", Flag, false)                                                \
    X(bool, storedRememberThings, StoredRememberThings, "rememberThings", Flag, false)                                 \
    X(bool, storedPraise, StoredPraise, "praise", Flag, false)                                                         \
    X(bool, storedLivelyEyes, StoredLivelyEyes, "livelyEyes", Flag, false)                                             \
    X(QString, eyeAccessory, EyeAccessory, "eyeAccessory", Text, QStringLiteral("auto"))                               \
    X(bool, storedAchievements, StoredAchievements, "achievements", Flag, false)                                       \
    X(bool, receipt, Receipt, "receipt", Flag, false)                                                                  \
    X(bool, storedStakes, StoredStakes, "stakes", Flag, false)                                                         \
    X(int, stakeLimit, StakeLimit, "stakeLimit", Typed, 3)                                                             \
    X(QString, stakeForfeit, StakeForfeit, "stakeForfeit", Text, QStringLiteral("20 push-ups"))                        \
    X(AmbientSound, storedAmbient, StoredAmbient, "ambient", Choice, AmbientSound::off)                                \
    X(double, ambientVolume, AmbientVolume, "ambientVolume", Typed, 0.35)                                              \
    X(bool, ambientDucks, AmbientDucks, "ambientDucks", Typed, true)                                                   \
    X(bool, buddiesEnabled, BuddiesEnabled, "buddiesEnabled", Flag, false)                                             \
    X(QString, buddyName, BuddyName, "buddyName", Text, QString())                                                     \
    X(bool, buddyShareTask, BuddyShareTask, "buddyShareTask", Flag, false)                                             \
    X(bool, surprises, Surprises, "surprises", Typed, true)                                                            \
    X(bool, paperclipFound, PaperclipFound, "paperclipFound", Flag, false)                                             \
    X(QString, installedOn, InstalledOn, "installedOn", Text, QString())                                               \
    X(StringMap, surpriseLog, SurpriseLog, "surpriseLog", Json, StringMap())

// X(type, plain name, stored name): the read-only plain names of the prefixed switches.
#define ZY_STORED_SWITCHES(X)                                                                                          \
    X(bool, justGo, storedJustGo)                                                                                      \
    X(bool, guessTask, storedGuessTask)                                                                                \
    X(bool, askFirstStep, storedAskFirstStep)                                                                          \
    X(bool, dailyPlan, storedDailyPlan)                                                                                \
    X(bool, captureStarts, storedCaptureStarts)                                                                        \
    X(bool, allowAutomation, storedAllowAutomation)                                                                    \
    X(bool, workHours, storedWorkHours)                                                                                \
    X(bool, focusFilter, storedFocusFilter)                                                                            \
    X(bool, calendarSync, storedCalendarSync)                                                                          \
    X(bool, breadcrumbs, storedBreadcrumbs)                                                                            \
    X(bool, jarAtBreak, storedJarAtBreak)                                                                              \
    X(bool, allowedWindowsOn, storedAllowedWindowsOn)                                                                  \
    X(bool, breakCoach, storedBreakCoach)                                                                              \
    X(bool, stuckCheck, storedStuckCheck)                                                                              \
    X(bool, patterns, storedPatterns)                                                                                  \
    X(bool, taskKinds, storedTaskKinds)                                                                                \
    X(bool, rememberThings, storedRememberThings)                                                                      \
    X(bool, praise, storedPraise)                                                                                      \
    X(bool, livelyEyes, storedLivelyEyes)                                                                              \
    X(bool, achievements, storedAchievements)                                                                          \
    X(bool, stakes, storedStakes)                                                                                      \
    X(AmbientSound, ambient, storedAmbient)

// Every user preference, one getter, setter and change signal each. The store reads its user
// defaults domain once when built; from then on each assignment is written under its key before
// the setter returns, so there is no save step. Setters neither validate nor clamp (the controls
// offer only their ranges); what is read from the file is brought into range once, when the
// store is built. Whoever needs to react to a change subscribes to its signal.
class SettingsStore : public QObject
{
    Q_OBJECT

public:
    // Reads every setting from the domain. Writes to it only to create "buddyID" on first start.
    explicit SettingsStore(UserDefaults &defaults, QObject *parent = nullptr);

    // The store over the standard domain, built on first use.
    static SettingsStore &shared();

    // Whether the settings file is there but the system failed to read it: every setting is
    // its default for this run, and nothing is saved.
    bool fileNotRead() const { return m_defaults.fileNotRead(); }

#define ZY_DECLARE_SETTING(Type, name, Name, key, Rule, def)                                                           \
    Type name() const                                                                                                  \
    {                                                                                                                  \
        return m_##name;                                                                                               \
    }                                                                                                                  \
    void set##Name(const Type &value);
    ZY_SETTINGS(ZY_DECLARE_SETTING)
#undef ZY_DECLARE_SETTING

#define ZY_DECLARE_PLAIN_SWITCH(Type, name, stored)                                                                    \
    Type name() const                                                                                                  \
    {                                                                                                                  \
        return m_##stored;                                                                                             \
    }
    ZY_STORED_SWITCHES(ZY_DECLARE_PLAIN_SWITCH)
#undef ZY_DECLARE_PLAIN_SWITCH

    // This installation's identity towards buddies; fixed for the life of the store.
    QString buddyID() const
    {
        return m_buddyID;
    }

    // The capture entry of the shortcut map.
    std::optional<KeyCombo> captureShortcut() const;
    // Binds the action to the combo, or unbinds it when there is none. Another action that held
    // the same combo loses it and is returned. One change, so one write of "shortcuts".
    std::optional<ShortcutAction> setShortcut(const std::optional<KeyCombo> &combo, ShortcutAction action);

    // Puts the four application and site lists back to the factory lists.
    void resetLists();

    // Built from the work-hours settings at every call.
    WorkSchedule schedule() const;

    // "Polite", "Firm", "Pushy", "Relentless" or "Unbearable" for the current nag intensity.
    QString nagLabel() const;

    // The catches per forfeit actually used: the limit, raised to 1 when below. The file's value
    // is in range already, but a setter takes anything, and a limit under 1 would owe a forfeit
    // on every catch or divide by zero. Everything that counts against the limit reads this, never
    // stakeLimit() directly, so every place agrees on the same number.
    int stakeLimitInForce() const;

    // The first word of the account's full name, or "Buddy".
    QString defaultBuddyName() const;
    // The full name the store takes for the account's; by default the logged-in user's, read
    // when first needed. A store whose screens must not show the user's own (the screenshot
    // run) is given another.
    QString accountName() const;
    void setAccountName(const QString &fullName) { m_accountName = fullName; }
    // The same rule for a given full name: split at spaces, empty pieces dropped.
    static QString defaultBuddyName(const QString &fullName);
    // The name sent to buddies: buddyName when not empty, else the default name, then cleaned.
    QString buddyDisplayName() const;

    // The usage preset that the switches match right now, if any.
    std::optional<UsagePreset> preset() const;
    // Sets every switch of the preset; simple also turns automation, the Focus filter,
    // calendar sync and allowed windows off.
    void apply(UsagePreset preset);

signals:
    // Announced after any setting changed, with its key; the specific signal comes first.
    void settingChanged(const QString &key);

    void hasOnboardedChanged(bool value);
    void personalityChanged(Personality value);
    void nagIntensityChanged(double value);
    void soundsEnabledChanged(bool value);
    void profanityChanged(bool value);
    void chaosModeChanged(bool value);
    void voiceModeChanged(VoiceMode value);
    void voiceVolumeChanged(double value);
    void quietDuringCallsChanged(bool value);
    void defaultMinutesChanged(int value);
    void customMinutesChanged(int value);
    void suspiciousDelayChanged(double value);
    void interventionDelayChanged(double value);
    void breakThresholdMinutesChanged(int value);
    void breakLengthMinutesChanged(int value);
    void backToWorkCleanupChanged(DistractionCleanup value);
    void hintPlacementChanged(HintPlacement value);
    void relevantAppsChanged(const AppRuleList &value);
    void distractingAppsChanged(const AppRuleList &value);
    void relevantDomainsChanged(const QStringList &value);
    void distractingDomainsChanged(const QStringList &value);
    void showDockIconChanged(bool value);
    void showTimerInMenuBarChanged(bool value);
    void notificationsEnabledChanged(bool value);
    void sessionSoundsChanged(bool value);
    void shortcutsChanged(const ShortcutMap &value);
    void trackWindowTitlesChanged(bool value);
    void trackBrowserDomainsChanged(bool value);
    void browserConsentChanged(const IntegerMap &value);
    void keepHistoryChanged(bool value);
    void storedJustGoChanged(bool value);
    void storedGuessTaskChanged(bool value);
    void storedAskFirstStepChanged(bool value);
    void storedDailyPlanChanged(bool value);
    void storedCaptureStartsChanged(bool value);
    void storedAllowAutomationChanged(bool value);
    void storedWorkHoursChanged(bool value);
    void workDaysChanged(const WeekdayList &value);
    void workStartChanged(int value);
    void workEndChanged(int value);
    void lunchBreakChanged(bool value);
    void lunchStartChanged(int value);
    void lunchEndChanged(int value);
    void morningPromptChanged(bool value);
    void offerSessionsChanged(bool value);
    void autoStartOffersChanged(bool value);
    void askWhenDriftingChanged(bool value);
    void endOfDayChanged(bool value);
    void checkInMinutesChanged(int value);
    void mutedDayChanged(const QString &value);
    void tomorrowFirstChanged(const QString &value);
    void morningDayChanged(const QString &value);
    void endDayChanged(const QString &value);
    void storedFocusFilterChanged(bool value);
    void storedCalendarSyncChanged(bool value);
    void calendarKeywordsChanged(const QStringList &value);
    void calendarStartsChanged(bool value);
    void calendarPausesMeetingsChanged(bool value);
    void calendarFolderChanged(const QString &value);
    void storedBreadcrumbsChanged(bool value);
    void storedJarAtBreakChanged(bool value);
    void storedAllowedWindowsOnChanged(bool value);
    void allowedWindowsChanged(const AllowedWindowList &value);
    void storedBreakCoachChanged(bool value);
    void storedStuckCheckChanged(bool value);
    void stuckMinutesChanged(int value);
    void storedPatternsChanged(bool value);
    void storedTaskKindsChanged(bool value);
    void storedRememberThingsChanged(bool value);
    void storedPraiseChanged(bool value);
    void storedLivelyEyesChanged(bool value);
    void eyeAccessoryChanged(const QString &value);
    void storedAchievementsChanged(bool value);
    void receiptChanged(bool value);
    void storedStakesChanged(bool value);
    void stakeLimitChanged(int value);
    void stakeForfeitChanged(const QString &value);
    void storedAmbientChanged(AmbientSound value);
    void ambientVolumeChanged(double value);
    void ambientDucksChanged(bool value);
    void buddiesEnabledChanged(bool value);
    void buddyNameChanged(const QString &value);
    void buddyShareTaskChanged(bool value);
    void surprisesChanged(bool value);
    void paperclipFoundChanged(bool value);
    void installedOnChanged(const QString &value);
    void surpriseLogChanged(const StringMap &value);

private:
    UserDefaults &m_defaults;
    QString m_buddyID;
    mutable std::optional<QString> m_accountName;

#define ZY_DECLARE_MEMBER(Type, name, Name, key, Rule, def) Type m_##name{};
    ZY_SETTINGS(ZY_DECLARE_MEMBER)
#undef ZY_DECLARE_MEMBER
};
