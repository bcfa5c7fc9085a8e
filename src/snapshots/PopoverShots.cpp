/*
 * Pictures the popover's footer alone on a card with the popover's own width and corner radius.
 * Settings and jar are filled before the footer is built from the same model, so it starts with
 * its links and count in place.
 */
#include "snapshots/Shots.h"

#include "companion/views/Environment.h"
#include "companion/views/Palette.h"
#include "companion/views/PanelChrome.h"
#include "popover/FooterNav.h"
#include "popover/PopoverRoot.h"
#include "snapshots/StagedModel.h"
#include "storage/JarStore.h"
#include "storage/SettingsStore.h"

#include <QVBoxLayout>

// The list holds a single shot, whose function runs only when it is called with a staged model;
// nothing is staged while the list is built.
QList<Shot> PopoverShots::shots()
{
    QList<Shot> shots;
    // The start screen's footer on its own, every link on and three things in the jar.
    shots.append({ QStringLiteral("popover-footer"), [](StagedModel &staged) {
                      AppModel &model = staged.model();
                      // Both switches come before the FooterNav below, which then needs no later
                      // change signal to show the right links.
                      staged.settings().setStoredDailyPlan(true);
                      staged.settings().setBuddiesEnabled(true);
                      for (const char *thought : { "Email Sam", "Look up flights", "Water the plant" })
                          model.jar().add(QString::fromLatin1(thought));
                      // The card owns the column and the footer, so handing back the card hands
                      // over everything.
                      auto card = std::make_unique<PanelChrome>(Palette::paper(), PopoverRoot::cornerRadius);
                      card->setFixedWidth(PopoverRoot::fixedWidth);
                      auto *column = new QVBoxLayout(card.get());
                      column->setContentsMargins(18, 18, 18, 14);
                      column->addWidget(new FooterNav(model, card.get()));
                      // The explicit conversion makes the function's deduced return type a pointer
                      // to QWidget instead of to PanelChrome.
                      return std::unique_ptr<QWidget>(std::move(card));
                  } });
    return shots;
}
