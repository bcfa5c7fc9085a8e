#include "snapshots/Shots.h"

#include "app/Environment.h"
#include "companion/views/Palette.h"
#include "companion/views/PanelChrome.h"
#include "popover/FooterNav.h"
#include "popover/PopoverRoot.h"
#include "storage/JarStore.h"
#include "storage/SettingsStore.h"

#include "snapshots/StagedModel.h"
#include <QVBoxLayout>

namespace {

const QString budgetTask = QStringLiteral("Fix the budget calculation bug");

// The popover as the tray item builds it: the root, wrapped with the staged model.
std::unique_ptr<QWidget> popover(StagedModel &staged)
{
    auto root = std::make_unique<PopoverRoot>();
    zyEnvironment(root.get(), staged.model());
    // A screen that is not written yet has no height; its empty card still shows the frame.
    if (root->sizeHint().height() <= 0)
        root->setMinimumHeight(120);
    return root;
}

// A session of 25 minutes that started 61 s ago, 58 of them focused.
void stageSession(StagedModel &staged)
{
    AppModel &model = staged.model();
    FocusSession session;
    session.id = QUuid::createUuid();
    session.task = budgetTask;
    session.minutes = 25;
    session.startedAt = staged.clock().now().addSecs(-61);
    session.focusedSeconds = 58;
    model.setSession(session);
    model.setPhase(Phase::focus);
}

} // namespace

QList<Shot> PopoverShots::shots()
{
    QList<Shot> shots;
    shots.append({ QStringLiteral("01-idle"), [](StagedModel &staged) { return popover(staged); } });
    shots.append({ QStringLiteral("02-focus"), [](StagedModel &staged) {
                      stageSession(staged);
                      return popover(staged);
                  } });
    shots.append({ QStringLiteral("03-suspicious"), [](StagedModel &staged) {
                      stageSession(staged);
                      AppModel &model = staged.model();
                      model.setRelevance(
                          Relevance::distracting(QStringLiteral("Reddit"), QStringLiteral("domain:reddit.com")));
                      model.setDriftLevel(DriftLevel::suspicious);
                      model.setDistractionStreak(45);
                      return popover(staged);
                  } });
    shots.append({ QStringLiteral("09-break"), [](StagedModel &staged) {
                      AppModel &model = staged.model();
                      BreakSession rest;
                      rest.startedAt = staged.clock().now().addSecs(-78);
                      rest.length = 600;
                      model.setRest(rest);
                      model.setPhase(Phase::rest);
                      return popover(staged);
                  } });
    shots.append({ QStringLiteral("13-done"), [](StagedModel &staged) {
                      AppModel &model = staged.model();
                      CompletedSession done;
                      done.task = budgetTask;
                      done.minutes = 25;
                      done.focusedSeconds = 1380;
                      done.caught = 2;
                      model.setLastCompleted(done);
                      model.setPhase(Phase::complete);
                      return popover(staged);
                  } });
    shots.append({ QStringLiteral("15-later"), [](StagedModel &staged) {
                      staged.model().setRoute(Route::later);
                      return popover(staged);
                  } });
    // The start screen's footer on its own, every link on and three things in the jar.
    shots.append({ QStringLiteral("16-footer"), [](StagedModel &staged) {
                      AppModel &model = staged.model();
                      staged.settings().setStoredDailyPlan(true);
                      staged.settings().setBuddiesEnabled(true);
                      for (const char *thought : { "Email Sam", "Look up flights", "Water the plant" })
                          model.jar().add(QString::fromLatin1(thought));
                      auto card = std::make_unique<PanelChrome>(Palette::paper(), PopoverRoot::cornerRadius);
                      card->setFixedWidth(PopoverRoot::fixedWidth);
                      auto *column = new QVBoxLayout(card.get());
                      column->setContentsMargins(18, 18, 18, 14);
                      column->addWidget(new FooterNav(model, card.get()));
                      return std::unique_ptr<QWidget>(std::move(card));
                  } });
    return shots;
}
