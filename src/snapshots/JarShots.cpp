/*
 * Pictures the popover's jar and plan pages, empty and filled. A shot fills the staged store
 * first, then page() sets the route and builds the popover, and hover() may mark a row in the
 * result. That order is needed because the rows have to exist before one can be found by its text.
 * Times and day keys are counted back from the staged clock, so the scenes keep their shape on any
 * date.
 */
#include "snapshots/Shots.h"

#include "companion/views/Environment.h"
#include "dayviews/JarRow.h"
#include "dayviews/PlanItemRow.h"
#include "popover/PopoverRoot.h"
#include "snapshots/StagedModel.h"
#include "storage/DayKey.h"
#include "storage/JarStore.h"
#include "storage/PlanStore.h"
#include "storage/SettingsStore.h"

namespace {

// The popover on a page, as the tray item builds it.
std::unique_ptr<QWidget> page(StagedModel &staged, Route route)
{
    // The route is set before the popover is built, so it opens on the wanted page without a
    // change of page in between.
    staged.model().setRoute(route);
    auto root = std::make_unique<PopoverRoot>();
    // Ties the popover to the staged model; until then it has been given no model at all, as its
    // constructor takes none.
    zyEnvironment(root.get(), staged.model());
    return root;
}

JarItem thought(StagedModel &staged, const QString &text, qint64 minutesAgo, bool done = false)
{
    // Minutes are turned into seconds and counted backwards: a thought 4 minutes old is stamped
    // 240 seconds before the staged time. The id is new on each call, so two thoughts with equal
    // text are still different items.
    return JarItem { QUuid::createUuid(), text, staged.clock().now().addSecs(-60 * minutesAgo), done };
}

// The defaults describe a task that is open, has no kind and has had no time spent on it. The
// estimate is in minutes and the time spent in seconds.
PlanItem task(const QString &text, const QString &day, qint64 estimate, std::optional<TaskKind> kind = {},
    bool done = false, qint64 spent = 0)
{
    return PlanItem { QUuid::createUuid(), text, estimate, kind, day, done, spent };
}

QString today(StagedModel &staged)
{
    // Items are filed under this key, so it has to come from the staged clock; the real date could
    // name another day than the one on the page.
    return DayKey::of(staged.clock().now());
}

QString daysAgo(StagedModel &staged, int days)
{
    // Counts calendar days, not blocks of 24 hours, so a change to or from summer time cannot land
    // on the wrong day. With the clock on 10 May, 3 days ago is the key of 7 May.
    return DayKey::of(staged.clock().now().addDays(-days));
}

// The row whose text is `text`, shown as if the pointer rested on it.
template <typename Row> void hover(QWidget &root, const QString &text)
{
    // Searches the whole tree below the root and marks every row with exactly this text. When none
    // matches, nothing happens and the picture simply lacks the pointer, so a text changed in a
    // shot must be changed in its hover() call too.
    for (Row *row : root.findChildren<Row *>()) {
        if (row->item().text == text)
            row->setHovering(true);
    }
}

} // namespace

// Pictures of the jar and plan pages.
QList<Shot> JarShots::shots()
{
    QList<Shot> shots;
    shots.append({ QStringLiteral("jar-empty"), [](StagedModel &staged) { return page(staged, Route::later); } });
    // Six thoughts, one of them a web link under the pointer and one ticked off.
    shots.append({ QStringLiteral("jar-items"), [](StagedModel &staged) {
                      // Kept in a variable because the same text is needed twice: for the thought
                      // and for finding its row.
                      const QString link = QStringLiteral("https://example.com/articles/slow-productivity");
                      staged.model().jar().setItems({
                          thought(staged, QStringLiteral("Reply to Sam about Friday"), 4),
                          thought(staged, link, 12),
                          thought(staged, QStringLiteral("Did I leave the oven on?"), 25, true),
                          thought(staged, QStringLiteral("Look up flights to Lisbon for the conference in May"), 41),
                          thought(staged, QStringLiteral("Buy oat milk"), 58),
                          thought(staged, QStringLiteral("Rename the budget spreadsheet"), 95),
                      });
                      std::unique_ptr<QWidget> root = page(staged, Route::later);
                      hover<JarRow>(*root, link);
                      return root;
                  } });
    shots.append({ QStringLiteral("plan-empty"), [](StagedModel &staged) { return page(staged, Route::plan); } });
    // Three tasks with estimates, kinds and time spent; the pointer rests on the first.
    shots.append({ QStringLiteral("plan-items"), [](StagedModel &staged) {
                      // Turned on before the page is built, so that the kinds given below can show
                      // on the rows.
                      staged.settings().setStoredTaskKinds(true);
                      const QString day = today(staged);
                      PlanFile file;
                      // 2460 seconds are 41 of the 90 minutes planned; the second task, ticked
                      // off, took 2280 seconds, or 38 of its 45 minutes.
                      file.items << task(QStringLiteral("Write the grant introduction"), day, 90, TaskKind::deep, false,
                          2460) << task(QStringLiteral("Answer the reviewers"), day, 45, TaskKind::shallow, true, 2280)
                                 << task(QStringLiteral("File the travel receipts"), day, 25);
                      staged.model().plan().setFile(file);
                      std::unique_ptr<QWidget> root = page(staged, Route::plan);
                      hover<PlanItemRow>(*root, QStringLiteral("Write the grant introduction"));
                      return root;
                  } });
    // Nothing planned yet today; three tasks left open on the last planned day.
    shots.append({ QStringLiteral("plan-carry-over"), [](StagedModel &staged) {
                      // All four tasks get this one key and today gets none, which is what makes
                      // the plan one to carry over. The landlord call is done, so three are left
                      // open.
                      const QString earlier = daysAgo(staged, 3);
                      PlanFile file;
                      file.items << task(QStringLiteral("Draft the newsletter"), earlier, 45)
                                 << task(QStringLiteral("Call the landlord"), earlier, 25, {}, true, 600)
                                 << task(QStringLiteral("Fix the login bug"), earlier, 60)
                                 << task(QStringLiteral("Sort the photos"), earlier, 25);
                      staged.model().plan().setFile(file);
                      return page(staged, Route::plan);
                  } });
    // One task far beyond its estimate, one just inside it.
    shots.append({ QStringLiteral("plan-over-budget"), [](StagedModel &staged) {
                      const QString day = today(staged);
                      PlanFile file;
                      file.items << task(QStringLiteral("Refactor the settings screen"), day, 25, {}, false, 3900)
                                 << task(QStringLiteral("Review Ana's pull request"), day, 25, {}, true, 1800);
                      staged.model().plan().setFile(file);
                      return page(staged, Route::plan);
                  } });
    return shots;
}
