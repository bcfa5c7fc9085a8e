/*
 * Lists the start screen's shots as pairs of a name and a function that builds the widget from a
 * staged model. Nothing is drawn when the list is made: each function first puts its settings,
 * history and drafts into the staged model, then has onCard build the screen over it. That order
 * matters, so the screen finds its state in place from the start.
 */
#include "snapshots/Shots.h"

#include "companion/views/Palette.h"
#include "companion/views/PanelChrome.h"
#include "popover/StartScreen.h"
#include "sensing/Permissions.h"
#include "snapshots/StagedModel.h"
#include "storage/HistoryStore.h"
#include "storage/PlanStore.h"
#include "storage/SettingsStore.h"

#include <QUuid>
#include <QVBoxLayout>

namespace {

// The start screen on the popover's card, 340 wide.
std::unique_ptr<QWidget> onCard(StagedModel &staged)
{
    auto card = std::make_unique<PanelChrome>(Palette::paper(), 16);
    card->setFixedWidth(340);
    // The layout and the start screen are both parented to the card, so the returned pointer owns
    // the whole tree and deleting the card frees them.
    auto *layout = new QVBoxLayout(card.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new StartScreen(staged.model(), card.get()));
    return card;
}

} // namespace

QList<Shot> StartShots::shots()
{
    return {
        { QStringLiteral("idle-plain"), [](StagedModel &staged) { return onCard(staged); } },
        { QStringLiteral("idle-recent"),
            [](StagedModel &staged) {
                for (const QString &task : { QStringLiteral("Reply to the landlord"),
                         QStringLiteral("Budget calculation bug in the quarterly export, the long version"),
                         QStringLiteral("Read the design notes") })
                    staged.model().history().addRecentTask(task);
                staged.settings().setStoredJustGo(true);
                staged.settings().setStoredWorkHours(true);
                return onCard(staged);
            } },
        // The custom length editor, the pick-up chip over a recent history, deep work's best
        // hours, and the notice that windows cannot be read.
        { QStringLiteral("idle-custom-pickup"),
            [](StagedModel &staged) {
                SettingsStore &settings = staged.settings();
                AppModel &model = staged.model();
                settings.setStoredBreadcrumbs(true);
                settings.setStoredTaskKinds(true);
                settings.setPersonality(Personality::grandpa);
                // Stamped by the staged clock rather than the system's, so the breadcrumb's age is
                // measured in staged time.
                model.plan().leave(Breadcrumb { QStringLiteral("Quarterly report"), Outcome::partly,
                    QStringLiteral("Draw the revenue charts"), staged.clock().now() });
                model.history().updateToday([](DayStats &day) {
                    // Two neighbouring hours get the same 1800, so neither stands above the other
                    // as the best.
                    for (const QString &hour : { QStringLiteral("14"), QStringLiteral("15") })
                        day.deepFocus[hour] = 1800;
                });
                model.setDraftKind(TaskKind::deep);
                model.setDraftMinutes(90);
                model.permissions().setAccessibility(false);
                return onCard(staged);
            } },
    };
}
