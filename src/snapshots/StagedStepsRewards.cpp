// The rewards, the buddies and the surprises.

#include "snapshots/StagedRun.h"

#include "buddies/BuddyRoom.h"
#include "buddies/views/BuddiesPane.h"
#include "companion/Memory.h"
#include "companion/Voice.h"
#include "companion/views/AccessoryView.h"
#include "companion/views/Environment.h"
#include "companion/views/Eyes.h"
#include "companion/views/Palette.h"
#include "dayviews/CrimesReceipt.h"
#include "panels/EggBubble.h"
#include "panels/PaperclipCard.h"
#include "panels/PokeBubble.h"
#include "panels/StuckCard.h"
#include "settings/ExtrasPane.h"
#include "snapshots/DrawingParts.h"
#include "snapshots/ShotViews.h"
#include "storage/EyeAccessory.h"
#include "storage/HistoryStore.h"
#include "storage/LocalTime.h"
#include "storage/ProgressStore.h"
#include "storage/SettingsStore.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTimeZone>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using namespace DrawingParts;

// Seconds in a day, for addSecs(). This is elapsed time, so a step across a daylight saving change
// lands an hour off on the wall clock.
constexpr qint64 day = 86400;
const QString reddit = QStringLiteral("Reddit");
const QString researchTask = QStringLiteral("Research ESP32 MQTT");
// Shared by the trophy on the shelf and the toast that announces it, so both tell the same story.
const QString researchDetail = QStringLiteral("Went into an ESP32 YouTube video and came back.");

// Two o'clock in the afternoon of `start`'s day, where the lively eyes look their smuggest;
// `start` itself when the day has no such time.
QDateTime afternoonOf(const QDateTime &start)
{
    // Built in the time zone of `start`, so the hour is two o'clock there and the date stays the
    // same.
    const QDateTime afternoon(start.date(), QTime(14, 0), start.timeZone());
    return afternoon.isValid() ? afternoon : start;
}

Unlock unlock(const QString &id, const QDateTime &at, const std::optional<QString> &detail = std::nullopt)
{
    return Unlock { id, at, detail };
}

// A staged trophy shelf: seven earned over the last days, the research one an hour ago, and one
// forfeit owed today.
ProgressFile rewardsProgress(const QDateTime &start)
{
    ProgressFile file;
    const QStringList earned { QStringLiteral("first"), QStringLiteral("clean"), QStringLiteral("hatTrick"),
        QStringLiteral("cleanTen"), QStringLiteral("boomerang"), QStringLiteral("spotless") };
    // Oldest first: index 0 lies 10 days back and index 5 lies 5 days back, so the trophy added
    // after the loop, 4 days back, continues the row. A longer list would run into it.
    for (qsizetype i = 0; i < earned.size(); ++i)
        file.unlocked << unlock(earned[i], start.addSecs(-(10 - i) * day));
    // The crown the focus picture wears is only worn once its trophy is earned.
    file.unlocked << unlock(QStringLiteral("days7"), start.addSecs(-4 * day));
    file.unlocked << unlock(QStringLiteral("research"), start.addSecs(-3600), researchDetail);
    // The totals are set by hand and not worked out from any history. The receipt picture is given
    // the same streak of 4 by hand, so change the two together.
    file.streak = 4;
    file.bestStreak = 6;
    file.cleanTotal = 12;
    file.completedTotal = 0;
    // The debt is filed under the day of `start`. The clock later moves to the afternoon of that
    // same day, so it still counts as today's.
    file.debts << Debt { QUuid::createUuid(), QStringLiteral("20 push-ups"), HistoryStore::dayKey(start), 3, false };
    return file;
}

// The day's receipt on the deeper paper, as the receipt page prints it.
class ReceiptPicture : public QWidget
{
public:
    explicit ReceiptPicture(const CrimesReceipt &receipt)
        : m_receipt(receipt)
    {
        // The widget has no layout and no size hint, so this fixed size is what render() draws.
        // Fractions are rounded up so that no edge is cut off; a receipt 300 wide gives a picture
        // 340 wide.
        setFixedSize(int(std::ceil(m_receipt.width)) + 2 * padding, int(std::ceil(m_receipt.height())) + 2 * padding);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Fills the margin as well as the ground under the receipt; otherwise the border would
        // stay clear in the file.
        painter.fillRect(rect(), Palette::paperDeep());
        m_receipt.paint(painter, QPointF(padding, padding));
    }

private:
    // Used for both the size and the painting offset, which keeps the margin equal on all four
    // sides.
    static constexpr int padding = 20;
    CrimesReceipt m_receipt;
};

std::unique_ptr<QWidget> receipt(StagedRun &run)
{
    CrimesReceipt receipt;
    // Reads the day as the model's history holds it now, so the caught count that rewards() writes
    // before this call is on the receipt.
    receipt.day = run.model().history().today();
    // Dated by start(), not by the staged clock, which stands at the afternoon by then; the day is
    // the same.
    receipt.date = run.start();
    receipt.personality = Personality::passiveAggressive;
    receipt.cashierLine = CrimesReceipt::cashierLineFor(run.model().activePersonality());
    receipt.streak = 4;
    receipt.width = 300;
    receipt.cols = 32;
    return std::make_unique<ReceiptPicture>(receipt);
}

// The accessories a trophy earns, each on smug eyes, and the eyes without one.
std::unique_ptr<QWidget> accessories()
{
    // The party hat's brim reaches past the right eye and its pompom 6 above the 30 of room;
    // the row's spacing and its top padding give the extra room back, so the eyes stay in place.
    const int aside = 11;
    // Taken off again below: 36 of room under a top margin of 18 makes 54, the same as 30 under
    // 24.
    const int above = 6;
    auto *row = new QHBoxLayout;
    // With 11 of extra room on each side the spacing falls from 22 to 0, and neighbouring eyes
    // stay as far apart as before. The lower bound keeps a larger `aside` from making the spacing
    // negative.
    row->setSpacing(std::max(0, 22 - 2 * aside));
    const std::pair<EyeAccessory, const char *> worn[] = { { EyeAccessory::partyHat, "Party hat" },
        { EyeAccessory::headband, "Sweatband" }, { EyeAccessory::crown, "Crown" }, { EyeAccessory::halo, "Halo" } };
    QList<QWidget *> stacks;
    for (const auto &[accessory, label] : worn) {
        Eyes *eyes = nullptr;
        QWidget *holder = framedEyes(Mood::smug, 30 + above, &eyes, aside);
        // Needs the eyes that framedEyes() has just handed back through its pointer, so the holder
        // has to be made first.
        new AccessoryView(accessory, eyes);
        stacks << captioned(holder, QString::fromUtf8(label), 8);
    }
    Eyes *bare = nullptr;
    // The bare eyes get the same extra room as the dressed ones, so they line up with the rest of
    // the row.
    stacks << captioned(framedEyes(Mood::smug, 30 + above, &bare, aside), QStringLiteral("smug"), 8);
    for (QWidget *stack : stacks)
        row->addWidget(stack, 0, Qt::AlignBottom);
    return ground(Palette::paper(), row, QMargins(24, 24 - above, 24, 24));
}

// The tray glyph with buddies beside the companion: one, then three.
std::unique_ptr<QWidget> menuBarBuddies()
{
    auto *stack = new QVBoxLayout;
    stack->setSpacing(8);
    // The moods are fixed here and not read from the buddy room, so this picture does not depend
    // on what buddies() has staged. Aligning left lets both glyphs start at the same edge although
    // the second holds more buddies.
    stack->addWidget(glyph(Mood::focused, { Mood::glare }, std::nullopt), 0, Qt::AlignLeft);
    stack->addWidget(
        glyph(Mood::suspicious, { Mood::focused, Mood::cool, Mood::tired }, std::nullopt), 0, Qt::AlignLeft);
    return ground(Qt::white, stack, QMargins(12, 12, 12, 12));
}

// Builds a panel with the model as first argument and the rest passed on, so panel<StuckCard>(run,
// 6) makes a StuckCard from the model and 6. The environment is attached before the view is
// returned, so it is in place when the panel is drawn.
template <typename View, typename... Args> std::unique_ptr<QWidget> panel(StagedRun &run, Args &&...args)
{
    auto view = std::make_unique<View>(run.model(), std::forward<Args>(args)...);
    zyEnvironment(view.get(), run.model());
    return view;
}

// Drawn twice in the run: 1500 high in rewards() while the extras are on, and 700 high at the end
// of surprises().
std::unique_ptr<QWidget> extrasPane(StagedRun &run, int height)
{
    return ShotViews::paneForm(run.staged(), new ExtrasPane(run.model()), QSize(620, height));
}

// Switches the extras together, so rewards() can turn on everything its pictures need and turn the
// same set off again at its end.
void setExtras(SettingsStore &settings, bool on)
{
    settings.setStoredRememberThings(on);
    settings.setStoredPraise(on);
    settings.setStoredLivelyEyes(on);
    settings.setStoredAchievements(on);
    settings.setReceipt(on);
    settings.setStoredStakes(on);
}

// The nearby hosts and the room's members. Every room lies at the demo address, where nothing
// answers.
NearbyRoom nearbyRoom(const QString &hostID, const QString &name)
{
    return NearbyRoom(hostID, name, name, StagedRun::demoAddress, StagedRun::demoPort);
}
// The first host is also the host of the joined room and the one who pokes, so the buddy pictures
// tell one story.
const QString firstHost = QStringLiteral("Mia");
const QString secondHost = QStringLiteral("Tom");
// Kept as text, since a number would lose the leading zero.
const QString joinCode = QStringLiteral("0427");

// A member as the room last heard from it, `heardAgo` seconds before `start`.
Buddy member(const QDateTime &start, const QString &name, const QString &mood, const QString &phase, int minutesLeft,
    qint64 heardAgo = 2, bool isHost = false, int caught = 0, const std::optional<QString> &task = std::nullopt)
{
    // The name doubles as the id, so two members of one room must not share a name.
    BuddyStatus status;
    status.id = name;
    status.name = name;
    status.mood = mood;
    status.phase = phase;
    status.minutesLeft = minutesLeft;
    status.catches = caught;
    status.task = task;
    // The time last heard is counted back from `start`, while the room goes by the staged clock.
    // buddies() therefore relies on the clock standing at start() again, which rewards() sees to.
    return Buddy { status, start.addSecs(-heardAgo), isHost };
}

// Sits in both the hosted and the joined room.
const QString hostingFirst = QStringLiteral("Jonas");

// An empty room with buddies on, no one in it, the given rooms nearby.
void roomOff(BuddyRoom &room, const QList<NearbyRoom> &nearby)
{
    // Sets every part explicitly, because the same room object is reused and would otherwise keep
    // the members, role or code of the picture before. The room whose code is being asked for is
    // not among them; buddies() clears that itself.
    room.setEnabled(true);
    room.setRole(BuddyRole::off());
    room.setBuddies({});
    room.setNearby(nearby);
    room.setJoinCode(QString());
}

} // namespace

// Stages the extras on top of the simple preset, moves the clock to the afternoon for its pictures
// and puts most of this back at the end. The order matters throughout: the receipt, for instance,
// relies on the catches recorded for an earlier picture.
void StagedSteps::rewards(StagedRun &run)
{
    AppModel &model = run.model();
    SettingsStore &settings = run.settings();
    const QDateTime start = run.start();

    settings.apply(UsagePreset::simple);
    // After the preset, so that these switches have the last word over whatever it sets.
    setExtras(settings, true);
    settings.setEyeAccessory(QStringLiteral("partyHat"));
    // Replaces the whole progress file, so nothing earned or owed in earlier steps mixes with the
    // staged shelf.
    model.progress().setFile(rewardsProgress(start));
    model.setPhase(Phase::idle);
    model.setRoute(Route::main);
    // From here until the end of this step the clock and start() differ, so times the pictures
    // show as running are counted from the clock.
    run.setNow(afternoonOf(start));
    run.shoot(QStringLiteral("80-idle-smug-hat-debt"), ShotViews::popover(run.staged()));

    settings.setEyeAccessory(QStringLiteral("crown"));
    // Fifteen minutes in by the clock the picture shows, whatever time of day the run is made.
    model.setSession(StagedRun::session(researchTask, 45, run.staged().clock().now().addSecs(-900), 890));
    model.setPhase(Phase::focus);
    model.setDriftLevel(DriftLevel::focused);
    model.setRelevance(Relevance::relevant());
    run.shoot(QStringLiteral("81-focus-crown"), ShotViews::popover(run.staged()));

    // The drift level stays at focused; only the relevance changes for the caught panel.
    model.setRelevance(Relevance::distracting(reddit, StagedRun::siteKey));
    MemoryFacts facts;
    facts.todayCount = 3;
    // The habit of the weekday the picture's clock shows, as the live memory would find it.
    facts.weekdayHabit
        = QLocale().dayName(LocalTime::of(run.staged().clock().now()).date().dayOfWeek(), QLocale::LongFormat);
    facts.daysInARow = 0;
    facts.streakLost = 0;
    // Personality and profanity are read after the preset was applied, so the memory line speaks
    // in the voice these pictures are set to.
    const Voice voice { model.activePersonality(), settings.profanity() };
    model.setMemoryLine(voice.memory(facts, reddit));
    // Changes today's entry in the model's history, not just this picture, so the 2 catches are
    // also what the receipts further down find.
    model.history().updateToday([](DayStats &today) { today.caught = 2; });
    run.shoot(
        QStringLiteral("82-caught-memory-stake"), ShotViews::intervention(run.staged(), InterventionKind::caught));

    // Memory line and session are cleared before the completion, so nothing of the caught scene
    // remains on the done screen.
    model.setMemoryLine(std::nullopt);
    model.setSession(std::nullopt);
    model.setPhase(Phase::complete);
    // 2640 focused seconds are 44 of the 45 minutes, with no catches, which suits the praise set
    // next.
    model.setLastCompleted(StagedRun::completed(researchTask, 45, 2640, 0));
    model.setPraiseLine(Voice { model.activePersonality(), settings.profanity() }.praise(1));
    // Both ids are on the staged shelf already; here they are marked as new as well, for the done
    // screens.
    model.setNewUnlocks({ unlock(QStringLiteral("hatTrick"), start), unlock(QStringLiteral("cleanTen"), start) });
    settings.setEyeAccessory(QStringLiteral("headband"));
    run.shoot(QStringLiteral("83-done-praise-trophies"), ShotViews::popover(run.staged()));
    run.shoot(QStringLiteral("84-session-done-card-praise"), ShotViews::sessionDone(run.staged()));

    model.setPhase(Phase::idle);
    model.setRoute(Route::receipt);
    run.shoot(QStringLiteral("85-receipt-view"), ShotViews::popover(run.staged()));
    model.setRoute(Route::trophies);
    run.shoot(QStringLiteral("86-trophies"), ShotViews::popover(run.staged()));
    // Back to the main page, so the next popover does not open on the trophies.
    model.setRoute(Route::main);

    run.shoot(QStringLiteral("87-receipt"), receipt(run));

    model.setShownNudge(NudgeKind::achievement(QStringLiteral("research"), researchDetail));
    run.shoot(QStringLiteral("88-achievement-toast"), ShotViews::nudge(run.staged()));
    run.shoot(QStringLiteral("89-accessories"), accessories());
    run.shoot(QStringLiteral("90-settings-extras"), extrasPane(run, 1500));

    // Back to plain days for the buddies and the surprises.
    setExtras(settings, false);
    // An empty file takes away the shelf, the streaks and the debt in one go.
    model.progress().setFile(ProgressFile());
    model.setPraiseLine(std::nullopt);
    model.setNewUnlocks({});
    // The buddies' and surprises' times are counted from start(), so the clock has to stand there
    // again.
    run.setNow(start);
    // Applied once more after the extras were turned off, so where the preset sets one of those
    // switches, its value holds rather than the plain off.
    settings.apply(UsagePreset::simple);
}

// Stages one room object through its states: off, asking for a code, hosting, joined and off
// again. Nothing connects; the role, members and nearby rooms are set directly, and each picture
// shows what was set just before it.
void StagedSteps::buddies(StagedRun &run)
{
    AppModel &model = run.model();
    const QDateTime start = run.start();
    BuddyRoom &room = model.buddies();
    // What starting the model would do: pokes and links go by the model's clock.
    room.setClock(run.staged().clock());
    const NearbyRoom first = nearbyRoom(QStringLiteral("m"), firstHost);
    const NearbyRoom second = nearbyRoom(QStringLiteral("t"), secondHost);

    // The demo's own name, as the other buddy pictures have it, never the login of whoever runs this.
    run.settings().setBuddyName(QStringLiteral("Sam"));
    model.setPhase(Phase::idle);
    model.setRoute(Route::buddies);
    // Drawn before buddies are switched on in the settings, which is what sets it apart from the
    // lobby that follows.
    run.shoot(QStringLiteral("60-buddies-intro"), ShotViews::popover(run.staged()));

    run.settings().setBuddiesEnabled(true);
    roomOff(room, { first, second });
    run.shoot(QStringLiteral("61-buddies-lobby"), ShotViews::popover(run.staged()));

    room.setAskingCode(first);
    run.shoot(QStringLiteral("62-buddies-code"), ShotViews::popover(run.staged()));

    // Cleared by hand before hosting, or the room would go on asking for the code of the first
    // host.
    room.setAskingCode(std::nullopt);
    room.setEnabled(true);
    room.setRole(BuddyRole::hosting());
    const QString focus = QStringLiteral("focus");
    const QString focused = QStringLiteral("focused");
    room.setBuddies({
        member(
            start, hostingFirst, QStringLiteral("glare"), focus, 18, 2, false, 2, QStringLiteral("Pricing page copy")),
        member(start, QStringLiteral("Ana"), focused, focus, 31),
        member(start, QStringLiteral("Ravi"), QStringLiteral("cool"), QStringLiteral("rest"), 4),
        // Not heard from for 40 seconds: drawn as gone quiet.
        member(start, QStringLiteral("Lena"), focused, focus, 18, 40),
    });
    // The nearby rooms of the lobby are dropped, and the join code is set for the hosting picture
    // alone; the joined room empties it again.
    room.setNearby({});
    room.setJoinCode(joinCode);
    run.shoot(QStringLiteral("63-buddies-hosting"), ShotViews::popover(run.staged()));

    room.setEnabled(true);
    // The role names the host by id and name, and the first member below carries the same name
    // with the host flag set, so the two agree.
    room.setRole(BuddyRole::joined(first.hostID, first.hostName));
    room.setBuddies({
        member(start, first.hostName, QStringLiteral("suspicious"), focus, 12, 2, true),
        member(start, hostingFirst, focused, focus, 40),
    });
    room.setNearby({});
    room.setJoinCode(QString());
    run.shoot(QStringLiteral("64-buddies-joined"), ShotViews::popover(run.staged()));

    model.setRoute(Route::main);
    // Begun 420 seconds, or 7 minutes, before start(), which leaves 18 of the 25 minutes by the
    // clock. The room is not touched, so the joined members are still there beside the focus
    // screen.
    model.setSession(StagedRun::session(StagedRun::budgetTask, 25, start.addSecs(-420), 0));
    model.setPhase(Phase::focus);
    model.setDriftLevel(DriftLevel::focused);
    model.setRelevance(Relevance::neutral());
    // The editor context is taken away, so this focus screen has no front application to go by,
    // unlike 02-focus.
    model.setContext(std::nullopt);
    run.shoot(QStringLiteral("65-focus-with-buddies"), ShotViews::popover(run.staged()));

    model.setPhase(Phase::idle);
    model.setSession(std::nullopt);
    // Leaves the joined room and keeps a single room nearby, for the hint on the idle screen.
    roomOff(room, { first });
    run.shoot(QStringLiteral("66-idle-room-nearby"), ShotViews::popover(run.staged()));

    // The bubble gets no name as an argument, so the poke has to be in the model before the panel
    // is built.
    model.setPokedBy(first.hostName);
    run.shoot(QStringLiteral("67-poke-bubble"), panel<PokeBubble>(run));
    run.shoot(QStringLiteral("68-menubar-buddies"), menuBarBuddies());
    run.shoot(QStringLiteral("69-settings-buddies"),
        ShotViews::paneForm(run.staged(), new BuddiesPane(model), QSize(620, 760)));
}

// The last step of the run. It clears what would spill into its own later pictures, but leaves its
// session and focus phase set, as no step draws on this model afterwards.
void StagedSteps::surprises(StagedRun &run)
{
    AppModel &model = run.model();
    const QDateTime start = run.start();
    for (const auto &[name, make] : Snapshotter::surpriseShots(model))
        run.shoot(name, make());

    model.setPhase(Phase::idle);
    // The reply and the just-found flag are set as a pair before each paperclip card: found
    // without a reply, then a reply without found, then found again with the reply cleared.
    model.setPaperclipJustFound(true);
    model.setPaperclipReply(std::nullopt);
    run.shoot(QStringLiteral("105-paperclip-letter"), panel<PaperclipCard>(run, PaperclipTip::letter));

    model.setPaperclipReply(QStringLiteral("Have you tried typing it?"));
    model.setPaperclipJustFound(false);
    run.shoot(QStringLiteral("106-paperclip-letter-yes"), panel<PaperclipCard>(run, PaperclipTip::letter));

    model.setPaperclipReply(std::nullopt);
    model.setPaperclipJustFound(true);
    run.shoot(QStringLiteral("107-paperclip-found"), panel<PaperclipCard>(run, PaperclipTip::found));
    model.setPaperclipJustFound(false);

    run.shoot(QStringLiteral("108-stuck-duck"), panel<StuckCard>(run, 6));

    model.setEggLine(QStringLiteral("At least you're honest. I won't catch you this time."));
    run.shoot(QStringLiteral("109-egg-bubble"), panel<EggBubble>(run));
    // Only the line and the guest change between the two egg bubbles. The guest is cleared right
    // after, so it does not follow into the occasion pictures.
    model.setEggLine(QStringLiteral("Who's that? Never heard of him."));
    model.setEggGuest(Guest::paperclip);
    run.shoot(QStringLiteral("110-egg-bubble-paperclip"), panel<EggBubble>(run));
    model.setEggGuest(std::nullopt);

    // A preview that never runs out: the day stays Halloween, then April Fools', for as long as
    // the pictures take.
    model.setPreviewOccasion(Occasion::halloween);
    // An end far in the future, in UTC, so it lies ahead of the staged clock in every time zone.
    model.setPreviewUntil(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), QTimeZone::utc()));
    model.setSession(StagedRun::session(StagedRun::budgetTask, 25, start.addSecs(-420), 0));
    model.setPhase(Phase::focus);
    model.setDriftLevel(DriftLevel::focused);
    run.shoot(QStringLiteral("111-focus-pumpkin"), ShotViews::popover(run.staged()));

    // Only the occasion is replaced; its end, the session and the focus phase carry over from the
    // pumpkin picture.
    model.setPreviewOccasion(Occasion::aprilFools);
    model.setRelevance(Relevance::distracting(reddit, StagedRun::siteKey));
    run.shoot(
        QStringLiteral("112-caught-april-fools"), ShotViews::intervention(run.staged(), InterventionKind::caught));

    // The occasion and its end are cleared together, so the settings pane is drawn without a
    // preview running.
    model.setPreviewOccasion(std::nullopt);
    model.setPreviewUntil(std::nullopt);
    run.shoot(QStringLiteral("113-settings-extras-surprises"), extrasPane(run, 700));
}
