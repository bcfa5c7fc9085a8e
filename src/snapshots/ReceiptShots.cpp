/*
 * Pictures today's report, empty and full, and the crimes receipt, as a page and as the saved
 * image. The three full pictures share one staged day, written into the settings, history, plan
 * and progress of the staged model before their widget is built. The report goes through the
 * popover's route, the page is set directly into a popover-like card, and the saved image is drawn
 * by the receipt itself and only laid on a coloured ground.
 */
#include "snapshots/Shots.h"

#include "companion/views/Environment.h"
#include "companion/views/Palette.h"
#include "companion/views/PanelChrome.h"
#include "dayviews/CrimesReceipt.h"
#include "dayviews/ReceiptView.h"
#include "platform/fake/FakeOpenWith.h"
#include "popover/PopoverRoot.h"
#include "storage/HistoryStore.h"
#include "storage/PlanStore.h"
#include "storage/ProgressStore.h"
#include "storage/SettingsStore.h"

#include "snapshots/StagedModel.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// Both arguments are plain integers, so a swap would compile unnoticed: visits come first, seconds
// second.
DistractionStat stat(qint64 count, qint64 seconds)
{
    DistractionStat s;
    s.count = count;
    s.seconds = seconds;
    return s;
}

// A working day with its lapses: six places visited, the plan half done, coaching on.
void stageCrimes(StagedModel &staged)
{
    // Settings, history, plan and progress are all filled through their stores; nothing is
    // returned, and the caller builds its widget afterwards.
    AppModel &model = staged.model();
    SettingsStore &settings = staged.settings();
    settings.setStoredDailyPlan(true);
    settings.setStoredBreakCoach(true);
    settings.setStoredStuckCheck(true);
    settings.setStoredPatterns(true);
    settings.setStoredAchievements(true);
    settings.setReceipt(true);
    settings.setPersonality(Personality::passiveAggressive);
    // The callback edits today's entry in place, so the day key need not be worked out here.
    model.history().updateToday([](DayStats &day) {
        day.focusSeconds = 8460;
        // Equal to the seconds of the six places below: 720 + 540 + 260 + 130 + 70 + 20 = 1740.
        // Change one of them and this total has to follow, or the receipt's lines and its sum
        // disagree.
        day.driftSeconds = 1740;
        day.sessionsStarted = 4;
        day.sessionsCompleted = 3;
        day.breaks = 2;
        day.escapes = 9;
        day.caught = 5;
        day.longestRabbitHole = 642;
        day.fastestRecovery = 38;
        day.justChecking = 4;
        day.screenBreaks = 2;
        day.stuckMoments = 1;
        // Places are keyed by name, so inserting a name twice would replace the first entry rather
        // than add to it. They are entered from the longest stay to the shortest.
        day.distractions.insert(QStringLiteral("YouTube"), stat(4, 720));
        day.distractions.insert(QStringLiteral("Reddit"), stat(3, 540));
        day.distractions.insert(QStringLiteral("Hacker News"), stat(2, 260));
        day.distractions.insert(QStringLiteral("X"), stat(1, 130));
        day.distractions.insert(QStringLiteral("Amazon"), stat(1, 70));
        day.distractions.insert(QStringLiteral("Wikipedia"), stat(1, 20));
    });
    model.plan().add(QStringLiteral("Fix the budget calculation bug"), 45, std::nullopt);
    model.plan().add(QStringLiteral("Review Sam's pull request"), 25, std::nullopt);
    model.plan().add(QStringLiteral("Write the release notes"), 30, std::nullopt);
    // Read back after adding because the ids are given by the store. The list is a snapshot, so
    // its first id still serves for the second call after the item has been marked done, and
    // first() relies on the items just added.
    const QList<PlanItem> today = model.plan().today();
    model.plan().markDone(today.first().id);
    model.plan().addSpent(today.first().id, 3120);
    // Copied, changed and set back whole, which keeps the other progress fields as they were.
    ProgressFile progress = model.progress().file();
    progress.streak = 3;
    model.progress().setFile(progress);
}

// The route is set before the root is built, so the popover opens on the right page. The clock is
// left alone here.
std::unique_ptr<QWidget> popoverAt(StagedModel &staged, Route route)
{
    staged.model().setRoute(route);
    auto root = std::make_unique<PopoverRoot>();
    zyEnvironment(root.get(), staged.model());
    return root;
}

// The receipt page in the popover's card, with a chooser standing by so "Share…" shows.
std::unique_ptr<QWidget> receiptPage(StagedModel &staged)
{
    // The card stands in for the popover root and borrows its radius and width. Zero margins leave
    // all spacing to the receipt view.
    auto card = std::make_unique<PanelChrome>(Palette::paper(), PopoverRoot::cornerRadius);
    card->setFixedWidth(PopoverRoot::fixedWidth);
    auto *column = new QVBoxLayout(card.get());
    column->setContentsMargins(0, 0, 0, 0);
    // The card is the chooser's parent and so frees it; the view is merely given the pointer.
    auto *chooser = new FakeOpenWith(true, card.get());
    column->addWidget(new ReceiptView(staged.model(), card.get(), chooser));
    zyEnvironment(card.get(), staged.model());
    return card;
}

// The saved picture as it is written, on a grey ground so its clear margin shows.
std::unique_ptr<QWidget> savedPicture(StagedModel &staged)
{
    // The receipt is made from the model and rendered at once, so later changes to the model do
    // not reach this picture.
    const QImage image = ReceiptView::receiptFor(staged.model()).image();
    auto ground = std::make_unique<QLabel>();
    ground->setAutoFillBackground(true);
    QPalette palette = ground->palette();
    // The Window colour is the one that auto fill paints behind the label, and so shows through
    // wherever the image is transparent.
    palette.setColor(QPalette::Window, QColor(0xd8, 0xd8, 0xd4));
    ground->setPalette(palette);
    ground->setPixmap(QPixmap::fromImage(image));
    // Set before the size is read: the label's hint counts its margins, which makes the ground 32
    // wider and taller than the picture.
    ground->setContentsMargins(16, 16, 16, 16);
    // Its full height, however tall the day's receipt is.
    ground->setFixedSize(ground->sizeHint());
    return ground;
}

} // namespace

// Pictures of today's report and the crimes receipt.
QList<Shot> ReceiptShots::shots()
{
    // Only the first shot skips the staged day, and it picks its own personality instead of the
    // one the staging sets.
    QList<Shot> shots;
    shots.append({ QStringLiteral("today-empty"), [](StagedModel &staged) {
                      staged.settings().setPersonality(Personality::deadpan);
                      return popoverAt(staged, Route::today);
                  } });
    shots.append({ QStringLiteral("today-crimes"), [](StagedModel &staged) {
                      stageCrimes(staged);
                      return popoverAt(staged, Route::today);
                  } });
    shots.append({ QStringLiteral("receipt-page"), [](StagedModel &staged) {
                      stageCrimes(staged);
                      return receiptPage(staged);
                  } });
    shots.append({ QStringLiteral("receipt-saved"), [](StagedModel &staged) {
                      stageCrimes(staged);
                      return savedPicture(staged);
                  } });
    return shots;
}
