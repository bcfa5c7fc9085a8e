/*
 * Plays the small surprises: guest cards, one-line jokes, the paperclip and the shared blink with
 * buddies. surprisesTick drives the timed part, and surprisesAtStart adds its own when
 * startSession has finished its work. What was already shown is kept per id in the settings'
 * surprise log, which logSurprise writes and doneToday reads; an entry is logged before its
 * surprise is shown. Cards go out through showNudge, jokes through egg.
 */
#include "engine/AppModel.h"

#include "companion/MediaInUse.h"
#include "companion/Memory.h"
#include "companion/Surprises.h"
#include "engine/Fmt.h"
#include "platform/FrontWindow.h"
#include "platform/IdleMonitor.h"
#include "sensing/ActivityWatcher.h"
#include "sensing/BrowserTables.h"
#include "sensing/Permissions.h"
#include "storage/DayKey.h"
#include "storage/HistoryStore.h"
#include "storage/LocalTime.h"
#include "storage/SettingsStore.h"

#include <QRandomGenerator>

#include <algorithm>

namespace {

// The log's ids, one per once-a-day surprise.
const QString guestId = QStringLiteral("guest");
const QString mugId = QStringLiteral("mug");
const QString bedId = QStringLiteral("bed");
const QString clippyId = QStringLiteral("clippy");
const QString rickrollId = QStringLiteral("rickroll");
const QString ownSiteId = QStringLiteral("ownSite");
const QString tenthId = QStringLiteral("tenth");
const QString letterTipId = QStringLiteral("letterTip");
// The letter tip's log value once the user has switched it off for good.
const QString letterTipOff = QStringLiteral("off");

const QString pirateLine = QStringLiteral("Arr. Back to work.");

// Input this recent counts as someone at the machine.
constexpr double lookAroundInputSeconds = 60;
constexpr double guestInputSeconds = 30;
// A letter must stay in front this long before the paperclip offers help.
constexpr qint64 letterSeconds = 10;

} // namespace

// One entry per id holds the last day it was logged, so a new day frees the surprise without any
// clean-up.
bool AppModel::doneToday(const QString &id) const
{
    return m_settings.surpriseLog().value(id) == HistoryStore::dayKey(m_now);
}

// Rewrites the whole log with one entry replaced, so the other ids keep their days.
// paperclipNeverAgain passes a word instead of a day key.
void AppModel::logSurprise(const QString &id, const std::optional<QString> &dayKey)
{
    StringMap log = m_settings.surpriseLog();
    log.insert(id, dayKey.value_or(HistoryStore::dayKey(m_now)));
    m_settings.setSurpriseLog(log);
}

// True when a card or joke would interrupt nothing. The device queries come last, so the cheap
// checks on the model's own state can spare them.
bool AppModel::isCalm() const
{
    if (m_nudge || m_intervention || m_breakPrompt)
        return false;
    if (m_statusItem && m_statusItem->popoverShowing())
        return false;
    if (m_focusFilterQuiet || m_inMeeting)
        return false;
    return !MediaInUse::microphone() && !MediaInUse::camera();
}

std::optional<GuestVisit> AppModel::pendingVisit() const
{
    // No visit once the guest id is logged today, whichever guest it was for.
    const std::optional<Occasion> today = occasion();
    if (!today || doneToday(guestId))
        return std::nullopt;
    const QDate day = LocalTime::of(m_now).date();
    // A missing or unreadable install date counts as installed today.
    const QDate installed = DayKey::parse(m_settings.installedOn()).value_or(day);
    return visit(*today, Surprises::years(installed, day));
}

bool AppModel::letterTipAvailable() const
{
    const StringMap log = m_settings.surpriseLog();
    const auto entry = log.constFind(letterTipId);
    if (entry == log.cend())
        return true;
    // An entry that is not a date, such as the one paperclipNeverAgain stores, blocks the tip with
    // no end.
    const std::optional<QDate> shown = DayKey::parse(*entry);
    if (!shown)
        return false;
    // The pause runs from the start of the day the tip was shown: shown at 15:00, it already has
    // 15 hours behind it.
    return shown->startOfDay().secsTo(m_now) >= letterTipPauseSeconds;
}

void AppModel::egg(const QString &line, const std::optional<Guest> &guest)
{
    setEggLine(line);
    setEggGuest(guest);
    if (m_panels)
        m_panels->flashEgg();
}

void AppModel::surprisesTick()
{
    // A preview ends on time even when surprises were switched off meanwhile.
    if (m_previewUntil && m_now >= *m_previewUntil) {
        m_previewOccasion.reset();
        m_previewUntil.reset();
    }
    if (!m_settings.surprises() || !m_settings.hasOnboarded())
        return;
    buddiesTogetherTick();
    // Looking at the front window and the idle time is kept to every fifth tick. lookAround goes
    // first: if it raises the paperclip, isCalm then holds the guest back.
    if (m_ticks % 5 == 0 && m_phase != Phase::focus) {
        lookAround();
        offerGuest();
    }
}

void AppModel::buddiesTogetherTick()
{
    const BuddyRole::Kind role = m_buddies->role().kind;
    const QList<Buddy> &members = m_buddies->buddies();
    // The empty list is ruled out separately because all_of is true for it, and a user alone in a
    // room would count as together.
    const bool together = m_phase == Phase::focus && m_buddies->isEnabled()
        && (role == BuddyRole::Kind::hosting || role == BuddyRole::Kind::joined) && !members.isEmpty()
        && std::all_of(members.cbegin(), members.cend(), [this](const Buddy &buddy) {
               // A buddy gone quiet is not counted as focusing with us.
               return buddy.status.phase == u"focus" && buddy.lastHeard.isValid() && !buddy.isQuiet(m_now);
           });
    if (!together) {
        // One buddy leaving focus or going quiet ends the stretch; the next one counts from zero
        // and may blink again.
        m_togetherSince.reset();
        m_togetherBlinked = false;
        return;
    }
    if (!m_togetherSince)
        m_togetherSince = m_now;
    // Every machine in the room blinks at the same top of the minute without telling the others.
    if (!m_togetherBlinked && m_togetherSince->secsTo(m_now) >= togetherSeconds
        && m_clock.now().toSecsSinceEpoch() % 60 == 0) {
        // One blink per stretch. If the required time is 25 minutes and the stretch began at
        // 10:00:20, it is reached at 10:25:20 and the blink falls on 10:26:00.
        m_togetherBlinked = true;
        blinkTogether();
        egg(QStringLiteral("Everyone's been focused for 25 minutes. Look at you lot."));
    }
}

void AppModel::blinkTogether()
{
    setBlinking(true);
    setBuddiesBlinking(true);
    refreshStatusItem();
    // Passing this as the context drops the callback if the model is destroyed first.
    QTimer::singleShot(togetherBlinkMs, this, [this] {
        setBlinking(false);
        setBuddiesBlinking(false);
        refreshStatusItem();
    });
}

void AppModel::lookAround()
{
    const FrontWindowInfo front = m_facilities.frontWindow->current();
    // An unknown idle time counts as 0, that is, as someone at the machine.
    const double idleFor = m_facilities.idleMonitor->secondsSinceInput().value_or(0);
    if (!m_settings.trackWindowTitles() || !m_permissions->accessibility() || idleFor >= lookAroundInputSeconds
        || front.windowId == 0 || front.appId.isEmpty() || m_watcher->isOwnApp(front.appId, front.pid)) {
        // Any failed condition restarts the letter's wait, so time spent in another state is not
        // added to it.
        m_letterSince.reset();
        return;
    }
    const bool isBrowser = BrowserTables::isBrowser(front.appId);
    const QString title = front.title.value_or(QString());
    // surprisesTick calls this outside focus, so the own-site joke cannot come from here; the two
    // title jokes can.
    noticeTitle(title, std::nullopt, isBrowser);

    // A browser's app id says nothing about writing, so there the title has to name the editor.
    const bool writer
        = Surprises::letterApps().contains(front.appId) || (isBrowser && title.contains(QLatin1String("Google Docs")));
    if (writer && Surprises::looksLikeLetter(title)) {
        if (!m_letterSince)
            m_letterSince = m_now;
        // The wait is not tied to one title, so moving between letters keeps it running. When only
        // calm or the pause is lacking, m_letterSince stays set and the tip comes at the first
        // look that allows it.
        if (m_letterSince->secsTo(m_now) >= letterSeconds && letterTipAvailable() && isCalm()) {
            m_letterSince.reset();
            summonPaperclip(PaperclipTip::letter);
        }
        return;
    }
    m_letterSince.reset();
}

void AppModel::offerGuest()
{
    // A preview from the settings is only a look: it must not use up the day's real guest.
    if (m_previewUntil)
        return;
    // The day first: asking whether a microphone or camera is in use may start a process, and
    // most days have no guest to offer at all.
    const std::optional<Occasion> today = occasion();
    if (!today || doneToday(guestId))
        return;
    const double idleFor = m_facilities.idleMonitor->secondsSinceInput().value_or(0);
    if (idleFor >= guestInputSeconds || !isCalm())
        return;
    // A day can have an occasion but no visit; pirate day then gets a spoken line instead of a
    // card. Both use the guest id, so either one uses up the day.
    if (const auto visit = pendingVisit()) {
        logSurprise(guestId);
        showNudge(NudgeKind::guest(*visit));
    } else if (*today == Occasion::pirateDay) {
        logSurprise(guestId);
        egg(pirateLine);
    }
}

void AppModel::noticeTitle(const std::optional<QString> &title, const std::optional<QString> &domain, bool isBrowser)
{
    if (!m_settings.surprises())
        return;
    // Lower case makes the matches ignore case. At most one joke is told per call, and a branch
    // already used today falls through: a title with both phrases gives the paperclip's line now
    // and the song's on the next look.
    const QString lower = title.value_or(QString()).toLower();
    if (title && lower.contains(QLatin1String("clippy")) && !doneToday(clippyId)) {
        logSurprise(clippyId);
        m_settings.setPaperclipFound(true);
        egg(QStringLiteral("Who's that? Never heard of him."), Guest::paperclip);
    } else if (title && lower.contains(QLatin1String("never gonna give you up")) && !doneToday(rickrollId)) {
        logSurprise(rickrollId);
        egg(QStringLiteral("Nice try."));
    } else if (m_phase == Phase::focus && Surprises::isOwnSite(domain, title, isBrowser) && !doneToday(ownSiteId)) {
        logSurprise(ownSiteId);
        egg(QStringLiteral("Flattered. Still a distraction."));
    }
}

void AppModel::surprisesAtStart(const FocusSession &session)
{
    if (!m_settings.surprises())
        return;
    const QDateTime local = LocalTime::of(m_now);
    const int hour = local.time().hour();
    // The first two lines are not logged and can come at each matching start; the bedtime line
    // comes once a day, from 2:00 to 4:59 local time.
    if (session.honest) {
        egg(QStringLiteral("At least you're honest. I won't catch you this time."));
    } else if (Surprises::isAboutZy(session.task)) {
        egg(QStringLiteral("Meta."));
    } else if (hour >= 2 && hour <= 4 && !doneToday(bedId)) {
        logSurprise(bedId);
        if (activePersonality() == Personality::grandpa)
            egg(QStringLiteral("Go to bed, kid. It'll keep till mornin'."));
        else
            egg(QStringLiteral("It's ") + Fmt::time(m_now) + QStringLiteral(". Go to bed."));
    }

    // Nothing while a guest is only being previewed from the settings: the day's real visit
    // (or the Monday mug) waits for a start after the preview.
    if (m_intervention || m_previewUntil)
        return;
    // The day's guest goes before the Monday mug. The mug also checks the guest id, since
    // pendingVisit is empty once the guest has been and the mug would otherwise follow on the next
    // start.
    if (const auto visit = pendingVisit()) {
        logSurprise(guestId);
        showNudge(NudgeKind::guest(*visit));
    } else if (local.date().dayOfWeek() == Qt::Monday && !doneToday(mugId) && !doneToday(guestId)) {
        logSurprise(mugId);
        showNudge(
            NudgeKind::guest(GuestVisit { Guest::mug, QStringLiteral("MONDAY."), QStringLiteral("I know. Me too.") }));
    }
}

// Counts pokes in a sliding window and returns true only for the one that gets the answer.
bool AppModel::eyePoked()
{
    if (!m_settings.surprises())
        return false;
    const QDateTime at = m_clock.now();
    // A poke later than now came before a step back of the clock that no tick has seen yet.
    m_eyePokes.removeIf([&at](const QDateTime &poke) {
        const qint64 age = poke.msecsTo(at);
        return age >= pokeWindowSeconds * 1000 || age < 0;
    });
    m_eyePokes.append(at);
    if (m_eyePokes.size() < pokesToAnswer)
        return false;
    // Starting from empty again means the next answer needs a full new set of pokes.
    m_eyePokes.clear();
    if (m_statusItem)
        m_statusItem->close();
    egg(QStringLiteral("ZU! Stop poking me."));
    return true;
}

// Asking for the line uses it up for today, so call it only when the line will be shown. The test
// is for ten or more, so a count that passed ten while surprises were off still gets its line,
// with its real number, such as twelve.
std::optional<QString> AppModel::tenthCatchLine(const QString &label)
{
    const int count = incidentsForCurrent();
    if (count < 10 || !m_settings.surprises() || doneToday(tenthId))
        return std::nullopt;
    logSurprise(tenthId);
    return Memory::ordinal(count) + QLatin1Char(' ') + label
        + QStringLiteral(" today. Should I just add it to your plan?");
}

void AppModel::summonPaperclip(PaperclipTip tip)
{
    // Has to be read before the next line marks the paperclip as found, or it would never count as
    // just found.
    setPaperclipJustFound(!m_settings.paperclipFound());
    m_settings.setPaperclipFound(true);
    setPaperclipReply(std::nullopt);
    // Only the letter tip is logged; a paperclip summoned by a capture leaves the pause or a
    // permanent refusal untouched.
    if (tip == PaperclipTip::letter)
        logSurprise(letterTipId);
    if (m_statusItem && m_statusItem->popoverShowing())
        m_statusItem->close();
    showNudge(NudgeKind::paperclip(tip));
}

const QStringList &AppModel::paperclipReplies()
{
    static const QStringList replies {
        QStringLiteral("Great. Start with “Dear”."),
        QStringLiteral("Have you tried typing it?"),
        QStringLiteral("Tip: letters go in envelopes."),
        QStringLiteral("I'd love to help. I can't, but I'd love to."),
    };
    return replies;
}

void AppModel::paperclipYes()
{
    const QStringList &replies = paperclipReplies();
    // bounded leaves out its upper end, so four replies give an index from 0 to 3.
    setPaperclipReply(replies.at(QRandomGenerator::global()->bounded(int(replies.size()))));
}

void AppModel::paperclipNeverAgain()
{
    // Replaces the day logged when the tip was shown, which would only have paused it.
    logSurprise(letterTipId, letterTipOff);
    setPaperclipReply(QStringLiteral("Okay. (I wasn't going to.)"));
    // Another card opened meanwhile is the user's business; only the paperclip's own goes.
    QTimer::singleShot(neverAgainCloseMs, this, [this] {
        if (m_nudge && m_nudge->kind == NudgeKind::Kind::paperclip)
            dismissNudge();
    });
}

void AppModel::tryPaperclip()
{
    m_settings.setPersonality(Personality::paperclip);
    dismissNudge();
    refreshStatusItem();
}

void AppModel::previewSurprise(Occasion occasion)
{
    m_previewOccasion = occasion;
    // While this is set, offerGuest and surprisesAtStart offer no guest; surprisesTick clears it.
    // Nothing is logged here, so the real day keeps its surprise.
    m_previewUntil = m_now.addSecs(previewSeconds);
    refreshStatusItem();
    if (const auto guest = visit(occasion, 1))
        showNudge(NudgeKind::guest(*guest));
    else if (occasion == Occasion::pirateDay)
        egg(pirateLine);
}

// Unlike summonPaperclip, this neither marks the paperclip as found nor logs the tip.
void AppModel::previewPaperclip()
{
    setPaperclipReply(std::nullopt);
    setPaperclipJustFound(false);
    showNudge(NudgeKind::paperclip(PaperclipTip::letter));
}

std::optional<std::pair<Occasion, QDateTime>> AppModel::nextOccasion(int withinDays) const
{
    const std::optional<QDate> installed = InForce::installDay(m_settings.installedOn());
    const QDate today = LocalTime::of(m_now).date();
    // Today is left out and the last day is included: 7 looks from tomorrow to the same weekday
    // next week. Zero or less finds nothing.
    for (int offset = 1; offset <= withinDays; ++offset) {
        const QDate day = today.addDays(offset);
        if (const auto found = occasionOn(day, installed))
            return std::pair { *found, day.startOfDay() };
    }
    return std::nullopt;
}
