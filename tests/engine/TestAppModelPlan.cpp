/*
 * Exercises the link between the day's plan and an AppModel: drafting from an item, naming a
 * finished session, leaving a breadcrumb, ticking an item off and choosing the next one. Tests
 * build their own rig, put a finished session straight into the model instead of running one, call
 * a single model action, then read the draft, the last completed session and the plan back. The
 * thread through them is the plan item id that a session may carry. Rows with and without that id
 * show which actions go by the link and which also accept a matching name.
 */
#include "EngineFakes.h"

#include "storage/HistoryStore.h"
#include "storage/PlanStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <time.h>

namespace {

// A rig whose plan for today holds three open items, "Write report", "Review slides" and "Email
// Sam".
struct PlanRig : ModelRig
{
    // The setting is stored before build() so that the model starts with it. The three items are
    // added even with dailyPlan false, so the "plan off" rows test the setting and not an empty
    // plan.
    AppModel &buildWithPlan(bool dailyPlan = true)
    {
        makeSettings().setStoredDailyPlan(dailyPlan);
        build();
        model->plan().add(QStringLiteral("Write report"), 25, TaskKind::deep);
        model->plan().add(QStringLiteral("Review slides"), 15, std::nullopt);
        model->plan().add(QStringLiteral("Email Sam"), 5, TaskKind::shallow);
        return *model;
    }
    // Returns a copy, so call it again after a model action to see the change; a PlanItem kept
    // from before still shows the old spent and done values. The index must be 0 to 2, in the
    // order the items were added.
    PlanItem item(int index) const { return model->plan().file().items.at(index); }

    // A finished session as the completion screen has it.
    void finished(const QString &task, qint64 focusedSeconds, std::optional<QUuid> planItemID = std::nullopt,
        QMap<QString, qint64> contexts = {})
    {
        CompletedSession session;
        session.task = task;
        // Fixed at 25, which is where the 25 in the expected LastTask values comes from.
        session.minutes = 25;
        session.focusedSeconds = focusedSeconds;
        session.planItemID = planItemID;
        session.contexts = contexts;
        // Puts the session in place without booking its time: after finished() with 1200 seconds
        // and a link, the item's spent is still 0, as the "already linked" row of naming() relies
        // on.
        model->setLastCompleted(session);
    }
};

} // namespace

// Qt Test runs the private slots, with initTestCase first, and a slot ending in _data supplies the
// rows for the slot it is named after. A new test needs its declaration here to be run at all.
class TestAppModelPlan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void usePlanItem();
    void pickUp_data();
    void pickUp();
    void namingLinksAndBooksOnce();
    void naming_data();
    void naming();
    void breadcrumb_data();
    void breadcrumb();
    void breadcrumbWithoutSession();
    void markPlanItemDone_data();
    void markPlanItemDone();
    void nextPlanItem_data();
    void nextPlanItem();
};

void TestAppModelPlan::initTestCase()
{
    // Plan items belong to a local day; the rig's clock is UTC, so local time is made UTC too.
    qputenv("TZ", "UTC");
    // Setting the variable is not enough by itself: the C library takes up a changed zone when
    // tzset() is called.
    tzset();
}

void TestAppModelPlan::usePlanItem()
{
    PlanRig rig;
    AppModel &model = rig.buildWithPlan();
    model.usePlanItem(rig.item(0));
    QCOMPARE(model.draftTask(), QStringLiteral("Write report"));
    QCOMPARE(model.draftMinutes(), 25);
    QVERIFY(model.draftKind() == TaskKind::deep);
    QVERIFY(model.draftPlanItemID() == rig.item(0).id);

    // An item without a kind clears the one chosen before.
    model.usePlanItem(rig.item(1));
    QVERIFY(!model.draftKind());
    QVERIFY(model.draftPlanItemID() == rig.item(1).id);

    // The draft starts a session on that item.
    model.startFromDraft();
    QVERIFY(model.session()->planItemID == rig.item(1).id);
}

void TestAppModelPlan::pickUp_data()
{
    QTest::addColumn<bool>("ask");
    QTest::addColumn<bool>("hasNext");
    QTest::addColumn<QString>("step");

    QTest::newRow("ask off keeps the typed step") << false << true << "typed step";
    QTest::newRow("ask on takes the crumb's step") << true << true << "open the outline";
    // The draft held "typed step" before, so the empty result shows that the old step is cleared,
    // not left over from the previous task.
    QTest::newRow("ask on without a next step") << true << false << "";
}

void TestAppModelPlan::pickUp()
{
    QFETCH(bool, ask);
    QFETCH(bool, hasNext);
    QFETCH(QString, step);

    PlanRig rig;
    // Must come before buildWithPlan(), which builds the model; that function then stores its own
    // setting through makeSettings() too.
    rig.makeSettings().setStoredAskFirstStep(ask);
    AppModel &model = rig.buildWithPlan();
    // Links the draft to an item first, so the later check that there is no item id proves that
    // pickUp() drops the link.
    model.usePlanItem(rig.item(0));
    model.setDraftStep(QStringLiteral("typed step"));

    const Breadcrumb crumb { QStringLiteral("Chapter two"), Outcome::partly,
        hasNext ? std::optional<QString>(QStringLiteral("open the outline")) : std::nullopt, rig.clock.now() };
    model.pickUp(crumb);

    QCOMPARE(model.draftTask(), QStringLiteral("Chapter two"));
    QVERIFY(!model.draftPlanItemID());
    QCOMPARE(model.draftStep(), step);
}

void TestAppModelPlan::namingLinksAndBooksOnce()
{
    PlanRig rig;
    AppModel &model = rig.buildWithPlan();
    rig.finished(QString(), 1200);

    // The odd spacing and case are deliberate: the name is trimmed, keeps the case it was typed
    // in, and still matches the item "Write report".
    model.nameSession(QStringLiteral("  write REPORT\n"));

    const CompletedSession named = *model.lastCompleted();
    QCOMPARE(named.task, QStringLiteral("write REPORT"));
    QVERIFY(named.planItemID == rig.item(0).id);
    QCOMPARE(rig.item(0).spent, qint64(1200));
    // Naming leaves the plan changed but not yet saved, unlike leaving a breadcrumb, which the
    // breadcrumb test reads back from storage.
    QVERIFY(model.plan().hasUnsavedChanges());
    QVERIFY(model.lastTask() == (LastTask { QStringLiteral("write REPORT"), 25 }));
    QCOMPARE(model.history().file().recentTasks.value(0), QStringLiteral("write REPORT"));

    // Linked now: its time is already on the item.
    model.nameSession(QStringLiteral("write REPORT"));
    // Booking a second time would give 2400 here.
    QCOMPARE(rig.item(0).spent, qint64(1200));
    QVERIFY(model.lastCompleted()->planItemID == rig.item(0).id);
}

void TestAppModelPlan::naming_data()
{
    QTest::addColumn<bool>("dailyPlan");
    QTest::addColumn<bool>("linkedToSecond");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("task"); // the session's name afterwards
    QTest::addColumn<int>("item"); // the item it is linked to; -1: none

    QTest::newRow("plan off") << false << false << "Write report"
                              << "Write report" << -1;
    QTest::newRow("no item of that name") << true << false << "Taxes"
                                          << "Taxes" << -1;
    // The name matches item 0 but the session already belongs to item 1. The existing link wins,
    // and no time moves to either item.
    QTest::newRow("already linked") << true << true << "Write report"
                                    << "Write report" << 1;
    // Trims to nothing, so the session stays unnamed and neither the last task nor the recent
    // tasks change.
    QTest::newRow("blank name") << true << false << " \n\t"
                                << "" << -1;
}

void TestAppModelPlan::naming()
{
    QFETCH(bool, dailyPlan);
    QFETCH(bool, linkedToSecond);
    QFETCH(QString, name);
    QFETCH(QString, task);
    QFETCH(int, item);

    PlanRig rig;
    AppModel &model = rig.buildWithPlan(dailyPlan);
    rig.finished(QString(), 1200, linkedToSecond ? std::optional<QUuid>(rig.item(1).id) : std::nullopt);
    const QStringList recentBefore = model.history().file().recentTasks;

    model.nameSession(name);

    QCOMPARE(model.lastCompleted()->task, task);
    if (item < 0)
        QVERIFY(!model.lastCompleted()->planItemID);
    else
        QVERIFY(model.lastCompleted()->planItemID == rig.item(item).id);
    // No row books time: three sessions end up without an item, and the linked one counts as
    // booked already, so its 1200 seconds must not show up on item 1.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(rig.item(i).spent, qint64(0));
    if (task.isEmpty()) {
        QVERIFY(!model.lastTask());
        QCOMPARE(model.history().file().recentTasks, recentBefore);
    } else {
        QVERIFY(model.lastTask() == (LastTask { task, 25 }));
        QCOMPARE(model.history().file().recentTasks.value(0), task);
    }
}

void TestAppModelPlan::breadcrumb_data()
{
    QTest::addColumn<QString>("task");
    QTest::addColumn<bool>("linked");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("crumbTask");
    QTest::addColumn<QString>("crumbNext"); // empty: none
    QTest::addColumn<bool>("itemDone");

    QTest::newRow("partly keeps the item open") << "Write report" << true << "partly"
                                                << "  add the charts\n"
                                                << "Write report"
                                                << "add the charts" << false;
    QTest::newRow("done marks the linked item") << "Write report" << true << "done"
                                                << ""
                                                << "Write report"
                                                << "" << true;
    // The task has the same name as item 0, yet the item stays open: a breadcrumb marks an item
    // done by its link, not by its name.
    QTest::newRow("done without a link marks nothing") << "Write report" << false << "done"
                                                       << "send it"
                                                       << "Write report"
                                                       << "send it" << false;
    QTest::newRow("blank next step") << "Write report" << true << "notReally"
                                     << " \t\n"
                                     << "Write report"
                                     << "" << false;
    // From Docs 900, Slack 45 and Code 20 seconds the name becomes "Docs + Slack"; Code is left
    // out.
    QTest::newRow("unnamed: where it went") << "" << false << "partly"
                                            << ""
                                            << "Docs + Slack"
                                            << "" << false;
    QTest::newRow("unnamed, nowhere long enough") << "" << false << "partly"
                                                  << ""
                                                  << "Untitled"
                                                  << "" << false;
}

void TestAppModelPlan::breadcrumb()
{
    QFETCH(QString, task);
    QFETCH(bool, linked);
    QFETCH(QString, outcome);
    QFETCH(QString, next);
    QFETCH(QString, crumbTask);
    QFETCH(QString, crumbNext);
    QFETCH(bool, itemDone);

    PlanRig rig;
    AppModel &model = rig.buildWithPlan();
    QMap<QString, qint64> contexts { { QStringLiteral("Slack"), 45 }, { QStringLiteral("Docs"), 900 },
        { QStringLiteral("Code"), 20 } };
    // Swaps in a single app with 29 seconds, too short to name the crumb after, so the fallback
    // name is used.
    if (crumbTask == QLatin1String("Untitled"))
        contexts = { { QStringLiteral("Docs"), 29 } };
    rig.finished(task, 900, linked ? std::optional<QUuid>(rig.item(0).id) : std::nullopt, contexts);
    // Moves time on after the session finished, so the check of crumb.at tells the moment of
    // leaving the crumb from the moment of finishing.
    rig.clock.advance(42);

    // The parsed outcome is dereferenced unchecked, so a new row must spell an existing Outcome.
    model.leaveBreadcrumb(*fromString<Outcome>(outcome), next);

    QCOMPARE(model.plan().file().crumbs.size(), qsizetype(1));
    const Breadcrumb crumb = model.plan().file().crumbs.first();
    QCOMPARE(crumb.task, crumbTask);
    QVERIFY(crumb.outcome == fromString<Outcome>(outcome));
    QCOMPARE(crumb.next.value_or(QString()), crumbNext);
    // value_or() above makes a missing step and an empty one look alike; this line requires a
    // blank step to be stored as no value.
    QCOMPARE(crumb.next.has_value(), !crumbNext.isEmpty());
    QCOMPARE(crumb.at, rig.clock.now());
    QCOMPARE(rig.item(0).done, itemDone);
    QVERIFY(model.wrapUpSaved());

    // Written at once.
    const QJsonObject file = QJsonDocument::fromJson(rig.storage.read(PlanStore::fileName)).object();
    QCOMPARE(file.value(QStringLiteral("crumbs")).toArray().size(), 1);
}

void TestAppModelPlan::breadcrumbWithoutSession()
{
    PlanRig rig;
    AppModel &model = rig.buildWithPlan();
    model.leaveBreadcrumb(Outcome::done, QStringLiteral("next"));
    QVERIFY(model.plan().file().crumbs.isEmpty());
    QVERIFY(!model.wrapUpSaved());
}

void TestAppModelPlan::markPlanItemDone_data()
{
    QTest::addColumn<bool>("linked");
    QTest::newRow("linked") << true;
    // Marking done needs the link. With the name alone nothing is marked, wrapUpSaved stays false
    // and no signal is sent.
    QTest::newRow("not linked, same name") << false;
}

void TestAppModelPlan::markPlanItemDone()
{
    QFETCH(bool, linked);
    PlanRig rig;
    AppModel &model = rig.buildWithPlan();
    rig.finished(QStringLiteral("Write report"), 900, linked ? std::optional<QUuid>(rig.item(0).id) : std::nullopt);
    // Attached after finished(), so that signals from setting up the session are not counted.
    QSignalSpy saved(&model, &AppModel::wrapUpSavedChanged);

    model.markPlanItemDone();

    QCOMPARE(rig.item(0).done, linked);
    QCOMPARE(model.wrapUpSaved(), linked);
    QCOMPARE(saved.size(), linked ? 1 : 0);
    QCOMPARE(model.plan().todayOpen().size(), linked ? qsizetype(2) : qsizetype(3));
}

void TestAppModelPlan::nextPlanItem_data()
{
    QTest::addColumn<bool>("dailyPlan");
    QTest::addColumn<QString>("task"); // "-": no finished session
    QTest::addColumn<int>("linked"); // the finished session's item; -1: none
    QTest::addColumn<bool>("firstDone");
    QTest::addColumn<int>("next"); // -1: none

    QTest::newRow("after the first, linked") << true << "Write report" << 0 << false << 1;
    QTest::newRow("after the first, linked and done") << true << "Write report" << 0 << true << 1;
    // Without a link the name is compared ignoring case, so item 0 counts as the one just worked
    // on and item 1 is offered.
    QTest::newRow("after the first, named alike") << true << "write REPORT" << -1 << false << 1;
    // The link decides even though no item is called "Chapter one"; by name alone the answer would
    // be item 0.
    QTest::newRow("linked under another name") << true << "Chapter one" << 0 << false << 1;
    QTest::newRow("unrelated session") << true << "Taxes" << -1 << false << 0;
    QTest::newRow("no finished session") << true << "-" << -1 << false << 0;
    QTest::newRow("plan off") << false << "Taxes" << -1 << false << -1;
}

void TestAppModelPlan::nextPlanItem()
{
    QFETCH(bool, dailyPlan);
    QFETCH(QString, task);
    QFETCH(int, linked);
    QFETCH(bool, firstDone);
    QFETCH(int, next);

    PlanRig rig;
    AppModel &model = rig.buildWithPlan(dailyPlan);
    if (task != QLatin1String("-"))
        rig.finished(task, 900, linked < 0 ? std::nullopt : std::optional<QUuid>(rig.item(linked).id));
    if (firstDone)
        model.plan().markDone(rig.item(0).id);

    const std::optional<PlanItem> offered = model.nextPlanItem();
    if (next < 0)
        QVERIFY(!offered);
    else
        QVERIFY(offered == rig.item(next));

    // Nothing left once the others are done too.
    if (dailyPlan && linked == 0) {
        // In the rows where item 0 is still open, this also shows that the item just worked on is
        // not offered again, even as the last one open.
        model.plan().markDone(rig.item(1).id);
        model.plan().markDone(rig.item(2).id);
        QVERIFY(!model.nextPlanItem());
    }
}

// Supplies a main() with a core application and no GUI, so the tests need no display. The moc
// include below it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestAppModelPlan)
#include "TestAppModelPlan.moc"
