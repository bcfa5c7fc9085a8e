#include "engine/AppModel.h"

#include "companion/AmbientPlayer.h"
#include "companion/Costume.h"
#include "companion/MediaInUse.h"
#include "companion/Mood.h"
#include "companion/Notifier.h"
#include "companion/SoundPlayer.h"
#include "companion/VoiceLibrary.h"
#include "companion/VoicePlayer.h"
#include "platform/AudioStream.h"
#include "platform/DesktopEntries.h"
#include "sensing/ActivityWatcher.h"
#include "sensing/BrowserConsent.h"
#include "sensing/BrowserReader.h"
#include "sensing/CalendarWatcher.h"
#include "sensing/LearnedRules.h"
#include "sensing/Permissions.h"
#include "storage/DayKey.h"
#include "storage/HistoryStore.h"
#include "storage/JarStore.h"
#include "storage/PlanStore.h"
#include "storage/ProgressStore.h"
#include "storage/SettingsStore.h"
#include "storage/Storage.h"
#include "storage/UserDefaults.h"

#include <cmath>

namespace {

QPointer<AppModel> sharedModel;

} // namespace

#define ZY_DEFINE_MODEL_SETTER(Type, name, Name, initial)                                                              \
    void AppModel::set##Name(const Type &value)                                                                        \
    {                                                                                                                  \
        if (m_##name == value)                                                                                         \
            return;                                                                                                    \
        m_##name = value;                                                                                              \
        emit name##Changed();                                                                                          \
    }
ZY_MODEL_PUBLISHED(ZY_DEFINE_MODEL_SETTER)
#undef ZY_DEFINE_MODEL_SETTER

AppModel::AppModel(SettingsStore &settings, Facilities facilities, const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_clock(clock)
    , m_facilities(std::move(facilities))
{
    Q_ASSERT(m_facilities.frontWindow && m_facilities.trust && m_facilities.idleMonitor && m_facilities.appControl
        && m_facilities.browserBridge && m_facilities.calendarSource);

    // Components with fixed defaults first; the detector, break engine and workday engine are
    // values that start at their defaults.
    m_entries = std::make_unique<DesktopEntries>();
    m_consent = std::make_unique<BrowserConsent>(m_settings);
    m_browserReader = std::make_unique<BrowserReader>(*m_facilities.browserBridge, *m_consent, m_clock);
    m_ambientPlayer = m_facilities.audio ? std::make_unique<AmbientPlayer>(std::move(m_facilities.audio))
                                         : std::make_unique<AmbientPlayer>();
    m_calendar = std::make_unique<CalendarWatcher>(*m_facilities.calendarSource);
    // A model built without a facility leaves the one already in place (the screenshot run's
    // second model must not silence the live one).
    if (m_facilities.audioOut)
        SoundPlayer::setOutput(m_facilities.audioOut);
    if (m_facilities.notifications)
        Notifier::setSink(m_facilities.notifications);
    if (m_facilities.mediaInUse)
        MediaInUse::setSource(m_facilities.mediaInUse);
    m_voices = std::make_unique<VoiceLibrary>();
    m_voicePlayer = std::make_unique<VoicePlayer>(m_facilities.audioOut);
    m_watcher = std::make_unique<ActivityWatcher>(
        *m_facilities.frontWindow, *m_facilities.trust, *m_browserReader, *m_entries, m_clock);

    m_now = m_clock.now();

    // The stores read their files themselves (nothing while storage is disabled); a file that
    // cannot be used leaves that store empty, and it is kept aside rather than overwritten.
    m_history = std::make_unique<HistoryStore>(m_clock);
    m_jar = std::make_unique<JarStore>(m_clock);
    m_permissions
        = std::make_unique<Permissions>(*m_facilities.trust, *m_consent, *m_facilities.browserBridge, *m_entries);
    m_learned = std::make_unique<LearnedRules>();
    m_plan = std::make_unique<PlanStore>(m_clock);
    m_progress = std::make_unique<ProgressStore>();
    m_buddies = std::make_unique<BuddyRoom>(m_settings.buddyID(), m_settings.buddyDisplayName(), true);
    if (m_facilities.serviceDiscovery)
        m_buddies->setServiceDiscovery(m_facilities.serviceDiscovery);

    m_draftMinutes = m_settings.defaultMinutes();
    m_history->setPersist(m_settings.keepHistory());
    // The morning check-in and the wrap-up come once a day, however often Zy starts that day.
    if (!m_settings.morningDay().isEmpty())
        m_workday.morningDay = m_settings.morningDay();
    if (!m_settings.endDay().isEmpty())
        m_workday.endDay = m_settings.endDay();

    // Launching with the setting already off keeps an existing file; only switching it off
    // while running removes it.
    connect(&m_settings, &SettingsStore::keepHistoryChanged, this, [this](bool keep) {
        m_history->setPersist(keep);
        if (!keep)
            Storage::deleteFile(HistoryStore::fileName);
    });
    // The length picked for the next session follows the default, except while one runs.
    // The judging objects are rebuilt on the next read after a setting they come from changed.
    const auto forgetClassifier = [this] {
        m_classifier.reset();
        m_judged.reset();
    };
    connect(&m_settings, &SettingsStore::relevantAppsChanged, this, forgetClassifier);
    connect(&m_settings, &SettingsStore::distractingAppsChanged, this, forgetClassifier);
    connect(&m_settings, &SettingsStore::relevantDomainsChanged, this, forgetClassifier);
    connect(&m_settings, &SettingsStore::distractingDomainsChanged, this, forgetClassifier);
    const auto forgetThresholds = [this] { m_thresholds.reset(); };
    connect(&m_settings, &SettingsStore::nagIntensityChanged, this, forgetThresholds);
    connect(&m_settings, &SettingsStore::suspiciousDelayChanged, this, forgetThresholds);
    connect(&m_settings, &SettingsStore::interventionDelayChanged, this, forgetThresholds);
    connect(&m_settings, &SettingsStore::chaosModeChanged, this, forgetThresholds);
    connect(&m_settings, &SettingsStore::defaultMinutesChanged, this, [this](int minutes) {
        if (m_phase != Phase::focus)
            setDraftMinutes(minutes);
    });
    // Any setting may change what the item draws; redraw one step later, once it is stored.
    connect(&m_settings, &SettingsStore::settingChanged, this,
        [this] { QTimer::singleShot(0, this, [this] { refreshStatusItem(); }); });

    // The cues' sounds are made on another thread while none is needed yet, at start and when
    // a switch turns cues on, so that a cue only hands bytes over.
    const auto prepareCues = [this] {
        if (m_settings.soundsEnabled() || m_settings.sessionSounds())
            SoundPlayer::prepare();
    };
    prepareCues();
    connect(&m_settings, &SettingsStore::soundsEnabledChanged, this, prepareCues);
    connect(&m_settings, &SettingsStore::sessionSoundsChanged, this, prepareCues);

    // The ambient choice and its volume reach a sound that is playing at once.
    connect(&m_settings, &SettingsStore::storedAmbientChanged, this, [this] { ambientSettingsChanged(); });
    connect(&m_settings, &SettingsStore::ambientVolumeChanged, m_ambientPlayer.get(), &AmbientPlayer::setVolume);

    m_jarOpenCount = int(m_jar->open().size());
    connect(m_jar.get(), &JarStore::itemsChanged, this, [this] {
        int open = 0;
        for (const JarItem &item : m_jar->items())
            open += item.done ? 0 : 1;
        QTimer::singleShot(0, this, [this, open] { jarChanged(open); });
    });

    // After a consent answer every browser is asked afresh at its next read. A browser just
    // allowed whose tabs still cannot be read says why at once, in the row that asked.
    m_permissions->onBrowserConsentChange = [model = QPointer<AppModel>(this)] {
        if (!model)
            return;
        model->m_browserReader->clearConsentCache();
        // Outside a session the context is an old one; the next session's first tick decides.
        const std::optional<ActivitySnapshot> front = model->m_context;
        const bool inFocus = model->m_phase == Phase::focus;
        model->setBrowserTrouble(front && inFocus ? model->browserTroubleFor(*front) : std::nullopt);
        model->setBrowserNeedingConsent(std::nullopt);
    };
}

AppModel::~AppModel()
{
    // The watcher and permissions hold references to the helpers; let them go first.
    if (m_permissions)
        m_permissions->onBrowserConsentChange = nullptr;
    m_watcher.reset();
    m_permissions.reset();
}

AppModel *AppModel::shared()
{
    return sharedModel.data();
}

void AppModel::setShared(AppModel *model)
{
    sharedModel = model;
}

void AppModel::start()
{
    if (m_timer || m_ticksStopped)
        return;
    m_permissions->refreshAccessibility();
    // The desktop session may have forgotten that tab reading was switched on.
    m_permissions->restoreReading();
    noteInstallDay();

    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    m_timer->setTimerType(Qt::CoarseTimer);
    connect(m_timer, &QTimer::timeout, this, [this] {
        tick();
        blinkStep();
    });
    m_timer->start();

    startBuddies();
    m_blinkSchedule.schedule();
}

void AppModel::stopTicking()
{
    m_ticksStopped = true;
    if (m_timer)
        m_timer->stop();
}

void AppModel::tick()
{
    const QDateTime now = m_clock.now();
    if (m_now.isValid() && now.isValid() && now < m_now)
        clockSteppedBack(now.msecsTo(m_now));
    setNow(now);
    ++m_ticks;

    switch (m_phase) {
    case Phase::focus:
        m_watcher->readTitles = m_settings.trackWindowTitles();
        m_watcher->readBrowser = m_settings.trackBrowserDomains();
        m_watcher->poll();
        setContext(m_watcher->current());
        focusTick();
        break;
    case Phase::rest:
        restTick();
        break;
    case Phase::idle:
    case Phase::complete:
        break;
    }

    routineTick();
    surprisesTick();
    if (m_buddies->isEnabled())
        m_buddies->tick(buddyStatus(), m_now);
    if (m_ticks % saveEvery == 0)
        persistAll();
    if (m_ticks % trustEvery == 0)
        m_permissions->refreshAccessibility();
    refreshStatusItem();
}

void AppModel::clockSteppedBack(qint64 ms)
{
    const auto back = [ms](std::optional<QDateTime> &moment) {
        if (moment)
            moment = moment->addMSecs(-ms);
    };
    if (m_session) {
        FocusSession session = *m_session;
        session.startedAt = session.startedAt.addMSecs(-ms);
        setSession(session);
    }
    if (m_rest) {
        BreakSession rest = *m_rest;
        rest.startedAt = rest.startedAt.addMSecs(-ms);
        setRest(rest);
    }
    m_detector.clockSteppedBack(ms);
    back(m_nudgeShownAt);
    back(m_letterSince);
    back(m_togetherSince);
    back(m_workday.quietUntil);
    back(m_workday.endSnoozedUntil);
    back(m_previewUntil);
    for (QDateTime &poke : m_eyePokes)
        poke = poke.addMSecs(-ms);
}

void AppModel::persistAll()
{
    // With the history setting off the store forgets the unsaved mark and writes nothing.
    m_history->saveIfNeeded();
    m_plan->saveIfNeeded();
    // These write on every change; a write that failed is tried again here.
    m_jar->saveIfNeeded();
    m_progress->saveIfNeeded();
    m_learned->saveIfNeeded();
}

void AppModel::perform(ShortcutAction action)
{
    switch (action) {
    case ShortcutAction::capture:
        if (m_panels)
            m_panels->showCapture(captureStartsSession());
        break;
    case ShortcutAction::open:
        if (m_statusItem) {
            if (m_statusItem->popoverShowing())
                m_statusItem->close();
            else
                m_statusItem->open(Route::main);
        }
        break;
    case ShortcutAction::jar:
        if (m_statusItem)
            m_statusItem->open(Route::later);
        break;
    case ShortcutAction::today:
        if (m_statusItem)
            m_statusItem->open(Route::today);
        break;
    case ShortcutAction::justGo:
        if (m_phase != Phase::focus)
            startSession(QString(), 0, std::nullopt, std::nullopt, SessionOrigin::justGo, std::nullopt);
        break;
    case ShortcutAction::takeBreak:
        if (m_phase != Phase::rest)
            startBreak();
        break;
    case ShortcutAction::stop:
        if (m_phase == Phase::focus)
            endSession(true);
        else if (m_phase == Phase::rest)
            endBreak(false);
        break;
    }
}

void AppModel::blinkStep()
{
    if (m_blinkSchedule.step())
        blinkOnce();
}

void AppModel::setReduceMotion(bool reduce)
{
    m_reduceMotion = reduce;
    m_blinkSchedule.setReduceMotion(reduce);
    if (reduce && m_blinking) {
        setBlinking(false);
        refreshStatusItem();
    }
}

void AppModel::blinkOnce()
{
    if (m_phase == Phase::rest || m_reduceMotion)
        return;
    setBlinking(true);
    refreshStatusItem();
    QTimer::singleShot(BlinkSchedule::lengthMs, this, [this] {
        setBlinking(false);
        refreshStatusItem();
    });
}

void AppModel::refreshStatusItem()
{
    if (m_statusItem)
        m_statusItem->refresh();
}

Personality AppModel::activePersonality() const
{
    return InForce::activePersonality(m_settings.personality(), occasion());
}

VoiceMode AppModel::voiceMode() const
{
    return InForce::voiceMode(m_settings.voiceMode());
}

std::optional<Occasion> AppModel::occasion() const
{
    return InForce::occasion(
        m_settings.surprises(), { m_previewOccasion, m_previewUntil }, m_now, m_settings.installedOn(), m_occasionOfDay);
}

void AppModel::noteInstallDay()
{
    const auto day = InForce::installDayToNote(m_settings.installedOn(), m_history->file().days.keys(), m_now);
    if (day)
        m_settings.setInstalledOn(*day);
}
