/*
 * Stages the buddy feature in its various states: the page while alone, joining, hosting or
 * joined, its rows and code entry on their own, the strip on the main page, a poke bubble and the
 * settings pane. Most shots call room() first, which turns buddies on and ties the room to the
 * staged clock, then set a role, a code or nearby rooms on the reference it returns. The model is
 * finished before the view is created. Whole pages come from ShotViews and PaneShots, while single
 * parts are laid out by onPaper().
 */
#include "snapshots/Shots.h"

#include "app/WindowManager.h"
#include "buddies/BuddyRoom.h"
#include "buddies/BuddyTrustStore.h"
#include "buddies/views/BuddiesPane.h"
#include "buddies/views/BuddyRow.h"
#include "buddies/views/BuddyStrip.h"
#include "buddies/views/CodeEntry.h"
#include "buddies/views/NearbyRow.h"
#include "companion/views/Environment.h"
#include "companion/views/Palette.h"
#include "panels/PokeBubble.h"
#include "popover/PopoverRoot.h"
#include "settings/SettingsView.h"
#include "snapshots/PaneShots.h"
#include "snapshots/ShotViews.h"
#include "snapshots/StagedModel.h"
#include "storage/SettingsStore.h"

#include <QVBoxLayout>

namespace {

// Minutes and task are optional, and leaving them out means there are none, which differs from 0
// minutes or an empty task.
BuddyStatus status(const QString &id, const QString &name, const QString &mood, const QString &phase,
    std::optional<int> minutes = std::nullopt, int caught = 0, std::optional<QString> task = std::nullopt)
{
    BuddyStatus status;
    status.id = id;
    status.name = name;
    status.mood = mood;
    status.phase = phase;
    status.minutesLeft = minutes;
    status.catches = caught;
    status.task = std::move(task);
    return status;
}

// Four people at the next desks: one deep in it, one drifting, one on a break, one gone quiet.
QList<Buddy> members(StagedModel &staged, bool withHost = false)
{
    // The second value of each buddy is a time just before the staged now. Three lie 2 to 5
    // seconds back; Ravi's, at 40 seconds, makes him the quiet one.
    const QDateTime now = staged.clock().now();
    Buddy mia { status(QStringLiteral("mia"), QStringLiteral("Mia"), QStringLiteral("focused"), QStringLiteral("focus"),
                    18, 0, QStringLiteral("Quarterly numbers")),
        now.addSecs(-3), withHost };
    Buddy jonas { status(QStringLiteral("jonas"), QStringLiteral("Jonas"), QStringLiteral("glare"),
                      QStringLiteral("focus"), 7, 3),
        now.addSecs(-2), false };
    // Not among the arguments of status(), so it is set afterwards.
    jonas.status.costume = QStringLiteral("santaHat");
    Buddy ana { status(
                    QStringLiteral("ana"), QStringLiteral("Ana"), QStringLiteral("happy"), QStringLiteral("rest"), 4),
        now.addSecs(-5), false };
    Buddy ravi { status(QStringLiteral("ravi"), QStringLiteral("Ravi"), QStringLiteral("focused"),
                     QStringLiteral("focus"), 31),
        now.addSecs(-40), false };
    return { mia, jonas, ana, ravi };
}

// "lab" is also an id that rememberTwo() stores, while "desk" is not, so the two rooms give a
// nearby row one remembered and one new host.
const NearbyRoom lab { QStringLiteral("lab"), QStringLiteral("Lena"), QStringLiteral("Lena") };
const NearbyRoom desk { QStringLiteral("desk"), QStringLiteral("Tom"), QStringLiteral("Tom") };

// The room as the pictures want it: buddies on, the clock the model's.
BuddyRoom &room(StagedModel &staged)
{
    // The stored setting and the room each have their own switch, and both are turned on here. The
    // room returned belongs to the model, so what a shot sets on it is what the views read.
    staged.settings().setBuddiesEnabled(true);
    staged.model().setNow(staged.clock().now());
    BuddyRoom &room = staged.model().buddies();
    room.setEnabled(true);
    room.setClock(staged.clock());
    return room;
}

// A part of the page on the popover's paper, at the page's inner width.
std::unique_ptr<QWidget> onPaper(StagedModel &staged, const std::function<void(QWidget *, QVBoxLayout *)> &fill)
{
    auto frame = std::make_unique<QWidget>();
    frame->setAutoFillBackground(true);
    QPalette palette = frame->palette();
    palette.setColor(QPalette::Window, Palette::paper());
    frame->setPalette(palette);
    frame->setFixedWidth(PopoverRoot::fixedWidth);
    auto *column = new QVBoxLayout(frame.get());
    column->setContentsMargins(18, 14, 18, 14);
    column->setSpacing(6);
    // Called right here and not kept, so a fill may capture the shot's locals by reference. The
    // environment is applied after it, once the widgets it added are in the frame.
    fill(frame.get(), column);
    zyEnvironment(frame.get(), staged.model());
    return frame;
}

std::unique_ptr<QWidget> settingsWindow(StagedModel &staged)
{
    return PaneShots::window(staged, SettingsPane::buddies);
}

void rememberTwo(StagedModel &staged)
{
    BuddyTrustStore &trust = staged.model().buddies().trust();
    // The clock goes 12 days back, then 9 and 3 forward. Lena is remembered at 12 days ago and Mia
    // at 3, and as -12 + 9 + 3 = 0 the clock ends where it began. Keep that sum at zero when
    // changing a step, or times taken earlier would no longer fit.
    staged.clock().advance(-86400 * 12);
    trust.remember(QStringLiteral("lab"), QStringLiteral("Lena"), QByteArray(32, 'l'));
    staged.clock().advance(86400 * 9);
    trust.remember(QStringLiteral("mia"), QStringLiteral("Mia"), QByteArray(32, 'm'));
    staged.clock().advance(86400 * 3);
}

} // namespace

QList<Shot> BuddyShots::shots()
{
    return {
        { QStringLiteral("131-buddies-lobby-empty"),
            [](StagedModel &staged) {
                // No role and no nearby rooms are set, which leaves the lobby empty.
                room(staged);
                return ShotViews::popoverAt(staged, Route::buddies);
            } },
        { QStringLiteral("134-buddies-joining"),
            [](StagedModel &staged) {
                room(staged).setRole(BuddyRole::joining(QStringLiteral("Lena")));
                return ShotViews::popoverAt(staged, Route::buddies);
            } },
        { QStringLiteral("135-buddies-hosting-waiting"),
            [](StagedModel &staged) {
                BuddyRoom &buddies = room(staged);
                buddies.setRole(BuddyRole::hosting());
                buddies.setJoinCode(QStringLiteral("0427"));
                return ShotViews::popoverAt(staged, Route::buddies);
            } },
        { QStringLiteral("137-buddies-hosting-problem"),
            [](StagedModel &staged) {
                BuddyRoom &buddies = room(staged);
                buddies.setRole(BuddyRole::hosting());
                buddies.setJoinCode(QStringLiteral("9051"));
                buddies.setProblem(QStringLiteral("Couldn't open a room."));
                return ShotViews::popoverAt(staged, Route::buddies);
            } },
        { QStringLiteral("139-buddies-joined-alone"),
            [](StagedModel &staged) {
                room(staged).setRole(BuddyRole::joined(QStringLiteral("mia"), QStringLiteral("Mia")));
                return ShotViews::popoverAt(staged, Route::buddies);
            } },
        { QStringLiteral("140-buddy-rows"),
            [](StagedModel &staged) {
                BuddyRoom &buddies = room(staged);
                buddies.setRole(BuddyRole::joined(QStringLiteral("mia"), QStringLiteral("Mia")));
                // Taken before rememberTwo() moves the clock; the times still hold because the
                // clock comes back to the same moment.
                const QList<Buddy> list = members(staged, true);
                buddies.setBuddies(list);
                rememberTwo(staged);
                // Sets the model's time again after the clock has been moved about, so that the
                // rows are built against the staged now.
                staged.model().setNow(staged.clock().now());
                return onPaper(staged, [&staged, list](QWidget *frame, QVBoxLayout *column) {
                    for (const Buddy &buddy : list)
                        column->addWidget(new BuddyRow(staged.model(), buddy, frame));
                    column->addWidget(new NearbyRow(staged.model(), lab, frame));
                    column->addWidget(new NearbyRow(staged.model(), desk, frame));
                });
            } },
        { QStringLiteral("141-buddy-code-entry"),
            [](StagedModel &staged) {
                room(staged);
                return onPaper(staged, [&staged](QWidget *frame, QVBoxLayout *column) {
                    column->addWidget(new CodeEntry(staged.model(), desk, frame));
                });
            } },
        { QStringLiteral("142-buddy-strips"),
            [](StagedModel &staged) {
                // One strip per kind of line, each on its own room state as it would be drawn.
                BuddyRoom &buddies = room(staged);
                buddies.setRole(BuddyRole::hosting());
                // Without withHost, no member carries the flag that Mia has in the rows picture,
                // as here the user is the host.
                buddies.setBuddies(members(staged));
                return onPaper(staged, [&staged](QWidget *frame, QVBoxLayout *column) {
                    column->addWidget(new BuddyStrip(staged.model(), 0, 0, frame));
                });
            } },
        { QStringLiteral("143-buddy-strip-nearby"),
            [](StagedModel &staged) {
                // The room has no role here, only a neighbour to offer, and the main page is drawn
                // instead of the buddies page.
                room(staged).setNearby({ lab });
                return ShotViews::popoverAt(staged, Route::main);
            } },
        { QStringLiteral("144-buddy-strip-code"),
            [](StagedModel &staged) {
                BuddyRoom &buddies = room(staged);
                buddies.setRole(BuddyRole::hosting());
                // The same code as in the hosting picture, this time seen from the main page.
                buddies.setJoinCode(QStringLiteral("0427"));
                return ShotViews::popoverAt(staged, Route::main);
            } },
        { QStringLiteral("146-poke-bubble-long"),
            [](StagedModel &staged) {
                // The name passes through cleanName() before it reaches the model, so the bubble
                // is drawn with the cleaned form of this 28-character name.
                staged.model().setPokedBy(BuddyStatus::cleanName(QStringLiteral("Maximiliane Wolkenstein-Ober")));
                auto bubble = std::make_unique<PokeBubble>(staged.model());
                zyEnvironment(bubble.get(), staged.model());
                // The lambda has no declared return type, so the pointer is converted here to the
                // one a shot returns.
                return std::unique_ptr<QWidget>(std::move(bubble));
            } },
        { QStringLiteral("settings-buddies"),
            [](StagedModel &staged) {
                // Comes before room(), which then sets the model's time from a clock that is back
                // at its start.
                rememberTwo(staged);
                room(staged);
                staged.settings().setBuddyName(QStringLiteral("Sam"));
                return settingsWindow(staged);
            } },
        { QStringLiteral("settings-buddies-empty"),
            [](StagedModel &staged) {
                // Turned off outright and without room(), which would switch buddies on again.
                staged.settings().setBuddiesEnabled(false);
                return settingsWindow(staged);
            } },
    };
}
